/*
 * Stacks the tempo, time-signature and key lanes in one band above the tracks and animates them
 * open and closed. The band's height follows the y axis: animations write the tracks top, and
 * TrackHeightChanged sets the widget's fixed height from it. The lane menu stores a lane's
 * setting, then animates that lane's row and the tracks top together. Retire must be called before
 * another band takes over, as it ends the animations and cuts the connections.
 */
#include "view/track/ControlArea.h"

#include <QAbstractButton>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/provider/ModelProvider.h"
#include "ui_ControlArea.h"
#include "view/common/ButtonKeys.h"
#include "view/common/VNMenu.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/BeatArea.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TempoArea.h"
#include "view/track/ToneArea.h"
#include "view/track/TrackState.h"

namespace vynoa {

namespace {

constexpr char kPreferencesGroup[] = "preferences";
constexpr int kLaneMenuWidth = 65;

// What screen readers call the band and its lanes' add buttons (by the
// step each button makes); a lane's row goes by its caption.
const QString kBandName = QStringLiteral("曲速、拍号、调号轨");
const QString kAddTempoName = QStringLiteral("编辑速度");
const QString kAddBeatName = QStringLiteral("编辑拍号");
const QString kAddToneName = QStringLiteral("编辑调号");

// Names the row and its add button, which Return and Enter press too.
void SetUpLaneRow(QWidget* row, const QString& add_name) {
    // Row and button are found by their object names in the form, so renaming them there silently
    // drops the accessible name and the Return key.
    if (const auto* caption = row->findChild<QLabel*>(QStringLiteral("label"))) {
        row->setAccessibleName(caption->text());
    }
    if (auto* add = row->findChild<QAbstractButton*>(QStringLiteral("add_btn"))) {
        add->setAccessibleName(add_name);
        ReturnClicks(add);
    }
}

bool Running(const QPointer<QVariantAnimation>& animation) {
    // Animations delete themselves when they stop, which clears the QPointer; null therefore means
    // none is running.
    return animation && animation->state() == QAbstractAnimation::Running;
}

}  // namespace

ControlArea::ControlArea(TrackState* state, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ControlArea>()), state(state), y_axis(state->GetYAxis()) {
    ui->setupUi(this);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    tempo_area = new TempoArea(state, this);
    beat_area = new BeatArea(state, this);
    tone_area = new ToneArea(state, this);
    rows->addWidget(tempo_area);
    rows->addWidget(beat_area);
    rows->addWidget(tone_area);
    setAccessibleName(kBandName);
    SetUpLaneRow(tempo_area, kAddTempoName);
    SetUpLaneRow(beat_area, kAddBeatName);
    SetUpLaneRow(tone_area, kAddToneName);

    if (y_axis) {
        // The tracks top is the single source of the band's height, so the band and the first
        // track's row cannot drift apart during an animation.
        connect(y_axis, &TrackScaleYAxis::TrackHeightChanged, this,
                [this] { setFixedHeight(static_cast<int>(y_axis->tracks_top())); });
    }
    connect(state, &TrackState::SnOpenControlArea, this, [this](bool open) {
        const int band = ControlAreaHeight(true);
        if (open) {
            AnimateTracksTop(0, band);
        } else {
            AnimateTracksTop(band, 0);
        }
    });
    if (y_axis) {
        // Comes after the connection above, so that a height change signalled by this call already
        // sizes the band.
        y_axis->SetTracksTop(static_cast<float>(ControlAreaHeight(false)));
    }
}

ControlArea::~ControlArea() = default;

QSize ControlArea::sizeHint() const {
    return QSize(width(), kLaneCount * kLaneHeight);
}

QWidget* ControlArea::Row(SongLane lane) const {
    switch (lane) {
        case kTempoLane:
            return tempo_area;
        case kBeatLane:
            return beat_area;
        case kToneLane:
            return tone_area;
    }
    return nullptr;
}

// ---- Animations ----

QVariantAnimation* ControlArea::MakeAnimation(int from, int to) {
    // It only produces values; each receiver applies them.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::InCubic);
    return animation;
}

void ControlArea::AnimateTracksTop(int from, int to) {
    if (!y_axis) {
        return;
    }
    // Two moves at once would both write the tracks top, and the older one
    // could end last.
    if (Running(top_animation)) {
        // Stopping leaves the top at its last value and deletes the animation, since it was
        // started with DeleteWhenStopped.
        top_animation->stop();
    }
    QVariantAnimation* animation = MakeAnimation(from, to);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { y_axis->SetTracksTop(static_cast<float>(value.toInt())); });
    top_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ControlArea::AnimateRowHeight(SongLane lane, bool shown) {
    QWidget* row = Row(lane);
    if (!row) {
        return;
    }
    if (Running(row_animations[lane])) {
        row_animations[lane]->stop();
    }
    QVariantAnimation* animation = shown ? MakeAnimation(0, kLaneHeight) : MakeAnimation(kLaneHeight, 0);
    // The row is the connection's context object, so no value is delivered once the row is
    // destroyed.
    connect(animation, &QVariantAnimation::valueChanged, row,
            [row](const QVariant& value) { row->setFixedHeight(value.toInt()); });
    row_animations[lane] = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ControlArea::Retire() {
    // An animation set to its end gives its last value and stops.
    for (const QPointer<QVariantAnimation>& animation : row_animations) {
        if (Running(animation)) {
            // Jumping to the end rather than stopping leaves the row at its full or zero height,
            // not somewhere between.
            animation->setCurrentTime(animation->duration());
        }
    }
    if (Running(top_animation)) {
        top_animation->setCurrentTime(top_animation->duration());
    }
    // Only after the jumps above: their last values still have to travel through the y axis to
    // this widget's height.
    disconnect(state, nullptr, this, nullptr);
    if (y_axis) {
        disconnect(y_axis, nullptr, this, nullptr);
    }
}

// ---- The lane menu ----

void ControlArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    RunLaneMenu();
}

void ControlArea::RunLaneMenu() {
    // The settings are read before the menu opens and passed on to ToggleLane, so the choice is
    // judged by the check marks the user saw.
    std::array<bool, kLaneCount> shown{};
    for (int lane = 0; lane < kLaneCount; ++lane) {
        shown[lane] = LaneShown(static_cast<SongLane>(lane));
    }
    auto* menu = new VNMenu(this, VNMenu::kCheckable);
    menu->setFixedWidth(kLaneMenuWidth);
    const std::array<QString, kLaneCount> texts = {tr(" 曲速"), tr(" 拍号"), tr(" 调号")};
    for (int lane = 0; lane < kLaneCount; ++lane) {
        QAction* action = menu->addAction(texts[lane]);
        action->setCheckable(true);
        action->setChecked(shown[lane]);
    }
    // The menu runs modally; this row may be replaced meanwhile.
    QPointer<ControlArea> alive(this);
    const int chosen = state->RunMenu(menu, QCursor::pos());
    // A result outside the lanes, such as a negative one, changes nothing. The pointer is tested
    // first because ToggleLane works on members.
    if (alive && chosen >= 0 && chosen < kLaneCount) {
        ToggleLane(static_cast<SongLane>(chosen), shown);
    }
}

void ControlArea::ToggleLane(SongLane lane, const std::array<bool, kLaneCount>& shown) {
    int others_shown = 0;
    for (int other = 0; other < kLaneCount; ++other) {
        if (other != lane && shown[other]) {
            ++others_shown;
        }
    }
    // With only the tempo lane shown, unticking it closes the band; with tempo and key shown, it
    // hides the tempo row alone.
    if (shown[lane] && others_shown == 0) {
        // The header column closes the whole band; the lane's setting stays
        // on, so the lane is back when the band opens again.
        emit state->SnClickControlAreaButton();
        return;
    }
    const bool now_shown = !shown[lane];
    // Stored before the signal below, so receivers that read the lane settings find the new state.
    ModelProvider::GetInstance()->SetValue(kPreferencesGroup, LaneKey(lane), now_shown);
    AnimateRowHeight(lane, now_shown);
    if (!y_axis) {
        emit state->SnControlAreaTypeChanged();
        return;
    }
    const int current = static_cast<int>(y_axis->tracks_top());
    // A move still running counts from where it was going.
    const int base = Running(top_animation) ? top_animation->endValue().toInt() : current;
    const int target = base + (now_shown ? kLaneHeight : -kLaneHeight);
    emit state->SnControlAreaTypeChanged();
    // Starts from the current top, not from the base, so an interrupted move goes on without a
    // jump.
    AnimateTracksTop(current, target);
}

}  // namespace vynoa
