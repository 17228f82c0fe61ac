#pragma once
// A developer's dialog: lists the internal synthesis servers the
// application's server publishes and switches rendering to the one picked.
// On construction it asks the provider hub for the list; each list that
// arrives appends its rows (a failure leaves the list as it is). At most one
// row is checked. "确认" with a server chosen sends rendering an endpoint
// change (request type 3 with "base_meta_url", "addition_meta_url" and
// "wave_url" for the services the server has), adds the server's singers
// to the catalogue and accepts; with none chosen it does nothing. "取消"
// rejects. A frameless small dialog that deletes itself on close; nothing
// in the program opens it. UI thread.

#include <QDialog>
#include <QList>

#include <memory>

#include "models/records/DebugServerInfo.h"

namespace Ui {
class InternalServerSelDialog;
}

namespace vynoa {

class InternalServerSelDialog : public QDialog {
    Q_OBJECT
public:
    explicit InternalServerSelDialog(QWidget* parent = nullptr);
    ~InternalServerSelDialog() override;

    // Appends one row per server.
    void FillServerList(const QList<std::shared_ptr<DebugServerInfo>>& list);
    // The chosen server's singers into the catalogue, with the ids
    // "<source>_<index>".
    void AddServerSingers();

private slots:
    void OnListItemChecked(std::shared_ptr<vynoa::DebugServerInfo> check_item_ptr);
    void onPost();
    void onCancel();

private:
    std::unique_ptr<::Ui::InternalServerSelDialog> ui_;
    std::shared_ptr<DebugServerInfo> selected_server_;
};

}  // namespace vynoa
