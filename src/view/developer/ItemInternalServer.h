#pragma once
// One row of the server choice dialog: a check box, the server's
// description and the addresses of its three services ("Meta0：",
// "Meta1：", "Wave：", each hidden when the server lacks that service).
// The row shares the server record with the dialog: the record's checked
// flag follows the check box, and each change of the box is announced with
// SlInternalItemCheck (a signal, despite its name). UI thread.

#include <QWidget>

#include <memory>

#include "models/records/DebugServerInfo.h"

namespace Ui {
class ItemInternalServer;
}

namespace vynoa {

class ItemInternalServer : public QWidget {
    Q_OBJECT
public:
    ItemInternalServer(std::shared_ptr<DebugServerInfo> server_info, QWidget* parent = nullptr);
    ~ItemInternalServer() override;

    std::shared_ptr<DebugServerInfo> GetServerInfo() const { return server_info_; }
    // Sets the check box; a change runs the same road as a click.
    void SetItemChecked(bool checked);

signals:
    void SlInternalItemCheck(std::shared_ptr<vynoa::DebugServerInfo> check_item);

private slots:
    void InitUI();
    void check();

private:
    std::unique_ptr<::Ui::ItemInternalServer> ui_;
    std::shared_ptr<DebugServerInfo> server_info_;
};

}  // namespace vynoa
