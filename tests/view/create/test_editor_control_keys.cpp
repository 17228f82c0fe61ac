// The editor window's controls with the keyboard alone, offscreen, over the
// real works centre, the settings in the test's folder, the fake rendering
// provider and the engine on the null device. One table walks the controls
// that take the focus: Tab reaches each (from the track view, with real Tab
// key events), and then Space on a toggle toggles it without starting
// playback, Return presses it too, and Return on a button or read-out that
// opens a menu opens it under the control, wherever the pointer is; on the
// master volume it opens its typing box; on a lane's "+" it adds the mark.
// Every key the shortcut list names reaches its binding in the window.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHash>
#include <QDebug>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/SingerCenter.h"
#include "models/support/FakeRenderingProvider.h"
#include "models/works/UserWorkCenter.h"
#include "view/common/FocusClearLineEdit.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/QuietOffscreen.h"
#include "view/create/CreateMainWindow.h"
#include "view/create/ShortcutKeyShowDialog.h"
#include "view/create/TopToolBar.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/singer/SingerListWidget.h"
#include "view/support/EditorWindows.h"
#include "view/support/FixtureWork.h"
#include "view/support/FocusFrame.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/OffscreenScreens.h"
#include "view/support/ViewPlace.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackWidget.h"
#include "view/track/VolumeSetWidget.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// What a key on a control does, as the table expects it.
enum class Effect {
    kToggles,     // the control's check flips; playback does not start
    kMenuUnder,   // a menu opens under the control
    kTypingBox,   // the control's typing box opens with the focus
    kAddsTempo,   // a tempo mark is added
    kAddsBeat,    // a time-signature mark is added
    kAddsTone,    // a key mark is added
};

// How far the menu may be from the control's lower left corner (the
// menu's own frame and margins).
constexpr int kMenuSlack = 8;
// Enough Tab presses to pass every control of the window.
constexpr int kMaxTabs = 300;

}  // namespace

Q_DECLARE_METATYPE(Effect)

class TestEditorControlKeys : public test::ViewTestCase {
    Q_OBJECT

public:
    // One screen large enough for the window and its menus.
    static void initMain() { test::UseOffscreenScreens({{QStringLiteral("monitor"), QRect(0, 0, 1920, 1080)}}); }

private:
    QTemporaryDir settings_dir_;
    test::FakeRenderingProvider* rendering_ = nullptr;
    std::unique_ptr<test::FixtureWork> fixture_;
    std::shared_ptr<Work> work_;
    QPointer<CreateMainWindow> window_;

    template <typename T>
    T* Named(const char* name) const {
        return window_->findChild<T*>(QLatin1String(name));
    }

    QWidget* Control(const QString& name) const {
        if (name == QLatin1String("master_volume")) {
            return window_->findChild<TopToolBar*>()->MasterFader();
        }
        if (name.startsWith(QLatin1String("head_"))) {
            auto* head = window_->findChild<SingerHeadItem*>();
            if (!head) {
                return nullptr;
            }
            return name == QLatin1String("head_volume") ? head->findChild<VolumeSetWidget*>()
                                                         : head->findChild<QWidget*>(name.mid(5));
        }
        if (name.startsWith(QLatin1String("lane_"))) {
            // The add button of the row of that lane (0 tempo, 1 signature,
            // 2 key), in the band's order.
            const QList<QPushButton*> adds = window_->findChildren<QPushButton*>(QStringLiteral("add_btn"));
            const int lane = name.mid(5).toInt();
            return lane < adds.size() ? adds.at(lane) : nullptr;
        }
        return window_->findChild<QWidget*>(name);
    }

    // Presses Tab until `control` has the focus; false when it never does.
    static bool TabTo(QWidget* control) {
        for (int press = 0; press < kMaxTabs && !control->hasFocus(); ++press) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus) {
                return false;
            }
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return control->hasFocus();
    }

    // A toggle's check, or that of a list's current entry.
    static bool Checked(QWidget* control) {
        if (auto* list = qobject_cast<QAbstractItemView*>(control)) {
            return list->currentIndex().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        auto* button = qobject_cast<QAbstractButton*>(control);
        return button && button->isChecked();
    }

    // The logged-in editor, shown active, with `work` open.
    bool ShowEditorWith(const std::shared_ptr<Work>& work) {
        if (!test::LogInForEditor(false)) {
            return false;
        }
        window_ = test::BuildEditorWindow();
        if (!test::ShowAtSize(window_, QSize(1600, 1000))) {
            return false;
        }
        window_->activateWindow();
        if (!QTest::qWaitForWindowActive(window_)) {
            return false;
        }
        fixture_ = std::make_unique<test::FixtureWork>();
        work_ = fixture_->Open(work);
        if (!work_) {
            qWarning().noquote() << "the work did not open:" << fixture_->Error();
        }
        return work_ != nullptr;
    }

protected:
    void tidyUp() override {
        AudioControl::GetInstance()->Pause();
        delete window_.data();
        work_.reset();
        fixture_.reset();
    }

    void tidyUpAtEnd() override { QVERIFY(test::StopEditorServices()); }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(settings_dir_.isValid());
        QVERIFY(test::StartEditorServices(settings_dir_.path(), {test::FakeRenderingProvider::Entry(&rendering_)}));
        QVERIFY(rendering_);
        // A catalogue of two singers, as a login fills it (pictures with no
        // MD5 name: nothing to download).
        SingerCenter::GetInstance()->LoadSingerByUserJsonData(QJsonArray{
            QJsonObject{{"id", "s-one"}, {"font", "one"}, {"name", "一号"}, {"gender", "Female"},
                        {"track_image_url", "https://pictures.invalid/one.png"}},
            QJsonObject{{"id", "s-two"}, {"font", "two"}, {"name", "二号"}, {"gender", "Male"},
                        {"track_image_url", "https://pictures.invalid/two.png"}},
        });
    }

    void keysOnTheControls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<Effect>("effect");
        const int space = Qt::Key_Space;
        const int enter = Qt::Key_Return;
        QTest::newRow("只看收藏, Space") << "all_collected_cb_" << space << Effect::kToggles;
        QTest::newRow("只看收藏, Return") << "all_collected_cb_" << enter << Effect::kToggles;
        QTest::newRow("singer list entry, Space") << "singer_list_widget_" << space << Effect::kToggles;
        QTest::newRow("singer dock switch, Space") << "singer_widget_switch_" << space << Effect::kToggles;
        QTest::newRow("loop, Space") << "loop_btn_" << space << Effect::kToggles;
        QTest::newRow("metronome, Space") << "metronome_btn" << space << Effect::kToggles;
        QTest::newRow("track mute, Space") << "head_mute_btn" << space << Effect::kToggles;
        QTest::newRow("lane band switch, Space") << "control_area_btn" << space << Effect::kToggles;
        QTest::newRow("新建轨道, Return") << "add_singer_" << enter << Effect::kMenuUnder;
        QTest::newRow("4/4, Return") << "beat_edit" << enter << Effect::kMenuUnder;
        QTest::newRow("C大调, Return") << "tone_edit" << enter << Effect::kMenuUnder;
        QTest::newRow("master volume, Return") << "master_volume" << enter << Effect::kTypingBox;
        QTest::newRow("track volume, Return") << "head_volume" << enter << Effect::kTypingBox;
        QTest::newRow("track pan, Return") << "head_pan_set" << enter << Effect::kTypingBox;
        QTest::newRow("tempo lane +, Return") << "lane_0" << enter << Effect::kAddsTempo;
        QTest::newRow("signature lane +, Return") << "lane_1" << enter << Effect::kAddsBeat;
        QTest::newRow("key lane +, Return") << "lane_2" << enter << Effect::kAddsTone;
    }

    void keysOnTheControls() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(Effect, effect);
        // The song-lane band open, every lane shown.
        ModelProvider* settings = ModelProvider::GetInstance();
        settings->SetValue("preferences", kControlAreaOpenKey, true);
        for (int lane = 0; lane < kLaneCount; ++lane) {
            settings->SetValue("preferences", LaneKey(static_cast<SongLane>(lane)), true);
        }
        auto blank = test::MakeBlankWork();
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        QVERIFY(ShowEditorWith(blank));
        // Edits wait for the rendering pass the opened work started.
        AudioControl* transport = AudioControl::GetInstance();
        QTRY_VERIFY_WITH_TIMEOUT(transport->IsPassFinished(), test::kViewWaitMs);
        // The pointer far from every control, in the piano roll.
        auto* piano = Named<QDockWidget>("dock_piano");
        QTest::mouseMove(piano, piano->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(Control(control), test::kViewWaitMs);
        QWidget* target = Control(control);
        QTRY_VERIFY_WITH_TIMEOUT(target->isVisible() && target->height() > 0, test::kViewWaitMs);

        // Tab from the track view reaches the control; it shows the focus.
        auto* tracks = qobject_cast<TrackArea*>(window_->centralWidget())->GetTrackWidget();
        tracks->setFocus(Qt::MouseFocusReason);
        QVERIFY(tracks->hasFocus());
        QVERIFY2(TabTo(target), qPrintable(QStringLiteral("Tab never reached %1; stopped at %2")
                                               .arg(control, QApplication::focusWidget()
                                                                 ? QApplication::focusWidget()->objectName()
                                                                 : QStringLiteral("nothing"))));
        QVERIFY(KeyboardFocusStyle::ShowsKeyboardFocus(target));
        // Seen: a frame round the whole control (a check box frames only
        // its indicator or label).
        if (!qobject_cast<QCheckBox*>(target) && !qobject_cast<QAbstractItemView*>(target)) {
            QVERIFY(test::ShowsFocusFrame(target));
        }

        // Marks are added at the play position: past the song's first marks
        // (set now: Tab passing through the seek fields commits them).
        constexpr double kSecondBar = 2.0;  // seconds, at 120 BPM in 4/4
        transport->Seek(kSecondBar);
        QTRY_VERIFY_WITH_TIMEOUT(transport->IsPassFinished(), test::kViewWaitMs);
        const bool checked = Checked(target);
        const int tempos = work_->GetTempoCount();
        const int beats = work_->GetBeatCount();
        const int tones = work_->GetToneCount();
        QRect menu_place;
        test::ModalAnswerer answer(
            [&menu_place](QWidget* menu) {
                menu_place = menu->geometry();
                menu->close();
            },
            test::kViewWaitMs, "QMenu");
        QTest::keyClick(target, Qt::Key(key));

        switch (effect) {
            case Effect::kToggles:
                QCOMPARE(Checked(target), !checked);
                break;
            case Effect::kMenuUnder: {
                QVERIFY(answer.WaitAnswered());
                const QPoint corner = target->mapToGlobal(QPoint(0, target->height()));
                QVERIFY2(qAbs(menu_place.top() - corner.y()) <= kMenuSlack &&
                             qAbs(menu_place.left() - corner.x()) <= kMenuSlack,
                         qPrintable(QStringLiteral("menu at %1,%2, control's corner at %3,%4, pointer at %5,%6")
                                        .arg(menu_place.left())
                                        .arg(menu_place.top())
                                        .arg(corner.x())
                                        .arg(corner.y())
                                        .arg(QCursor::pos().x())
                                        .arg(QCursor::pos().y())));
                break;
            }
            case Effect::kTypingBox: {
                auto* box = qobject_cast<FocusClearLineEdit*>(QApplication::focusWidget());
                QVERIFY(box);
                QVERIFY(target->isAncestorOf(box));
                // Typed and ended with Return: the focus is back on the
                // control, so Tab goes on from there.
                box->selectAll();
                QTest::keyClicks(box, QStringLiteral("-6"));
                QTest::keyClick(box, Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), test::kViewWaitMs);
                if (auto* fader = qobject_cast<VolumeSetWidget*>(target)) {
                    QCOMPARE(fader->CurrentValue(), -6.0f);
                }
                break;
            }
            case Effect::kAddsTempo:
                QTRY_COMPARE_WITH_TIMEOUT(work_->GetTempoCount(), tempos + 1, test::kViewWaitMs);
                break;
            case Effect::kAddsBeat:
                QTRY_COMPARE_WITH_TIMEOUT(work_->GetBeatCount(), beats + 1, test::kViewWaitMs);
                break;
            case Effect::kAddsTone:
                QTRY_COMPARE_WITH_TIMEOUT(work_->GetToneCount(), tones + 1, test::kViewWaitMs);
                break;
        }
        // Only Space on a plain button or in the window plays; no menu
        // opened but the one asked for.
        QVERIFY(!transport->is_play());
        QCOMPARE(answer.Answered(), effect == Effect::kMenuUnder);
    }

    // The shortcut list's keys hold in the editor, on any desktop: each key
    // a row names, pressed as a real key event (in the track view, or the
    // piano roll for its note keys), reaches exactly one binding, and the
    // one of that row: the menu entry of that name, or a shortcut of the
    // piano toolbar, the piano roll or the top bar. Only "退出工程/软件" has
    // no key; "另存为" has Ctrl+Shift+S where no desktop session names one.
    // What the bindings then do is each one's own test: here the key's
    // arrival is taken and recorded (every binding enabled for it).
    void everyListedKeyReachesItsBinding() {
        QVERIFY(ShowEditorWith(test::MakeBlankWork()));
        // Where each row's binding lives: a menu entry ("entry:" and its
        // text) or the class of the shortcut's owner.
        const QString toolbar = QStringLiteral("vynoa::PianoToolBar");
        const QString roll = QStringLiteral("vynoa::PianoWidget");
        const QHash<QString, QStringList> where{
            {"删除", {"entry:删除"}},       {"撤销", {"entry:撤销"}},       {"恢复", {"entry:恢复"}},
            {"复制", {"entry:复制"}},       {"粘贴", {"entry:粘贴"}},       {"克隆", {"entry:克隆"}},
            {"剪切", {"entry:剪切"}},       {"全选", {"entry:全选"}},       {"取消选择", {"entry:取消选择"}},
            {"分割", {"entry:分割", toolbar}},
            {"新建工程", {"entry:新建"}},   {"打开工程", {"entry:打开工程"}}, {"保存", {"entry:保存"}},
            {"另存为", {"entry:另存为"}},   {"偏好设置", {"entry:偏好设置"}},
            {"选中", {toolbar}},            {"画笔", {toolbar}},            {"橡皮", {toolbar}},
            {"锚点", {toolbar}},            {"颤音", {toolbar}},            {"吸附", {toolbar}},
            {"1/4 音符", {toolbar}},        {"1/8 音符", {toolbar}},        {"1/16 音符", {toolbar}},
            {"1/32 音符", {toolbar}},       {"1/64 音符", {toolbar}},       {"1/128 音符", {toolbar}},
            {"三连音", {toolbar}},          {"音高调节", {toolbar}},        {"音素调节", {toolbar}},
            {"参数调节", {toolbar}},        {"添加换气", {roll}},           {"升八度", {roll}},
            {"降八度", {roll}},             {"升半音", {roll}},             {"降半音", {roll}},
            {"左移一格", {roll}},           {"右移一格", {roll}},
            {"播放/暂停", {QStringLiteral("vynoa::TopToolBar")}},
        };
        // The bindings take the key's arrival and nothing runs.
        struct Arrivals : QObject {
            QList<QObject*> taken;
            bool ambiguous = false;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() != QEvent::Shortcut) {
                    return false;
                }
                taken << watched;
                ambiguous = ambiguous || static_cast<QShortcutEvent*>(event)->isAmbiguous();
                return true;
            }
        } arrivals;
        for (QAction* action : window_->findChildren<QAction*>()) {
            action->setEnabled(true);
            action->installEventFilter(&arrivals);
        }
        for (QShortcut* shortcut : window_->findChildren<QShortcut*>()) {
            shortcut->setEnabled(true);
            shortcut->installEventFilter(&arrivals);
        }
        const auto place = [](QObject* binding) {
            if (auto* action = qobject_cast<QAction*>(binding)) {
                return QStringLiteral("entry:") + action->text();
            }
            return binding->parent() ? QString::fromLatin1(binding->parent()->metaObject()->className()) : QString();
        };
        auto* tracks = qobject_cast<TrackArea*>(window_->centralWidget())->GetTrackWidget();
        auto* piano = window_->findChild<PianoWidget*>();
        QVERIFY(piano);

        QPointer<ShortcutKeyShowDialog> list = new ShortcutKeyShowDialog;
        QStringList keyless;
        int pressed = 0;
        for (const QWidget* row : list->findChildren<QWidget*>(QStringLiteral("vynoa__ItemShortCutKeyShow"))) {
            const QString name = row->findChild<QLabel*>(QStringLiteral("name_lb"))->text();
            const QString cap = row->findChild<QLabel*>(QStringLiteral("key_lb"))->text();
            if (cap == QStringLiteral("暂无")) {
                keyless << name;
                continue;
            }
            QVERIFY2(where.contains(name), qPrintable(name));
            QWidget* focus = where.value(name).contains(roll) ? static_cast<QWidget*>(piano) : tracks;
            for (const QString& text : cap.split(QStringLiteral(" / "))) {
                const QKeySequence key = text == QStringLiteral("back")  ? QKeySequence(Qt::Key_Backspace)
                                         : text == QStringLiteral("del") ? QKeySequence(Qt::Key_Delete)
                                                                        : QKeySequence::fromString(text);
                QVERIFY2(!key.isEmpty(), qPrintable(text));
                focus->setFocus(Qt::OtherFocusReason);
                QTRY_VERIFY_WITH_TIMEOUT(focus->hasFocus(), test::kViewWaitMs);
                arrivals.taken.clear();
                arrivals.ambiguous = false;
                QTest::keySequence(focus, key);
                const QString said = QStringLiteral("%1 (%2)").arg(name, text);
                QVERIFY2(!arrivals.ambiguous, qPrintable(said));
                QVERIFY2(arrivals.taken.size() == 1, qPrintable(QStringLiteral("%1 reached %2 bindings")
                                                                    .arg(said)
                                                                    .arg(arrivals.taken.size())));
                QVERIFY2(where.value(name).contains(place(arrivals.taken.first())),
                         qPrintable(QStringLiteral("%1 reached %2").arg(said, place(arrivals.taken.first()))));
                ++pressed;
            }
        }
        delete list;
        QCOMPARE(keyless, QStringList{QStringLiteral("退出工程/软件")});
        QVERIFY(pressed >= where.size());
    }

    // A toggle that a click focused leaves Space to the window: it plays.
    void spaceOnAClickedToggleStillPlays() {
        QVERIFY(ShowEditorWith(test::MakeBlankWork()));
        auto* loop = Named<QPushButton>("loop_btn_");
        QTest::mouseClick(loop, Qt::LeftButton);
        QVERIFY(loop->isChecked());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window_.data(), Qt::Key_Space);
        QVERIFY(AudioControl::GetInstance()->is_play());
        QVERIFY(loop->isChecked());
    }
};

QTEST_MAIN(TestEditorControlKeys)
#include "test_editor_control_keys.moc"
