// The recovery question before an open, with real clicks and keys on the
// question: which opens ask (a work of the list by id, a project file by
// path, a work open already does not), what each answer opens and declines,
// the question's naming of the work, and that one question is on screen at a
// time (a later open's question replaces an earlier one, whose road does not
// go on; the start's questions wait while an open asks).
#include <QtTest>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "models/works/UserWorkCenter.h"
#include "view/common/OpSelDialog.h"
#include "view/common/RecoveryQuestion.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

constexpr int kWork = 7;
const QString kFile = QStringLiteral("/songs/春日/a.vynp3");

RecoveryQuestion::Offer MakeOffer(const QString& backup, const QString& file, int minutes_ago) {
    RecoveryQuestion::Offer offer;
    offer.work_id = kWork;
    offer.backup = backup;
    offer.file = file;
    offer.edited = QDateTime::currentDateTime().addSecs(-60 * minutes_ago);
    return offer;
}

QString Describe(const RecoveryQuestion::Request& request) {
    return QStringLiteral("%1 %2 %3").arg(request.type).arg(request.work_id).arg(request.path);
}

// The question on screen (one at most).
OpSelDialog* Shown(QWidget* window) {
    OpSelDialog* shown = nullptr;
    for (OpSelDialog* dialog : window->findChildren<OpSelDialog*>()) {
        if (dialog->isVisible()) {
            if (shown) {
                return nullptr;
            }
            shown = dialog;
        }
    }
    return shown;
}

}  // namespace

class TestRecoveryQuestion : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    QStringList declined_;
    QList<RecoveryQuestion::Offer> offers_;

    // A question whose seams are this test's: the offers of work 7 (and of
    // its file), none open.
    RecoveryQuestion* Make() {
        auto* question = new RecoveryQuestion(window_.get());
        question->seams.offers = [this] { return offers_; };
        question->seams.offers_for = [this](int work_id, const QString& file) {
            QList<RecoveryQuestion::Offer> found;
            for (const auto& offer : std::as_const(offers_)) {
                if (!declined_.contains(offer.backup) && (offer.work_id == work_id || offer.file == file)) {
                    found << offer;
                }
            }
            return found;
        };
        question->seams.decline = [this](const QString& backup) { declined_ << backup; };
        question->seams.listed_id = [](const QString& file) { return file == kFile ? kWork : 0; };
        question->seams.is_open = [](int, const QString&) { return false; };
        return question;
    }

    void Answer(OpSelDialog* question, const QString& answer) {
        if (answer == QLatin1String("escape")) {
            QTest::keyClick(question, Qt::Key_Escape);
        } else if (answer == QLatin1String("close")) {
            QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("close_bt")), Qt::LeftButton);
        } else {
            QTest::mouseClick(question->findChild<QPushButton*>(answer == QLatin1String("confirm")
                                                                    ? QStringLiteral("confirm_bt")
                                                                    : QStringLiteral("cancel_bt")),
                              Qt::LeftButton);
        }
    }

protected:
    void tidyUp() override {
        window_.reset();
        declined_.clear();
        offers_.clear();
    }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(600, 400);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Two runs left edits of the work: the newer in a branch of its own.
        offers_ = {MakeOffer(QStringLiteral("/b/7-99.vynp3"), kFile, 5), MakeOffer(QStringLiteral("/b/7.vynp3"), kFile, 90)};
    }

    void beforeOpen_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("work_id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("answers");  // confirm, cancel, escape, close; one per question
        QTest::addColumn<QString>("opened");       // what the road opens then
        QTest::addColumn<QStringList>("declined");
        const int listed = UserWorkCenter::USER_WORK;
        const int file = UserWorkCenter::FILE_WORK;
        const int recover = UserWorkCenter::RECOVER_WORK;
        const QString as_is = QStringLiteral("%1 %2 %3");
        QTest::newRow("listed, 确定: the newer restored")
            << listed << kWork << kFile << QStringList{"confirm"} << QStringLiteral("%1 7 /b/7-99.vynp3").arg(recover)
            << QStringList{};
        QTest::newRow("listed, 取消, 确定: the older restored")
            << listed << kWork << kFile << QStringList{"cancel", "confirm"}
            << QStringLiteral("%1 7 /b/7.vynp3").arg(recover) << QStringList{"/b/7-99.vynp3"};
        QTest::newRow("listed, 取消 both: the file opens")
            << listed << kWork << kFile << QStringList{"cancel", "cancel"} << as_is.arg(listed).arg(kWork).arg(kFile)
            << QStringList{"/b/7-99.vynp3", "/b/7.vynp3"};
        QTest::newRow("listed, Escape: the file opens, both kept")
            << listed << kWork << kFile << QStringList{"escape"} << as_is.arg(listed).arg(kWork).arg(kFile)
            << QStringList{};
        QTest::newRow("listed, its close button: the file opens")
            << listed << kWork << kFile << QStringList{"close"} << as_is.arg(listed).arg(kWork).arg(kFile)
            << QStringList{};
        QTest::newRow("a file by path, 确定")
            << file << -1 << kFile << QStringList{"confirm"} << QStringLiteral("%1 7 /b/7-99.vynp3").arg(recover)
            << QStringList{};
        QTest::newRow("another file: nothing asked")
            << file << -1 << QStringLiteral("/songs/b.vynp3") << QStringList{}
            << as_is.arg(file).arg(-1).arg(QStringLiteral("/songs/b.vynp3")) << QStringList{};
        QTest::newRow("a new work: nothing asked")
            << int(UserWorkCenter::NEW_WORK) << -1 << QString() << QStringList{}
            << as_is.arg(int(UserWorkCenter::NEW_WORK)).arg(-1).arg(QString()) << QStringList{};
    }

    void beforeOpen() {
        QFETCH(int, type);
        QFETCH(int, work_id);
        QFETCH(QString, path);
        QFETCH(QStringList, answers);
        QFETCH(QString, opened);
        QFETCH(QStringList, declined);
        RecoveryQuestion* question = Make();
        QStringList opens;
        question->BeforeOpen(window_.get(), {type, work_id, path},
                             [&opens](const RecoveryQuestion::Request& open) { opens << Describe(open); });
        for (const QString& answer : std::as_const(answers)) {
            QVERIFY(opens.isEmpty());
            QPointer<OpSelDialog> shown = Shown(window_.get());
            QVERIFY(shown);
            QCOMPARE(shown->windowModality(), Qt::WindowModal);
            // The whole text is in sight: the question grows with it.
            QTRY_VERIFY(shown->isVisible());
            const QLabel* text = shown->findChild<QLabel*>(QStringLiteral("op_content"));
            QVERIFY(text->text().contains(QStringLiteral("编辑于：")));
            QVERIFY2(text->height() >= text->heightForWidth(text->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(text->width()))));
            const QWidget* buttons = shown->findChild<QWidget*>(QStringLiteral("op_bottom_widget"));
            const QRect text_box(text->mapTo(shown.data(), QPoint()), text->size());
            const QRect buttons_box(buttons->mapTo(shown.data(), QPoint()), buttons->size());
            QVERIFY2(!text_box.intersects(buttons_box) && shown->rect().contains(buttons_box),
                     qPrintable(QStringLiteral("text %1,%2 %3x%4, buttons at %5, dialog %6 high")
                                    .arg(text_box.x()).arg(text_box.y()).arg(text_box.width()).arg(text_box.height())
                                    .arg(buttons_box.y()).arg(shown->height())));
            Answer(shown, answer);
            QTRY_VERIFY(shown.isNull());
        }
        QTRY_COMPARE(opens, QStringList{opened});
        QVERIFY(!Shown(window_.get()));
        QCOMPARE(declined_, declined);
    }

    // The question names the work (its file's name and folder, or that it
    // was never saved) and when its edits were made.
    void namesTheWork() {
        const auto offer = MakeOffer(QStringLiteral("/b/7.vynp3"), kFile, 0);
        const QString text = RecoveryQuestion::Text(offer);
        QVERIFY(text.startsWith(QStringLiteral("检测到程序意外退出，是否打开并恢复上次编辑的工程文件？")));
        QVERIFY(text.contains(QStringLiteral("工程：a.vynp3")));
        QVERIFY(text.contains(QStringLiteral("位置：/songs/春日")));
        QVERIFY(text.contains(QStringLiteral("编辑于：") + offer.edited.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        QVERIFY(RecoveryQuestion::Text(MakeOffer(QStringLiteral("/b/9.vynp3"), QString(), 0))
                    .contains(QStringLiteral("工程：未命名工程")));
        // A deep folder is shortened in its middle, its ends kept.
        const QString deep = QStringLiteral("/") + QStringLiteral("长").repeated(200) + QStringLiteral("/end/a.vynp3");
        const QString shortened = RecoveryQuestion::Text(MakeOffer(QStringLiteral("/b/7.vynp3"), deep, 0));
        QVERIFY(shortened.contains(QStringLiteral("…")) && shortened.contains(QStringLiteral("/end\n")));
    }

    // A later open's question closes an earlier one: only the later road
    // goes on. The start's questions wait while an open asks.
    void oneQuestionAtATime() {
        RecoveryQuestion* first = Make();
        RecoveryQuestion* second = Make();
        QStringList opens;
        first->BeforeOpen(window_.get(), {UserWorkCenter::USER_WORK, kWork, kFile},
                          [&opens](const RecoveryQuestion::Request& open) { opens << QStringLiteral("first ") + Describe(open); });
        QPointer<OpSelDialog> earlier = Shown(window_.get());
        QVERIFY(earlier);
        bool restored_at_start = false;
        second->AtStart(window_.get(), [&](const RecoveryQuestion::Request&) { restored_at_start = true; });
        QCOMPARE(Shown(window_.get()), earlier.data());
        second->BeforeOpen(window_.get(), {UserWorkCenter::FILE_WORK, -1, kFile},
                           [&opens](const RecoveryQuestion::Request& open) { opens << QStringLiteral("second ") + Describe(open); });
        QTRY_VERIFY(earlier.isNull());
        QPointer<OpSelDialog> later = Shown(window_.get());
        QVERIFY(later);
        Answer(later, QStringLiteral("escape"));
        QTRY_COMPARE(opens, QStringList{QStringLiteral("second %1 -1 %2").arg(UserWorkCenter::FILE_WORK).arg(kFile)});
        QVERIFY(!restored_at_start);
        QVERIFY(declined_.isEmpty());
    }
};

QTEST_MAIN(TestRecoveryQuestion)
#include "test_recovery_question.moc"
