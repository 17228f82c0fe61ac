// The track view as a screen reader sees it: the accessibility tree walked
// from the window of a shown track area over a work of two singing tracks
// (offscreen). Each head is a group named after its track holding its
// name, singer, mute and solo by name, the switches with their checked
// state, kept current by clicks and by changes made elsewhere; the lanes'
// headers and the ruler are on the tree; the head's switches take the
// keyboard focus by Tab and never by a click.
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

#include "models/module/TrackModuleService.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/support/TrackTestBase.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackSingerList.h"
#include "view/track/TrackSingerWidget.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/command/TrackNameCmd.h"
#include "view/undo/command/TrackSingerCmd.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QString kFirstSinger = QStringLiteral("singer-a11y-first");
const QString kSecondSinger = QStringLiteral("singer-a11y-second");
const QString kFirstSingerName = QStringLiteral("小岚");
const QString kSecondSingerName = QStringLiteral("阿澈");
const QStringList kTrackNames = {QStringLiteral("主唱"), QStringLiteral("和声")};
const QString kMute = QStringLiteral("静音");
const QString kSolo = QStringLiteral("独奏");
// A tree deeper than this is a loop, not a window.
constexpr int kMaxDepth = 40;

void AddSinger(const QString& id, const QString& name) {
    auto singer = std::make_shared<AISinger>();
    singer->SetId(id);
    singer->SetName(name);
    SingerCenter::GetInstance()->UpdateCollectSinger(singer);
}

// Every interface under `root` (itself included), depth first, as a reader
// walks it: through child(i) only.
QList<QAccessibleInterface*> Walk(QAccessibleInterface* root, int depth = 0) {
    QList<QAccessibleInterface*> found;
    if (!root || depth > kMaxDepth) {
        return found;
    }
    found << root;
    for (int i = 0; i < root->childCount(); ++i) {
        found << Walk(root->child(i), depth + 1);
    }
    return found;
}

QAccessibleInterface* Find(QAccessibleInterface* root,
                           const std::function<bool(QAccessibleInterface*)>& match) {
    for (QAccessibleInterface* node : Walk(root)) {
        if (match(node)) {
            return node;
        }
    }
    return nullptr;
}

QAccessibleInterface* Named(QAccessibleInterface* root, const QString& name) {
    return Find(root, [&](QAccessibleInterface* node) { return node->text(QAccessible::Name) == name; });
}

}  // namespace

class TestTrackAccessibility : public test::TrackTestBase {
    Q_OBJECT

    QAccessibleInterface* Window() const { return QAccessible::queryAccessibleInterface(area->window()); }
    // The head of `row` as the tree shows it: a group named after its track.
    QAccessibleInterface* HeadGroup(int row) const {
        const QString name = work->GetTrack(row)->GetName();
        return Find(Window(), [&](QAccessibleInterface* node) {
            return node->role() == QAccessible::Grouping && node->text(QAccessible::Name) == name;
        });
    }
    // A part of that head, by its accessible name.
    QAccessibleInterface* HeadPart(int row, const QString& name) const {
        QAccessibleInterface* head = HeadGroup(row);
        return head ? Named(head, name) : nullptr;
    }
    bool Checked(int row, const QString& name) const {
        QAccessibleInterface* part = HeadPart(row, name);
        return part && part->state().checked;
    }
    QWidget* WidgetOf(QAccessibleInterface* node) const {
        return node ? qobject_cast<QWidget*>(node->object()) : nullptr;
    }
    void Push(QUndoCommand* command) { stack->push(command); }
    // The header column on the tree under the window: its children in row
    // order, each knowing its place and its parent, and among them a group
    // per head named after its track: `names`.
    void CheckHeadGroups(const QStringList& names) const {
        QAccessibleInterface* list = Find(Window(), [&](QAccessibleInterface* node) {
            return node->object() == area->GetSingerWidget()->List();
        });
        QVERIFY(list);
        QStringList groups;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            QVERIFY(row);
            QCOMPARE(list->indexOfChild(row), i);
            QCOMPARE(row->parent()->object(), list->object());
            if (row->role() == QAccessible::Grouping && qobject_cast<SingerHeadItem*>(row->object())) {
                groups << row->text(QAccessible::Name);
            }
        }
        QCOMPARE(groups, names);
    }

private slots:
    void initTestCase() {
        StartTrackCase();
        AddSinger(kFirstSinger, kFirstSingerName);
        AddSinger(kSecondSinger, kSecondSingerName);
    }

    void init() {
        OpenTrackRig({1200, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}})->SetAiSingerId(kFirstSinger);
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"))->SetAiSingerId(kSecondSinger);
        blank->GetTrack(0)->SetName(kTrackNames.at(0));
        blank->GetTrack(1)->SetName(kTrackNames.at(1));
        QVERIFY(OpenTrackWork(blank));
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
    }

    // From the window down: each head a group named after its track, in
    // track order, holding its name box, its singer's name and its mute
    // and solo switches, checkable and not checked.
    void headsOnTheTree() {
        CheckHeadGroups(kTrackNames);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QStringList singers = {kFirstSingerName, kSecondSingerName};
        for (int row = 0; row < 2; ++row) {
            QAccessibleInterface* name_box = HeadPart(row, QStringLiteral("轨道名称"));
            QVERIFY(name_box);
            QCOMPARE(name_box->text(QAccessible::Value), kTrackNames.at(row));
            QVERIFY(HeadPart(row, singers.at(row)));
            QVERIFY(HeadPart(row, QStringLiteral("轨道颜色")));
            QVERIFY(HeadPart(row, QStringLiteral("混响开关")));
            for (const QString& name : {kMute, kSolo}) {
                QAccessibleInterface* button = HeadPart(row, name);
                QVERIFY2(button, qPrintable(name));
                QCOMPARE(button->role(), QAccessible::CheckBox);
                QVERIFY(button->state().checkable);
                QVERIFY(!button->state().checked);
            }
        }
    }

    // A work of more tracks than the view shows: the tree holds every
    // track's head in track order, the ones out of view too, with their
    // parts.
    void headsOutOfViewOnTheTree() {
        constexpr int kTracks = 30;
        auto blank = test::MakeBlankWork(96000);
        QStringList names;
        for (int row = 0; row < kTracks; ++row) {
            names << QStringLiteral("轨%1").arg(row);
            test::AddSingTrack(*blank, QStringLiteral("#EC8E59"))->SetName(names.last());
        }
        QVERIFY(OpenTrackWork(blank));
        QVERIFY(!area->GetSingerWidget()->List()->MadeHeadAt(kTracks - 1));
        CheckHeadGroups(names);
        if (QTest::currentTestFailed()) {
            return;
        }
        QAccessibleInterface* mute = HeadPart(kTracks - 1, kMute);
        QVERIFY(mute);
        QCOMPARE(mute->role(), QAccessible::CheckBox);
    }

    // A real click on the second head's mute: the model and the tree say
    // muted; a solo switched from the piano roll and the undo of the mute
    // reach the tree too (with a soloed track every other track shows
    // muted).
    void muteAndSoloStatesFollow() {
        QWidget* mute = WidgetOf(HeadPart(1, kMute));
        QVERIFY(mute);
        QTest::mouseClick(mute, Qt::LeftButton, {}, mute->rect().center());
        QVERIFY(work->GetTrack(1)->IsMute());
        QVERIFY(Checked(1, kMute));
        QVERIFY(!Checked(0, kMute));

        emit TrackModuleService::GetInstance()->SnPianoSoloChanged(work->GetTrack(0));
        QVERIFY(work->GetTrack(0)->IsSolo());
        QVERIFY(Checked(0, kSolo));
        QVERIFY(!Checked(0, kMute));
        QVERIFY(Checked(1, kMute));

        stack->undo();  // the solo
        stack->undo();  // the mute
        QVERIFY(!work->GetTrack(1)->IsMute());
        QVERIFY(!Checked(0, kSolo));
        QVERIFY(!Checked(1, kMute));
    }

    // A rename and a singer change made as steps (as a drop or the undo
    // stack make them) rename the group and the avatar.
    void namesFollowTheTrack() {
        auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0));
        auto* rename = new TrackNameCmd(state, track);
        rename->SetOldName(track->GetName());
        rename->SetNewName(QStringLiteral("领唱"));
        Push(rename);
        QCOMPARE(HeadGroup(0)->text(QAccessible::Name), QStringLiteral("领唱"));
        auto* singer = new TrackSingerCmd(state, track);
        singer->SetOldSingerId(kFirstSinger);
        singer->SetNewSingerId(kSecondSinger);
        Push(singer);
        QVERIFY(HeadPart(0, kSecondSingerName));
        QVERIFY(!HeadPart(0, kFirstSingerName));
    }

    // The lanes' headers and the ruler are on the tree under the window.
    void lanesAndRulerOnTheTree() {
        QAccessibleInterface* band = Named(Window(), QStringLiteral("曲速、拍号、调号轨"));
        QVERIFY(band);
        for (const QString& lane : {QStringLiteral("曲速"), QStringLiteral("拍号"), QStringLiteral("调号")}) {
            QVERIFY2(Named(band, lane), qPrintable(lane));
        }
        for (const QString& add : {QStringLiteral("编辑速度"), QStringLiteral("编辑拍号"), QStringLiteral("编辑调号")}) {
            QAccessibleInterface* button = Named(band, add);
            QVERIFY2(button, qPrintable(add));
            QCOMPARE(button->role(), QAccessible::Button);
        }
        QWidget* ruler = view->GetTimeScaleWidget();
        QAccessibleInterface* found =
            Find(Window(), [&](QAccessibleInterface* node) { return node->object() == ruler; });
        QVERIFY(found);
        QTRY_VERIFY_WITH_TIMEOUT(!found->text(QAccessible::Name).isEmpty(), test::kViewWaitMs);
        QCOMPARE(found->text(QAccessible::Name), ruler->accessibleName());
    }

    // Tab from the header column reaches the first head's mute and solo; a
    // space then switches the mute. A click on a switch gives the keyboard
    // to the header column, as a click on the rest of the head does.
    void switchesTakeTabFocusOnly() {
        TrackSingerList* list = area->GetSingerWidget()->List();
        auto* mute = qobject_cast<QCheckBox*>(WidgetOf(HeadPart(0, kMute)));
        auto* solo = qobject_cast<QCheckBox*>(WidgetOf(HeadPart(0, kSolo)));
        QVERIFY(mute && solo);
        QCOMPARE(mute->focusPolicy(), Qt::TabFocus);

        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), test::kViewWaitMs);
        QTest::mouseClick(solo, Qt::LeftButton, {}, solo->rect().center());
        QVERIFY(work->GetTrack(0)->IsSolo());
        QVERIFY(Checked(0, kSolo));
        // As a click anywhere on a head: the header column takes the keys
        // (the clipboard then acts on the selected tracks), not the switch.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));

        QSet<QWidget*> reached;
        for (int press = 0; press < 200 && !reached.contains(mute); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QVERIFY(reached.contains(mute));
        QVERIFY(mute->hasFocus());
        QTest::keyClick(mute, Qt::Key_Space);
        QVERIFY(work->GetTrack(0)->IsMute());
        QVERIFY(Checked(0, kMute));
        QTest::keyClick(mute, Qt::Key_Tab);
        QVERIFY(solo->hasFocus());
    }
};

QTEST_MAIN(TestTrackAccessibility)
#include "test_track_accessibility.moc"
