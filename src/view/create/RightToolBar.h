#pragma once
// An empty bar kept for a right-hand tool strip; the editor window does not
// make one.

#include <QWidget>

#include <memory>

namespace vynoa {

namespace Ui {
class RightToolBar;
}

class RightToolBar : public QWidget {
    Q_OBJECT
public:
    explicit RightToolBar(QWidget* parent = nullptr);
    ~RightToolBar() override;

private:
    std::unique_ptr<Ui::RightToolBar> ui_;
};

}  // namespace vynoa
