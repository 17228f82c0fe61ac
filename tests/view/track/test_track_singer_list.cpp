// The track header column of a shown track view over a fixture work of
// four singing tracks, each with one pattern: its rows, reordering by
// synthetic drag events carrying a track index, scrolling with the track
// view, the clipboard focus, its menus (answered as modal menus), the
// lane-band button and Tab through the heads (each control reached in
// sight); the engine runs on the null device.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/create/EditorMenuBar.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/SingerHeadLabel.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/Track.h"

using namespace vynoa;

namespace {

constexpr int kRowHeight = 76;
// The band's height with all three lanes shown.
constexpr int kBandHeight = 98;
// Long enough for a menu that should not open.
constexpr int kNoMenuMs = 300;

std::unique_ptr<QMimeData> RowData(const QByteArray& payload) {
    auto data = std::make_unique<QMimeData>();
    data->setData(MIME_TYPE_TRACK_INDEX, payload);
    return data;
}

VNClipBoard* Clipboard() {
    return VNClipBoard::GetInstance();
}

}  // namespace

class TestTrackSingerList : public test::TrackTestBase {
    Q_OBJECT

    QTemporaryDir settings_dir;

    TrackSingerList* List() const { return area->GetSingerWidget()->List(); }
    QWidget* Port() const { return List()->viewport(); }
    SingerHeadItem* Head(int row) const { return List()->HeadAt(row); }
    QPushButton* Button(const char* name) const {
        return area->GetSingerWidget()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // A point of head `row` at `fraction` of its height, in the viewport.
    QPoint HeadPoint(int row, double fraction) const {
        const QRect area = Head(row)->geometry();
        return QPoint(area.center().x(), area.top() + static_cast<int>(area.height() * fraction));
    }
    int Hint(int row) const { return Head(row)->findChild<SingerHeadLabel*>("item_head_")->DropHint(); }
    QList<int> Hints() const {
        QList<int> hints;
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            hints << Hint(row);
        }
        return hints;
    }
    // The open work's tracks in row order.
    QList<Track*> Tracks() const {
        QList<Track*> tracks;
        for (const auto& track : work->GetTracks()) {
            tracks << track.get();
        }
        return tracks;
    }
    // One head per track, in track order, between row 0 and the blank row.
    void CheckRows() {
        QCOMPARE(List()->count(), work->GetTrackCount() + 2);
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            QVERIFY(Head(row));
            QCOMPARE(Head(row)->GetTrack(), work->GetTrack(row));
        }
    }
    // Each pattern item lies in its track's row.
    void CheckItemsInRows() {
        const TrackScaleYAxis* axis = state->GetYAxis();
        for (BasePatternItem* item : state->GetPatternItems()) {
            const int row = work->IndexOfTrack(item->GetTrack());
            const double y = item->sceneBoundingRect().center().y();
            QVERIFY2(y > axis->IndexToY(row) && y < axis->IndexToY(row + 1), qPrintable(QString::number(row)));
        }
    }

    bool SendDrag(QEvent::Type type, QPoint pos, const QMimeData* data) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            qApp->notify(Port(), &event);
            return event.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent event(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            qApp->notify(Port(), &event);
            return event.isAccepted();
        }
        QDropEvent event(QPointF(pos), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        qApp->notify(Port(), &event);
        return event.isAccepted();
    }

    std::shared_ptr<Work> FourTracks() const {
        auto blank = test::MakeBlankWork(96000);
        const QStringList colours = {"#EC8E59", "#5995EC", "#59EC8E", "#EC59C4"};
        for (int row = 0; row < colours.size(); ++row) {
            test::AddSingTrack(*blank, colours[row], {{row * 1920, 1920}})->SetName(QStringLiteral("轨%1").arg(row));
        }
        return blank;
    }

protected:
    void tidyUp() override {
        CloseTrackRig();
        ModelProvider::GetInstance()->SetValue("preferences", "preferences_control_area", false);
    }

private slots:
    void initTestCase() {
        QVERIFY(settings_dir.isValid());
        ModelProvider::GetInstance()->Init({test::SettingsIn(settings_dir.path())});
        StartTrackCase();
    }

    void init() {
        ModelProvider::GetInstance()->SetValue("preferences", "preferences_control_area", false);
        OpenTrackRig({1200, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(OpenTrackWork(FourTracks()));
    }

    // ---- Rows ----

    void rowsFollowTheWork() {
        CheckRows();
        QCOMPARE(area->GetSingerWidget()->width(), 358);
        // Row 0 is the closed band's slot: the first head starts at the top.
        QCOMPARE(List()->item(0)->sizeHint().height(), 0);
        for (int row = 1; row <= work->GetTrackCount() + 1; ++row) {
            QCOMPARE(List()->item(row)->sizeHint().height(), kRowHeight);
        }
        QTRY_COMPARE(Head(0)->geometry().top(), 0);
        QCOMPARE(Head(3)->geometry().top(), 3 * kRowHeight);
        // The band opened: row 0 grows to it and the heads move down.
        state->GetYAxis()->SetTracksTop(kBandHeight);
        QCOMPARE(List()->item(0)->sizeHint().height(), kBandHeight);
        QTRY_COMPARE(Head(0)->geometry().top(), kBandHeight);
        state->GetYAxis()->SetTracksTop(0);
        QTRY_COMPARE(Head(0)->geometry().top(), 0);
    }

    void anotherWorkRebuildsTheRows() {
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{0, 1920}});
        QVERIFY(OpenTrackWork(blank));
        QCOMPARE(work->GetTrackCount(), 2);
        CheckRows();
    }

    // A track added from the list's menu, its undo and redo: exactly its
    // head comes and goes, the others stay the same widgets.
    void menuTrackAddsAndUndoRemovesItsHead() {
        QList<SingerHeadItem*> heads;
        for (int row = 0; row < 4; ++row) {
            heads << Head(row);
        }
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(QStringLiteral("新建音频轨")), test::kViewWaitMs,
                                   "QMenu");
        const QPoint below = List()->visualItemRect(List()->item(5)).center();
        QTest::mouseClick(Port(), Qt::RightButton, {}, below);
        QVERIFY(answer.Answered());
        QCOMPARE(stack->count(), 1);
        QCOMPARE(work->GetTrackCount(), 5);
        QCOMPARE(work->GetTrack(4)->GetType(), Track::kAudio);
        CheckRows();
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(Head(row), heads[row]);
        }
        stack->undo();
        QCOMPARE(work->GetTrackCount(), 4);
        CheckRows();
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(Head(row), heads[row]);
        }
        stack->redo();
        CheckRows();
    }

    // ---- Reorder ----

    void reorderByDrop_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("hovered");
        QTest::addColumn<double>("at");  // fraction of the hovered head's height
        QTest::addColumn<int>("to");     // -1: nothing pushed
        QTest::newRow("0 onto the lower half of 2") << 0 << 2 << 0.75 << 2;
        QTest::newRow("0 onto the upper half of 2") << 0 << 2 << 0.25 << 1;
        QTest::newRow("3 onto the upper half of 1") << 3 << 1 << 0.25 << 1;
        QTest::newRow("3 onto the lower half of 1") << 3 << 1 << 0.75 << 2;
        QTest::newRow("0 onto the centre of 2 (below)") << 0 << 2 << 0.5 << 2;
        QTest::newRow("2 onto the upper half of 3") << 2 << 3 << 0.25 << -1;
        QTest::newRow("2 onto the lower half of 1") << 2 << 1 << 0.75 << -1;
        QTest::newRow("2 onto its own upper half") << 2 << 2 << 0.25 << -1;
        QTest::newRow("2 onto its own lower half") << 2 << 2 << 0.75 << -1;
    }
    void reorderByDrop() {
        QFETCH(int, from);
        QFETCH(int, hovered);
        QFETCH(double, at);
        QFETCH(int, to);
        const QByteArray before = Bytes();
        QList<Track*> order = Tracks();
        state->AddSelectedTrackIndex(0);
        state->AddSelectedTrackIndex(3);
        const auto data = RowData(QByteArray::number(from));
        QVERIFY(SendDrag(QEvent::DragEnter, HeadPoint(from, 0.5), data.get()));
        QVERIFY(SendDrag(QEvent::DragMove, HeadPoint(hovered, at), data.get()));
        QCOMPARE(List()->DropIndex(), hovered);
        QCOMPARE(Hint(hovered), at < 0.5 ? int(SingerHeadLabel::kInsertAbove) : int(SingerHeadLabel::kInsertBelow));
        const bool accepted = SendDrag(QEvent::Drop, HeadPoint(hovered, at), data.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Hints(), QList<int>({0, 0, 0, 0}));
        QCOMPARE(List()->DropIndex(), -1);
        if (to < 0) {
            QVERIFY(!accepted);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        QVERIFY(accepted);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("修改歌手轨道位置"));
        order.move(from, to);
        QCOMPARE(Tracks(), order);
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({to}));
        CheckRows();
        CheckItemsInRows();
        stack->undo();
        QCOMPARE(Bytes(), before);
        CheckRows();
        CheckItemsInRows();
        stack->redo();
        QCOMPARE(Tracks(), order);
        CheckRows();
    }

    void hintsFollowTheCursor() {
        const auto data = RowData("0");
        QVERIFY(SendDrag(QEvent::DragEnter, HeadPoint(0, 0.5), data.get()));
        QVERIFY(SendDrag(QEvent::DragMove, HeadPoint(1, 0.1), data.get()));
        QCOMPARE(Hints(), QList<int>({0, 3, 0, 0}));
        QVERIFY(List()->DropAbove());
        QVERIFY(SendDrag(QEvent::DragMove, HeadPoint(2, 0.9), data.get()));
        QCOMPARE(Hints(), QList<int>({0, 0, 2, 0}));
        QVERIFY(!List()->DropAbove());
        // Over the blank row no head is hovered.
        SendDrag(QEvent::DragMove, List()->visualItemRect(List()->item(5)).center(), data.get());
        QCOMPARE(Hints(), QList<int>({0, 0, 0, 0}));
        QCOMPARE(List()->DropIndex(), -1);
        // A drop there does nothing.
        QVERIFY(!SendDrag(QEvent::Drop, List()->visualItemRect(List()->item(5)).center(), data.get()));
        QCOMPARE(stack->count(), 0);
        // The next drag: a cursor on a head's centre counts as below.
        QVERIFY(SendDrag(QEvent::DragEnter, HeadPoint(0, 0.5), data.get()));
        SendDrag(QEvent::DragMove, HeadPoint(3, 0.5), data.get());
        QCOMPARE(Hints(), QList<int>({0, 0, 0, 2}));
        QDragLeaveEvent leave;
        qApp->notify(Port(), &leave);
        QCOMPARE(Hints(), QList<int>({0, 0, 0, 0}));
        QCOMPARE(List()->DropIndex(), -1);
    }

    // Stale or foreign payloads are refused at the enter and at the drop.
    void uncheckedPayloadsRefused_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("-1") << QByteArray("-1");
        QTest::newRow("the track count") << QByteArray("4");
        QTest::newRow("abc") << QByteArray("abc");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("hex") << QByteArray("0x1");
    }
    void uncheckedPayloadsRefused() {
        QFETCH(QByteArray, payload);
        const QByteArray before = Bytes();
        const auto bad = RowData(payload);
        QVERIFY(!SendDrag(QEvent::DragEnter, HeadPoint(0, 0.5), bad.get()));
        // A good drag hovering a head, then a drop of the bad data there.
        const auto good = RowData("0");
        QVERIFY(SendDrag(QEvent::DragEnter, HeadPoint(0, 0.5), good.get()));
        QVERIFY(SendDrag(QEvent::DragMove, HeadPoint(2, 0.75), good.get()));
        QVERIFY(!SendDrag(QEvent::DragMove, HeadPoint(2, 0.75), bad.get()));
        QVERIFY(!SendDrag(QEvent::Drop, HeadPoint(2, 0.75), bad.get()));
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        QCOMPARE(Hints(), QList<int>({0, 0, 0, 0}));
    }

    void otherFormatsRefused() {
        QMimeData text;
        text.setText(QStringLiteral("1"));
        QVERIFY(!SendDrag(QEvent::DragEnter, HeadPoint(0, 0.5), &text));
        QVERIFY(!SendDrag(QEvent::Drop, HeadPoint(2, 0.75), &text));
        QCOMPARE(stack->count(), 0);
    }

    // ---- Scrolling ----

    void scrollsLevelWithTheTrackView() {
        auto blank = test::MakeBlankWork(96000);
        for (int row = 0; row < 14; ++row) {
            test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        }
        QVERIFY(OpenTrackWork(blank));
        QAbstractSlider* bar = view->GetVerScrollBar();
        QVERIFY(bar->maximum() >= 150);
        const int head_top = Head(2)->geometry().top();
        bar->setValue(150);
        QCOMPARE(List()->verticalScrollBar()->value(), 150);
        QTRY_COMPARE(Head(2)->geometry().top(), head_top - 150);
        bar->setValue(0);
        QCOMPARE(List()->verticalScrollBar()->value(), 0);
        // A wheel turned over the column scrolls the track view.
        test::Wheel(Port(), HeadPoint(1, 0.5), QPoint(0, -120));
        QTRY_VERIFY(bar->value() > 0);
        QCOMPARE(List()->verticalScrollBar()->value(), bar->value());
    }

    // Tab walks the heads' controls down past the view's bottom: each
    // control it reaches is scrolled wholly into sight (the track view
    // scrolls, the column with it), so the walk reaches the last track;
    // Backtab brings the first head's controls back in sight.
    void tabShowsEachHeadControl() {
        constexpr int kTracks = 14;
        auto blank = test::MakeBlankWork(96000);
        for (int row = 0; row < kTracks; ++row) {
            test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}})->SetName(QStringLiteral("轨%1").arg(row));
        }
        QVERIFY(OpenTrackWork(blank));
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
        QAbstractSlider* bar = view->GetVerScrollBar();
        QCOMPARE(bar->value(), 0);
        // `focus` whole in the column, which stands level with the view.
        const auto shown = [this](QWidget* focus) {
            const QRect place(focus->mapTo(Port(), QPoint(0, 0)), focus->size());
            if (Port()->rect().contains(place) &&
                List()->verticalScrollBar()->value() == view->GetVerScrollBar()->value()) {
                return true;
            }
            qWarning().noquote() << focus->objectName() << "at" << place.top() << ".." << place.bottom() << "of"
                                 << Port()->height();
            return false;
        };
        List()->setFocus(Qt::TabFocusReason);
        QSet<SingerHeadItem*> heads;
        for (int press = 0; press < 400 && !heads.contains(List()->MadeHeadAt(kTracks - 1)); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (!Port()->isAncestorOf(focus)) {
                continue;
            }
            QVERIFY(shown(focus));
            for (QWidget* up = focus; up; up = up->parentWidget()) {
                if (auto* head = qobject_cast<SingerHeadItem*>(up)) {
                    heads << head;
                }
            }
        }
        QVERIFY2(heads.contains(List()->MadeHeadAt(kTracks - 1)), qPrintable(QString::number(heads.size())));
        QVERIFY(bar->value() > 0);
        // Back up to the first head.
        for (int press = 0; press < 400 && bar->value() > 0; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            if (Port()->isAncestorOf(QApplication::focusWidget())) {
                QVERIFY(shown(QApplication::focusWidget()));
            }
        }
        QCOMPARE(bar->value(), 0);
    }

    // A work of more tracks than the view shows: every track has its row at
    // once, heads only the rows in view (and one beyond). A row scrolled
    // into view gets its head over it, whose mute click reaches the model
    // as one step; scrolling back through the column keeps no more heads
    // out of view than the bound (and the head holding the keyboard), and a
    // head made again shows its track as it is.
    void headsMadeForRowsInView() {
        constexpr int kTracks = 80;
        auto blank = test::MakeBlankWork(96000);
        for (int row = 0; row < kTracks; ++row) {
            test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}})->SetName(QStringLiteral("轨%1").arg(row));
        }
        QVERIFY(OpenTrackWork(blank));
        QCOMPARE(List()->count(), kTracks + 2);
        // The rows in view, one beyond each edge, and one more for a row cut
        // by an edge.
        const int near_rows = Port()->height() / kRowHeight + 3;
        QVERIFY(List()->MadeHeadAt(0));
        QVERIFY(List()->MadeHeadCount() <= near_rows);
        const int last = kTracks - 1;
        QVERIFY(!List()->MadeHeadAt(last));

        QAbstractSlider* bar = view->GetVerScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(List()->verticalScrollBar()->value(), bar->value());
        SingerHeadItem* head = List()->MadeHeadAt(last);
        QVERIFY(head);
        QCOMPARE(head->GetTrack(), work->GetTrack(last));
        QVERIFY(head->isVisible());
        QTRY_COMPARE(head->geometry(), List()->visualItemRect(List()->item(last + 1)));
        QVERIFY(Port()->rect().contains(head->geometry()));
        auto* mute = head->findChild<QCheckBox*>(QStringLiteral("mute_btn"));
        QTest::mouseClick(mute, Qt::LeftButton, {}, mute->rect().center());
        QVERIFY(work->GetTrack(last)->IsMute());
        QCOMPARE(stack->count(), 1);

        // Its name box holds the keyboard: the head stays while the column
        // scrolls away from it; the others kept stay within the bound.
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
        auto* name_box = head->findChild<QLineEdit*>(QStringLiteral("title_edit"));
        name_box->setFocus();
        QTRY_VERIFY(name_box->hasFocus());
        for (int value = bar->maximum(); value > 0; value -= kRowHeight / 2) {
            bar->setValue(value);
            QVERIFY(List()->MadeHeadCount() <= near_rows + TrackSingerList::kMaxKeptHeads + 1);
        }
        bar->setValue(0);
        QVERIFY(List()->MadeHeadAt(0));
        QCOMPARE(List()->MadeHeadAt(last), head);
        List()->setFocus();
        QTRY_VERIFY(!name_box->hasFocus());

        // A head that went, asked for out of view: made now, showing its
        // track as it is.
        const int gone = last - 1;
        QVERIFY(!List()->MadeHeadAt(gone));
        work->GetTrack(gone)->SetMute(true);
        head = List()->HeadAt(gone);
        QVERIFY(head);
        QCOMPARE(head->GetTrack(), work->GetTrack(gone));
        QVERIFY(head->findChild<QCheckBox*>(QStringLiteral("mute_btn"))->isChecked());
    }

    // ---- Focus and clicks ----

    void headClickFocusesTracksAndDeleteRemovesThem() {
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
        QTest::mouseClick(Head(1), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
        QTRY_VERIFY(List()->hasFocus());
        QCOMPARE(Clipboard()->focus_type(), VNClipBoard::FocusType::TrackList);
        QTest::mouseClick(Head(2), Qt::LeftButton, Qt::ControlModifier, QPoint(200, 60));
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1, 2}));
        const QByteArray before = Bytes();
        Track* first = work->GetTrack(0).get();
        Track* last = work->GetTrack(3).get();
        Clipboard()->Delete();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(Tracks(), QList<Track*>({first, last}));
        CheckRows();
        stack->undo();
        QCOMPARE(Bytes(), before);
        CheckRows();
        List()->clearFocus();
        QCOMPARE(Clipboard()->focus_type(), VNClipBoard::FocusType::None);
    }

    void pressOnBlankRowClearsSelection() {
        state->AddSelectedTrackIndex(0);
        state->AddSelectedTrackIndex(2);
        QSignalSpy changed(state, &TrackState::SnSelectedTrackIndexChanged);
        QTest::mouseClick(Port(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(5)).center());
        QCOMPARE(state->SelectedTrackCount(), 0);
        QCOMPARE(changed.count(), 1);
        // Nothing selected: nothing to tell.
        QTest::mouseClick(Port(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(5)).center());
        QCOMPARE(changed.count(), 1);
    }

    // ---- Menus ----

    // With the band open, the list's own space starts at the top.
    void rightReleaseOpensMenuBelowTheTop_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("opens");
        QTest::newRow("y 10") << 10 << false;
        QTest::newRow("y 30") << 30 << false;
        QTest::newRow("y 31") << 31 << true;
        QTest::newRow("y 80") << 80 << true;
    }
    void rightReleaseOpensMenuBelowTheTop() {
        QFETCH(int, y);
        QFETCH(bool, opens);
        state->GetYAxis()->SetTracksTop(kBandHeight);
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(QString()), opens ? test::kViewWaitMs : kNoMenuMs,
                                   "QMenu");
        QTest::mouseClick(Port(), Qt::RightButton, {}, QPoint(100, y));
        if (!opens) {
            QTest::qWait(kNoMenuMs + 50);
            QVERIFY(!answer.Answered());
            return;
        }
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Entries(), QStringList({"新建人声轨", "新建音频轨", "粘贴"}));
        QCOMPARE(answer.DisabledEntries(), QStringList({"粘贴"}));
        QCOMPARE(stack->count(), 0);
    }

    void menuPastesCopiedTracks() {
        state->ClearSelectedTrackIndexes();
        state->AddSelectedTrackIndex(1);
        Clipboard()->set_focus_type(1);
        Clipboard()->Copy();
        QCOMPARE(Clipboard()->content_type(), 1);
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(QStringLiteral("粘贴")), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Port(), Qt::RightButton, {}, List()->visualItemRect(List()->item(5)).center());
        QVERIFY(answer.Answered());
        QVERIFY(answer.DisabledEntries().isEmpty());
        QCOMPARE(stack->count(), 1);
        QCOMPARE(work->GetTrackCount(), 5);
        QCOMPARE(work->GetTrack(4)->GetName(), work->GetTrack(1)->GetName());
        CheckRows();
    }

    void addButtonEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("type");
        QTest::newRow("singing") << "新建人声轨" << int(Track::kSing);
        QTest::newRow("audio") << "新建音频轨" << int(Track::kAudio);
    }
    void addButtonEntries() {
        QFETCH(QString, entry);
        QFETCH(int, type);
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Button("add_singer_"), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Entries(), QStringList({"新建人声轨", "新建音频轨"}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(work->GetTrackCount(), 5);
        QCOMPARE(int(work->GetTrack(4)->GetType()), type);
        CheckRows();
    }

    // ---- The lane-band button ----

    void bandButtonStoresItsState() {
        QPushButton* button = Button("control_area_btn");
        QVERIFY(!button->isChecked());
        QSignalSpy opened(state, &TrackState::SnOpenControlArea);
        QSignalSpy own(area->GetSingerWidget(), &TrackSingerWidget::OpenControlArea);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QVERIFY(ModelProvider::GetInstance()->GetBoolValue("preferences", "preferences_control_area", false));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toBool(), true);
        QCOMPARE(own.count(), 1);
        QCOMPARE(EditorMenuBar::ControlAreaActionText(), QStringLiteral("隐藏曲速、拍号、调号轨"));
        {
            // A column made now starts with the stored state.
            TrackSingerWidget again(state);
            QVERIFY(again.findChild<QPushButton*>("control_area_btn")->isChecked());
        }
        // The lanes' own request clicks it as the user would.
        emit state->SnClickControlAreaButton();
        QVERIFY(!button->isChecked());
        QVERIFY(!ModelProvider::GetInstance()->GetBoolValue("preferences", "preferences_control_area", true));
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.at(1).at(0).toBool(), false);
        QCOMPARE(EditorMenuBar::ControlAreaActionText(), QStringLiteral("显示曲速、拍号、调号轨"));
    }
};

QTEST_MAIN(TestTrackSingerList)
#include "test_track_singer_list.moc"
