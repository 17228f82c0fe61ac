#pragma once
// A prepared question for importing into a track that already holds
// something: clear it, or import into a new empty track. Nothing opens it
// yet and nothing reads its boxes; its close button and "取消" reject it,
// "确定" accepts it. Frameless, deletes itself when closed. UI thread only.

#include <QDialog>

namespace vynoa {

class ImportPreDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportPreDialog(QWidget* parent = nullptr);
};

}  // namespace vynoa
