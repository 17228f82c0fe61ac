#pragma once
// The background panel of a track head: the head's selection shows as its
// fill.

#include <QWidget>

namespace vynoa {

class SingerHeadBg : public QWidget {
    Q_OBJECT
public:
    explicit SingerHeadBg(QWidget* parent = nullptr);

    void SetSelected(bool selected);
    bool IsSelected() const { return selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected = false;
};

}  // namespace vynoa
