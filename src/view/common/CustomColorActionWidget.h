#pragma once
// The colour picker at the bottom of a track header's context menu: one grid
// of round swatches per colour scheme of the track palette, and "更多颜色".
// The track's current colour starts checked. It reports the clicked colour
// and leaves the menu and the track to its owner. Deletes itself on close.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QGridLayout;

namespace Ui {
class CustomColorActionWidget;
}

namespace vynoa {

class CustomColorActionWidget : public QWidget {
    Q_OBJECT
public:
    // `currentColor` is "#RRGGBB" as the palette writes it; a swatch is
    // checked only on an exact (case-sensitive) match.
    explicit CustomColorActionWidget(const QString& currentColor, QWidget* parent = nullptr);
    ~CustomColorActionWidget() override;

signals:
    // The colour text of the swatch the user clicked.
    void changeColor(QString color);
    // "更多颜色" was clicked.
    void clickMore();

private:
    void FillGrid(QGridLayout* grid, QButtonGroup* group, const QList<QString>& colors,
                  const QString& currentColor);

    std::unique_ptr<::Ui::CustomColorActionWidget> ui_;
    QButtonGroup* scheme_group1_;
    QButtonGroup* scheme_group2_;
};

}  // namespace vynoa
