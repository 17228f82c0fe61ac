/*
 * Keeps a label's picture and accessible name in step with a track, and paints drag feedback in
 * place of the picture. A new track and the catalogue's avatar signal both lead to LoadAvatar,
 * which sets the pixmap and the name that goes with it. The hint and selection setters store their
 * value and ask for a repaint, and paintEvent decides from that stored state what to draw.
 */
#include "view/track/SingerHeadLabel.h"

#include <QEvent>
#include <QPainter>

#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/common/ImageUtils.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {

const QString kAudioHead = QStringLiteral(":/img/track/audio_head");
const QString kAudioTrackName = QStringLiteral("音频轨");

}  // namespace

SingerHeadLabel::SingerHeadLabel(QWidget* parent) : QLabel(parent) {
    setScaledContents(true);
    // With `this` as context the connection ends with the label. The lambda reads the current
    // track at each signal, so SetTrack needs no reconnect.
    connect(SingerCenter::GetInstance(), &SingerCenter::SnPreparedSingerAvatarSuccess, this,
            [this](const QString& singer_id) {
                const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
                if (sing && sing->GetAiSingerId() == singer_id) {
                    LoadAvatar();
                }
            });
}

void SingerHeadLabel::SetTrack(std::shared_ptr<Track> new_track) {
    track = std::move(new_track);
    LoadAvatar();
}

void SingerHeadLabel::LoadAvatar() {
    // Without a track nothing is loaded, and the pixmap and name stay as they were.
    if (!track) {
        return;
    }
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    QString path = kAudioHead;
    shown_name = kAudioTrackName;
    if (sing) {
        // A singer the catalogue does not know (or none) has the default
        // picture; it is looked up once.
        const QString id = sing->GetAiSingerId();
        const SingerCenter* singers = SingerCenter::GetInstance();
        const std::shared_ptr<AISinger> singer = id.isEmpty() ? nullptr : singers->GetSingerById(id);
        path = singer ? singers->GetSingerAvatarPath(id) : SingerCenter::GetSingerImagePath();
        // A singer that is unknown or has no name is called by its id: the unknown id "s1" gives
        // the default picture and the name "s1".
        shown_name = singer && !singer->GetName().isEmpty() ? singer->GetName() : id;
    }
    setPixmap(ImageUtils::GetIconPixmap(path, -1, -1));
    UpdateAccessibleName();
}

void SingerHeadLabel::UpdateAccessibleName() {
    const QString hint = HintText(drop_hint);
    const QString name = hint.isEmpty() ? shown_name : hint;
    // Repeated calls with the same hint, as a drag may make, set nothing.
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
}

void SingerHeadLabel::SetDropHint(int hint) {
    drop_hint = hint;
    UpdateAccessibleName();
    update();
}

void SingerHeadLabel::SetSelected(bool on) {
    selected = on;
    update();
}

QColor SingerHeadLabel::BackgroundColor(bool selected) {
    return selected ? QColor(0x28, 0x2C, 0x30) : QColor(0x1C, 0x1F, 0x22);
}

QString SingerHeadLabel::HintText(int hint) {
    // A value outside the three hints gives an empty string, which UpdateAccessibleName and
    // paintEvent both take as "no hint".
    switch (hint) {
        case kReplaceSinger:
            return QStringLiteral("替换\n歌手");
        case kInsertBelow:
            return QStringLiteral("下方\n插入");
        case kInsertAbove:
            return QStringLiteral("上方\n插入");
        default:
            return QString();
    }
}

bool SingerHeadLabel::event(QEvent* event) {
    // Qt sends this event after storing the new text, so toolTip() already returns it here.
    if (event->type() == QEvent::ToolTipChange) {
        setAccessibleDescription(toolTip());
    }
    return QLabel::event(event);
}

void SingerHeadLabel::paintEvent(QPaintEvent* event) {
    {
        // This painter must end with its block: a widget takes one active painter at a time, and
        // both QLabel::paintEvent and the hint code below open their own.
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect(), BackgroundColor(selected));
    }
    const QString hint = HintText(drop_hint);
    // The ring takes its colour from the track, so a hint without a track falls back to the plain
    // label.
    if (hint.isEmpty() || !track) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(QPen(QColor(track->GetColor()), 2));
    painter.setBrush(Qt::NoBrush);
    // The inset of 1 keeps the 2-pixel stroke, centred on the outline, inside the widget: at width
    // 40 the ellipse spans 1 to 39 and the stroke 0 to 40.
    painter.drawEllipse(QRect(1, 1, width() - 2, height() - 2));
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, hint);
}

}  // namespace vynoa
