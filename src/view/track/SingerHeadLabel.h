#pragma once
// The avatar of a track head: the singer's image for a singing track, a
// fixed icon for an audio track, on the head's selection colour. While a
// drag hovers the head it shows a hint instead: "替换\n歌手" for a singer
// dropped here, "上方\n插入" or "下方\n插入" for a track moved above or
// below this one. The image follows the singer catalogue: when a singer's
// avatar arrives on disk, the labels of that singer load it again. Its
// accessible name is the hint it shows, or over the image whom it shows:
// the singer's name (its id while the catalogue does not know it), "音频轨"
// for an audio track; its accessible description is its tool tip.

#include <QColor>
#include <QLabel>

#include <memory>

namespace vynoa {

class Track;

class SingerHeadLabel : public QLabel {
    Q_OBJECT
public:
    enum DropHint : int {
        kNoHint = 0,
        kReplaceSinger = 1,
        kInsertBelow = 2,
        kInsertAbove = 3,
    };

    explicit SingerHeadLabel(QWidget* parent = nullptr);

    // Stores the track and loads its avatar.
    void SetTrack(std::shared_ptr<Track> track);
    void SetDropHint(int hint);
    void SetSelected(bool selected);
    int DropHint() const { return drop_hint; }
    bool IsSelected() const { return selected; }

    // The fill of a head's avatar and panel.
    static QColor BackgroundColor(bool selected);
    // The text a hint paints; empty for kNoHint.
    static QString HintText(int hint);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LoadAvatar();
    void UpdateAccessibleName();

    std::shared_ptr<Track> track;
    // Whom the image shows (the accessible name over the image).
    QString shown_name;
    int drop_hint = kNoHint;
    bool selected = false;
};

}  // namespace vynoa
