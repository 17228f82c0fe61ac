#include "view/piano/SingNoteItem.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QUndoCommand>

#include <cmath>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/NoteDrag.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PixelSpace.h"
#include "view/piano/TextEditItem.h"
#include "view/undo/CopyCommit.h"
#include "view/undo/GestureHost.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/NoteConsonantCmd.h"
#include "view/undo/command/NoteGeometryCmd.h"
#include "view/undo/command/NoteLyricCmd.h"
#include "view/undo/command/NoteSpCmd.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {
constexpr double kNearEdge = 4.0;
constexpr double kMinLyricWidth = 18.0;
// A key's row in the scene.
constexpr double kRow = PianoScaleYAxis::kUnitSize;

const QColor kBreathRed(0xFF, 0x3A, 0x3A);
}  // namespace

SingNoteItem::SingNoteItem(PianoState* state, std::shared_ptr<Note> note, QGraphicsItem* parent)
    : QGraphicsItem(parent),
      gesture(this, this, 0.5),
      state(state),
      note(std::move(note)) {
    setAcceptHoverEvents(true);
    // The texts are drawn inside the bounds (which cover them while shown):
    // the scene then skips a note's children with the note, so that a
    // repaint visits each note once, not three items per note.
    setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemContainsChildrenInShape);
}

SingNoteItem::~SingNoteItem() {
    // The texts go while this item is still whole: taking the lyric editor
    // out of a text's proxy asks the parents for their geometry, which a
    // half-destroyed parent can no longer give.
    delete lyric_text;
    delete pronunciation_text;
}

int SingNoteItem::Start() const {
    return editing ? edit_start : note->GetStart();
}
int SingNoteItem::Width() const {
    return editing ? edit_width : note->GetWidth();
}
int SingNoteItem::Key() const {
    return editing ? edit_key : note->GetKey();
}
QString SingNoteItem::Lyric() const {
    return editing ? edit_lyric : note->GetLyric();
}
QString SingNoteItem::Pronunciation() const {
    return editing ? edit_pronunciation : note->GetPronouncing();
}
int SingNoteItem::ConsonantLen() const {
    return editing ? edit_consonant_len : note->GetConsonantLen();
}
int SingNoteItem::SpLen() const {
    return editing ? edit_sp_len : note->GetSpLen();
}

void SingNoteItem::BeginTempEdit() {
    if (editing) {
        return;
    }
    edit_start = note->GetStart();
    edit_width = note->GetWidth();
    edit_key = note->GetKey();
    edit_lyric = note->GetLyric();
    edit_pronunciation = note->GetPronouncing();
    edit_consonant_len = note->GetConsonantLen();
    edit_sp_len = note->GetSpLen();
    editing = true;
    RefreshTexts();
}

void SingNoteItem::DropTempEdit() {
    if (!editing) {
        return;
    }
    editing = false;
    UpdateGeometry();
    RefreshTexts();
}

void SingNoteItem::SetEditLyric(const QString& lyric, const QString& pronunciation) {
    edit_lyric = lyric;
    edit_pronunciation = pronunciation;
}

void SingNoteItem::CommitTempEdit(bool set_text, QUndoCommand* parent) {
    if (!editing) {
        return;
    }
    const CopyCommit commit(parent, set_text);
    commit.Change(edit_start != note->GetStart() || edit_width != note->GetWidth() || edit_key != note->GetKey(),
                  QStringLiteral("音符位置、长度改变"), [this](QUndoCommand* under) {
                      auto* cmd = new NoteGeometryCmd(state, note, under);
                      cmd->SetOldGeometry(note->GetStart(), note->GetWidth(), note->GetKey());
                      cmd->SetNewGeometry(edit_start, edit_width, edit_key);
                  });
    commit.Change(edit_lyric != note->GetLyric() || edit_pronunciation != note->GetPronouncing(),
                  QStringLiteral("音符歌词修改"), [this](QUndoCommand* under) {
                      auto* cmd = new NoteLyricCmd(state, note, under);
                      cmd->SetOldLyric(note->GetLyric(), note->GetPronouncing());
                      cmd->SetNewLyric(edit_lyric, edit_pronunciation);
                  });
    // The change is judged against the effective lengths the user saw, but
    // undo gives back the user's own field, so that a computed length never
    // turns into a user setting.
    commit.Change(edit_consonant_len != note->GetConsonantLen(), QStringLiteral("修改辅音长度"),
                  [this](QUndoCommand* under) {
                      auto* cmd = new NoteConsonantCmd(state, note, under);
                      cmd->SetOldValue(note->GetUserConsonantLen());
                      cmd->SetNewValue(edit_consonant_len);
                  });
    commit.Change(edit_sp_len != note->GetSpLen(), QStringLiteral("修改呼吸"), [this](QUndoCommand* under) {
        auto* cmd = new NoteSpCmd(state, note, under);
        cmd->SetOldValue(note->GetUserSpLen());
        cmd->SetNewValue(edit_sp_len);
    });
    editing = false;
    RefreshTexts();
}

double SingNoteItem::X(int ticks) const {
    return state->GetXAxis()->TickToSceneX(ticks);
}

double SingNoteItem::ScenePerPixel() const {
    return state->GetYAxis()->PixelsToSceneY(1.0);
}

bool SingNoteItem::IsFocus() const {
    return state->GetBreathFocusNote() == note;
}

void SingNoteItem::UpdateGeometry() {
    prepareGeometryChange();
    setPos(X(state->TickInSong(Start())), PianoScaleYAxis::PitchToY(Key()) - kRow);
    ShowText(lyric_text, true,
             BodyRect().width() >= kMinLyricWidth || EditWordManager::GetInstance()->IsEditMode());
    // Kept until the next placement: the scene asks every item's bounds on
    // each repaint. Zoom, edit copy, phoneme mode and breath focus all end
    // in a placement.
    bounds = ComputeBounds();
}

void SingNoteItem::RefreshTexts() {
    if (lyric_text) {
        lyric_text->SetText(Lyric());
    }
    if (pronunciation_text) {
        pronunciation_text->SetText(Pronunciation());
    }
    prepareGeometryChange();
    bounds = ComputeBounds();
    update();
}

void SingNoteItem::SetPronunciationVisible(bool visible) {
    prepareGeometryChange();
    ShowText(pronunciation_text, false, visible);
    // The lyric entry shows the lyric box on a narrow note too.
    ShowText(lyric_text, true, BodyRect().width() >= kMinLyricWidth || visible);
    for (TextEditItem* text : {lyric_text, pronunciation_text}) {
        if (text) {
            text->SetBoxShown(visible);
        }
    }
    // The lyric entry's boxes reach outside the note (the pronunciation sits
    // above it, a box is wider than a short note) and must take clicks there.
    setFlag(QGraphicsItem::ItemContainsChildrenInShape, !visible);
    bounds = ComputeBounds();
}

void SingNoteItem::ShowText(TextEditItem*& text, bool is_lyric, bool visible) {
    if (!text && !visible) {
        return;
    }
    if (!text) {
        // Made when first shown: most notes of a long pattern never show
        // their pronunciation, and none shows its lyric while zoomed out.
        text = new TextEditItem(is_lyric, state->GetYAxis(), this);
        text->SetText(is_lyric ? Lyric() : Pronunciation());
        text->SetBoxShown(EditWordManager::GetInstance()->IsEditMode());
    }
    // The lyric centred on the row, the pronunciation above the note.
    text->setPos(0, is_lyric ? kRow / 2 : 0.0);
    text->setVisible(visible);
}

SingNoteItem::Parts SingNoteItem::PartsAt(double py) const {
    Parts parts;
    parts.body = QRectF(0, 0, X(Width()), kRow);
    const bool phoneme = state->IsPhonemeMode();
    const bool focus = IsFocus();
    if (const int len = ConsonantLen(); len != 0) {
        const double left = X(-len);
        if (phoneme || focus) {
            parts.consonant = QRectF(left, 0, std::abs(left), kRow);
        }
        if (phoneme) {
            parts.consonant_line = QRectF(left - 1, -8 * py, 2, kRow + 16 * py);
            parts.consonant_handle = QRectF(left - 4, -16 * py, 8, 8 * py);
        }
    }
    if (const int len = SpLen(); len != 0 && focus) {
        parts.breath = QRectF(X(-len), 0, std::abs(X(len)), kRow);
        parts.breath_handle = QRectF(X(-len) - 2, 0, 4, kRow + 10 * py);
    }
    if (note->GetSpLen() > 0) {
        const double x = focus ? -7 - X(SpLen()) : -7;
        parts.breath_mark = QRectF(x, -16 * py, 14, 16 * py);
    }
    return parts;
}

QRectF SingNoteItem::BodyRect() const {
    return PartsAt(ScenePerPixel()).body;
}

QRectF SingNoteItem::ConsonantRect() const {
    return PartsAt(ScenePerPixel()).consonant;
}

QRectF SingNoteItem::ConsonantLineRect() const {
    return PartsAt(ScenePerPixel()).consonant_line;
}

QRectF SingNoteItem::ConsonantHandleRect() const {
    return PartsAt(ScenePerPixel()).consonant_handle;
}

QRectF SingNoteItem::BreathRect() const {
    return PartsAt(ScenePerPixel()).breath;
}

QRectF SingNoteItem::BreathHandleRect() const {
    return PartsAt(ScenePerPixel()).breath_handle;
}

QRectF SingNoteItem::BreathMarkRect() const {
    return PartsAt(ScenePerPixel()).breath_mark;
}

QRectF SingNoteItem::boundingRect() const {
    return bounds;
}

QPainterPath SingNoteItem::shape() const {
    QPainterPath path;
    path.addRect(NoteRect(ScenePerPixel()));
    return path;
}

QRectF SingNoteItem::NoteRect(double py) const {
    const Parts parts = PartsAt(py);
    QRectF rect = parts.body;
    for (const QRectF& part : {parts.consonant, parts.consonant_line, parts.consonant_handle, parts.breath,
                               parts.breath_handle, parts.breath_mark}) {
        if (!part.isNull()) {
            rect |= part;
        }
    }
    return rect;
}

QRectF SingNoteItem::ComputeBounds() const {
    // The marks at the least key height reach furthest into the scene:
    // bounds that hold them there hold them at every key height, which thus
    // changes no bounds.
    QRectF rect = NoteRect(state->GetYAxis()->MostSceneYPerPixel());
    for (const TextEditItem* text : {lyric_text, pronunciation_text}) {
        if (text && text->isVisible()) {
            rect |= text->mapRectToParent(text->boundingRect());
        }
    }
    return rect;
}

void SingNoteItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Rows scale with the keys; lines, marks and texts keep their pixels.
    // All is drawn in screen pixels from the item's origin (see PixelSpace:
    // Qt's fast path for rectangles, as many as there are notes in view).
    // The view saves the painter's state around each item's paint, so this
    // one changes it without a guard: one change of the painter per note.
    const double py = ScenePerPixel();
    const Parts scene_parts = PartsAt(py);
    const PixelMapping pixels(QPointF(0, 0), py);
    pixels.Enter(painter);
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor outline(Qt::white);
    outline.setAlphaF(isSelected() ? 1.0 : 0.6);
    painter->setPen(CosmeticPen(outline, isSelected() ? 1.0 : 0.5));
    const std::shared_ptr<SingTrack>& track = state->GetTrack();
    QColor fill(track ? track->GetColor() : QStringLiteral("#FFFFFF"));
    const int status = note->GetStatus();
    if (status != Note::kOk) {
        fill.setAlphaF(0.3);
    }
    painter->setBrush(fill);
    const QRectF body = pixels.Map(scene_parts.body);
    painter->drawRect(body);

    if (status == Note::kOk) {
        if (IsFocus()) {
            PaintBreathTag(painter, pixels.Map(scene_parts.breath_mark));
            const QRectF breath = pixels.Map(scene_parts.breath);
            const QRectF consonant = pixels.Map(scene_parts.consonant);
            painter->setPen(Qt::NoPen);
            painter->setOpacity(0.6);
            painter->setBrush(QColor(0xF1, 0xE9, 0xF6));
            painter->drawRect(breath);
            painter->setOpacity(1.0);
            QColor white36(Qt::white);
            white36.setAlphaF(0.36);
            painter->setBrush(white36);
            painter->drawRect(consonant);
            QColor white86(Qt::white);
            white86.setAlphaF(0.86);
            QPen edge = CosmeticPen(white86, 1);
            painter->setPen(edge);
            painter->setBrush(Qt::NoBrush);
            painter->drawLine(consonant.topLeft(), consonant.topRight());
            painter->drawLine(consonant.bottomLeft(), consonant.bottomRight());
            edge.setDashPattern({3, 3});
            edge.setWidthF(1.5);
            painter->setPen(edge);
            painter->drawLine(QPointF(consonant.left(), consonant.top() - 10),
                              QPointF(consonant.left(), consonant.bottom() + 10));
            QPen red = CosmeticPen(kBreathRed, 1);
            painter->setPen(red);
            painter->drawLine(QPointF(breath.left(), breath.top()), QPointF(consonant.left(), breath.top()));
            painter->drawLine(QPointF(breath.left(), breath.bottom()), QPointF(consonant.left(), breath.bottom()));
            red.setWidthF(1.5);
            painter->setPen(red);
            painter->drawLine(QPointF(breath.left(), breath.top()), QPointF(breath.left(), breath.bottom() + 10));
        } else {
            if (state->IsPhonemeMode() && ConsonantLen() != 0) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(Qt::white);
                painter->setOpacity(0.36);
                painter->drawRect(pixels.Map(scene_parts.consonant));
                painter->setOpacity(0.86);
                painter->drawRect(pixels.Map(scene_parts.consonant_line));
                painter->drawEllipse(pixels.Map(scene_parts.consonant_handle));
                painter->setOpacity(1.0);
            }
            if (note->GetSpLen() > 0) {
                PaintBreathTag(painter, pixels.Map(scene_parts.breath_mark));
            }
        }
    } else if (!warning.isEmpty()) {
        static const QFont font = [] {
            QFont f;
            f.setPixelSize(10);
            return f;
        }();
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->setOpacity(0.85);
        painter->drawText(QPointF(body.left(), body.top() - 10), warning);
    }
}

void SingNoteItem::PaintBreathTag(QPainter* painter, const QRectF& tag) const {
    if (tag.isNull()) {
        return;
    }
    // A tag pointing down with a "V".
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBreathRed);
    QPainterPath path;
    path.moveTo(tag.topLeft());
    path.lineTo(tag.topRight());
    path.lineTo(tag.right(), tag.bottom() - 5);
    path.lineTo(tag.center().x(), tag.bottom());
    path.lineTo(tag.left(), tag.bottom() - 5);
    path.closeSubpath();
    painter->drawPath(path);
    static const QFont font = [] {
        QFont f;
        f.setPointSize(10);
        return f;
    }();
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(tag.adjusted(0, 0, 0, -4), Qt::AlignCenter, QStringLiteral("V"));
    painter->restore();
}

void SingNoteItem::RepaintViewport() const {
    if (PianoWidget* view = state->GetView()) {
        view->viewport()->update();
    }
}

void SingNoteItem::RepaintScene() const {
    if (QGraphicsScene* owner = scene()) {
        owner->update();
    }
}

int SingNoteItem::DragMode() const {
    const int mode = gesture.GetMode();
    return mode > Armed && !state->Gestures()->IsRunningFor(this) ? Idle : mode;
}

void SingNoteItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    tool_press = false;
    if (event->button() == Qt::RightButton) {
        if (!isSelected()) {
            if (QGraphicsScene* owner = scene()) {
                owner->clearSelection();
            }
            setSelected(true);
        }
        // The release that opens the menu comes here.
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        const int tool = MenuEditObj::GetInstance()->GetTool(MenuEditObj::kNoteKind);
        if (tool == kToolEraser) {
            setSelected(true);
            tool_press = true;
            // On the next turn: deleting the selection deletes this item,
            // which must not happen inside its own handler.
            QMetaObject::invokeMethod(VNClipBoard::GetInstance(), &VNClipBoard::Delete, Qt::QueuedConnection);
            return;
        }
        if (tool == kToolCut) {
            if (QGraphicsScene* owner = scene()) {
                owner->clearSelection();
            }
            setSelected(true);
            tool_press = true;
            AudioControl::GetInstance()->Seek(state->GetXAxis()->SceneXToTime(event->scenePos().x()));
            // Cuts this note at the new play position (the split keeps this
            // item: it only ends earlier).
            VNClipBoard::GetInstance()->Split();
            return;
        }
        gesture.Arm(event->scenePos());
        const QPointF p = event->pos();
        const bool on_breath = BreathMarkRect().contains(p) || BreathHandleRect().contains(p);
        state->SetBreathFocusNote(on_breath ? note : nullptr);
        RepaintScene();
        UpdateGeometry();
    }
    if (BodyRect().contains(event->pos())) {
        AudioBridge::GetInstance()->PlayPitch(Key(), false);
    }
}

int SingNoteItem::ClassifyDrag(const QPointF& press_pos, bool past_distance) {
    const QPointF p = mapFromScene(press_pos);
    const QRectF consonant = ConsonantRect();
    const bool consonant_hit =
        (!consonant.isNull() && std::abs(p.x() - consonant.left()) < kNearEdge) || ConsonantHandleRect().contains(p);
    const bool breath_hit = BreathMarkRect().contains(p) || BreathHandleRect().contains(p);
    if (IsFocus() && breath_hit) {
        return Breath;
    }
    if (state->IsPhonemeMode() && ConsonantLen() != 0 && consonant_hit) {
        return Consonant;
    }
    if (!past_distance) {
        return Armed;
    }
    if (std::abs(p.x()) < kNearEdge) {
        return ResizeStart;
    }
    if (std::abs(p.x() - X(Width())) < kNearEdge) {
        return ResizeEnd;
    }
    return Move;
}

void SingNoteItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsItem::mouseMoveEvent(event);
    GestureHost* host = state->Gestures();
    if (const int mode = gesture.Classify(event)) {
        const QPointF press = gesture.PressPos();
        if (!host->Begin([&] { return std::make_unique<NoteDrag>(state, note, mode, press); }, this)) {
            gesture.Disarm();
        }
    }
    if (host->IsRunningFor(this)) {
        host->MoveTo(event->scenePos(), event->modifiers());
        RepaintScene();
    }
}

void SingNoteItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    GestureHost* host = state->Gestures();
    gesture.Disarm();
    if (!host->CanBegin()) {
        // A rendering pass reads the model: it has ended the drag already.
        return;
    }
    if (std::exchange(tool_press, false)) {
        // The tool acted at the press: Qt's release would narrow the
        // selection the eraser is about to delete.
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
    const Qt::MouseButton button = event->button();
    AudioControl* audio = AudioControl::GetInstance();
    if ((button == Qt::LeftButton || button == Qt::RightButton) && !audio->is_play()) {
        if (button == Qt::RightButton) {
            audio->Seek(state->GetXAxis()->SceneXToTime(event->scenePos().x()));
        } else if (const std::shared_ptr<SingPattern>& pattern = state->GetPattern()) {
            audio->SeekByTick(pattern->GetRealPos() + note->GetStart());
        }
    }
    if (button == Qt::RightButton) {
        // Opened once this release is over: an entry may delete this item.
        PianoState* owner = state;
        QMetaObject::invokeMethod(
            state, [owner, shown = note] { owner->ShowNoteMenu(owner->NoteItem(shown)); }, Qt::QueuedConnection);
    }
    if (host->IsRunningFor(this)) {
        // Last: the step may change this item.
        host->Finish();
        RepaintScene();
    }
}

bool SingNoteItem::sceneEvent(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse && state->Gestures()->IsRunningFor(this)) {
        state->Gestures()->Abort();
    }
    return QGraphicsItem::sceneEvent(event);
}

void SingNoteItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsItem::mouseDoubleClickEvent(event);
    if (AudioControl::GetInstance()->is_play()) {
        return;
    }
    EditWordManager* words = EditWordManager::GetInstance();
    words->SetEditMode(true);
    words->StartEdit(lyric_text);
    // The lyric shows on a narrow note too while it is edited.
    UpdateGeometry();
}

void SingNoteItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    const int status = note->GetStatus();
    if (status == Note::kOk) {
        QGraphicsItem::hoverEnterEvent(event);
        return;
    }
    switch (status) {
    case Note::kOverlap:
        warning = QObject::tr("存在交叠");
        break;
    case Note::kBadKey:
        warning = QObject::tr("不支持的音高");
        break;
    case Note::kOutsideWindow:
        warning = QObject::tr("置于分片范围外");
        break;
    case Note::kBadLength:
        warning = QObject::tr("不支持的长度");
        break;
    case Note::kUnchecked:
    default:
        break;
    }
    RepaintViewport();
    QGraphicsItem::hoverEnterEvent(event);
}

void SingNoteItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const QPointF p = event->pos();
    if (IsFocus()) {
        if (BreathMarkRect().contains(p) || BreathHandleRect().contains(p)) {
            setCursor(Qt::SizeHorCursor);
        } else {
            unsetCursor();
        }
    } else if (BreathMarkRect().contains(p)) {
        setCursor(Qt::ArrowCursor);
    } else {
        const QRectF consonant = ConsonantRect();
        const bool near_edge = std::abs(p.x()) < kNearEdge || std::abs(p.x() - X(Width())) < kNearEdge ||
                               (!consonant.isNull() && std::abs(p.x() - consonant.left()) < kNearEdge);
        if (near_edge) {
            setCursor(Qt::SizeHorCursor);
        } else {
            unsetCursor();
        }
    }
    QGraphicsItem::hoverMoveEvent(event);
}

void SingNoteItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    warning.clear();
    RepaintViewport();
    QGraphicsItem::hoverLeaveEvent(event);
}

QVariant SingNoteItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSelectedChange) {
        const bool selected = value.toBool();
        note->SetSelected(selected);
        // Only a real change comes here (Qt asks after comparing).
        state->NoteItemSelectionChanging(selected);
        double z = 0;
        if (selected) {
            z = IsFocus() ? 3 : (state->IsPhonemeMode() ? 2 : 1);
        }
        setZValue(z);
    }
    return QGraphicsItem::itemChange(change, value);
}

}  // namespace vynoa
