// The AI chat dock, offscreen, with the real network provider on its thread
// against fake_rest_server on 127.0.0.1 (its address given through
// app_setting_server_base_url) and an account logged in with the partners
// "F102" and "F200": a message and its echoed reply typed with real keys,
// the request the fake recorded, the failures scripted at the fake (also a
// reply later than the provider's shortened time-out), empty and blank
// input by Enter and by a press on the send icon, the avatars of own and
// reply rows, messages shown as plain text, long replies shown up to a bound
// without holding the window (the event loop's longest pause measured by a
// heartbeat timer), and a painted dock.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "FakeRestServer.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/account/UserAccount.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/records/ChatInfo.h"
#include "models/settings/LocalProvider.h"
#include "models/singer/SingerCenter.h"
#include "view/chat/ChatWidget.h"
#include "view/chat/ItemChatListWidget.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/AccessibleNames.h"
#include "view/support/FixtureWork.h"
#include "view/support/ToastReader.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

constexpr int kWaitMs = 30000;
const QString kChatPath = QStringLiteral("/chatter/chat");

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

QImage ImageOf(const QLabel* label) {
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool WritePicture(const QString& path, const QColor& color) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// Measures the longest pause of this thread's event loop: a timer due
// every few milliseconds notes the longest time between two of its runs.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
            ++beats_;
        });
        since_.start();
        timer_.start();
    }
    qint64 LongestMs() const { return longest_; }
    int Beats() const { return beats_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    int beats_ = 0;
};

}  // namespace

class TestChatWidget : public test::ViewTestCase {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    NetworkProvider* provider_ = nullptr;
    std::unique_ptr<ChatWidget> chat_;

    // The partners' picture addresses: nothing answers them, so only what a
    // test writes is ever in the avatar cache.
    static QString PictureUrl(const QString& id) {
        return QStringLiteral("https://pictures.invalid/chatters/%1.png").arg(id);
    }
    static QString PictureFile(const QString& id) { return UserAccount::AvatarFilePath(PictureUrl(id)); }

    // Logs in with the given partners (F102 first unless left out).
    bool LogIn(const QStringList& partners) {
        QJsonArray chatters;
        for (const QString& id : partners) {
            chatters.append(QJsonObject{
                {id, QJsonObject{{"name", id == "F102" ? QStringLiteral("小Vy") : id}, {"image", PictureUrl(id)}}}});
        }
        const QJsonObject data{{"access_token", "access"},
                               {"refresh_token", "refresh"},
                               {"phone_number", "13800138000"},
                               {"singers", QJsonArray()},
                               {"chatters", chatters}};
        return UserAccount::GetInstance()->ParseLoginData(QString::fromUtf8(QJsonDocument(data).toJson()));
    }

    // The dock as the editor builds it, in a shown, active window.
    void Build() {
        chat_ = std::make_unique<ChatWidget>();
        chat_->InitView();
        chat_->InitConnect();
        QVERIFY(test::ShowAtSize(chat_.get(), QSize(400, 600)));
        chat_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(chat_.get()));
    }

    void Type(const QString& text) {
        chat_->InputEdit()->setFocus();
        test::TypeText(chat_->InputEdit(), text);
    }
    int Rows() const { return chat_->ListWidget()->count(); }
    ItemChatListWidget* Row(int index) const { return chat_->RowAt(index); }
    int ReplyRows() const {
        int replies = 0;
        for (int i = 0; i < Rows(); ++i) {
            replies += Row(i)->GetChatInfo()->IsSelf() ? 0 : 1;
        }
        return replies;
    }
    // Sends `text` with Enter and waits until the input is enabled again.
    bool SendAndWait(const QString& text) {
        Type(text + QLatin1Char('\n'));
        return QTest::qWaitFor([this] { return chat_->InputEdit()->isEnabled(); }, kWaitMs);
    }

protected:
    void tidyUp() override {
        chat_.reset();
    }

    void tidyUpAtEnd() override {
        QVERIFY(test::ReleaseProviders(*Hub()));
        server_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        server_ = std::make_unique<FakeRestServer>();
        QVERIFY(server_->Start());
        LocalProvider(dir_.path())
            .SetValue("app_setting", SETTING_SERVER_BASE_URL.toUtf8().constData(), server_->BaseUrl());
        SingerCenter::GetInstance();  // the catalogue lives on this thread
        Hub()->Init({test::SettingsIn(dir_.path()), {ModelProvider::PROVIDER_NETWORK, true, [this] {
                                                         provider_ = new NetworkProvider();
                                                         return provider_;
                                                     }}});
        QVERIFY(provider_);
    }

    void init() {
        QVERIFY(server_->Reset());
        for (const char* id : {"F102", "F200"}) {
            QFile::remove(PictureFile(QString::fromLatin1(id)));
        }
        provider_->SetChatReplyTimeoutMs(NetworkProvider::kChatReplyTimeoutMs);
        QVERIFY(LogIn({QStringLiteral("F102"), QStringLiteral("F200")}));
    }

    // ---- Messages ----

    void messageAndReply() {
        Build();
        QCOMPARE(chat_->objectName(), QStringLiteral("vynoa__ChatWidget"));
        QCOMPARE(chat_->TitleLabel()->text(), QStringLiteral("小Vy"));
        QCOMPARE(chat_->InputEdit()->placeholderText(), QStringLiteral("发送消息给AI"));
        QVERIFY(chat_->InputEdit()->isEnabled());

        Type(QStringLiteral("你好\n"));
        // The own row at once; the input cleared and waiting.
        QCOMPARE(Rows(), 1);
        const auto own = Row(0)->GetChatInfo();
        QVERIFY(own->IsSelf());
        QVERIFY(own->GetChatterId().isEmpty());
        QCOMPARE(Row(0)->ContentLabel()->text(), QStringLiteral("你好"));
        QCOMPARE(Row(0)->Background()->styleSheet(), QStringLiteral("background-color:#801C1F22;"));
        const QString account_picture = UserAccount::GetInstance()->GetUserAvatarPath();
        QCOMPARE(own->GetAvatarPath(), account_picture);
        QVERIFY(!Row(0)->AvatarLabel()->pixmap().isNull());
        QVERIFY(chat_->InputEdit()->text().isEmpty());
        QVERIFY(!chat_->InputEdit()->isEnabled());
        QCOMPARE(chat_->ListWidget()->currentRow(), 0);

        // The fake's echo.
        QTRY_COMPARE_WITH_TIMEOUT(Rows(), 2, kWaitMs);
        const auto reply = Row(1)->GetChatInfo();
        QVERIFY(!reply->IsSelf());
        QCOMPARE(reply->GetChatterId(), QStringLiteral("F102"));
        QCOMPARE(Row(1)->ContentLabel()->text(), QStringLiteral("你好"));
        QVERIFY(Row(1)->Background()->styleSheet().isEmpty());
        QVERIFY(chat_->InputEdit()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(chat_->InputEdit()->hasFocus(), kWaitMs);
        QCOMPARE(chat_->ListWidget()->currentRow(), 1);
        QVERIFY(test::ShownToast().isEmpty());
        // A screen reader reads the rows as they show (the row widgets are
        // not on the accessibility tree; their list items carry the text).
        QCOMPARE(test::AccessibleRowNames(chat_->ListWidget()), (QStringList{"你好", "你好"}));

        const QJsonArray sent = server_->Requests(kChatPath);
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.at(0).toObject();
        QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(request.value("headers").toObject().value("subpartnerid").toString(), QStringLiteral("Chat"));
        QCOMPARE(QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object(),
                 (QJsonObject{{"chatter", "F102"}, {"text", "你好"}}));
    }

    // A blank-padded message goes out trimmed.
    void messageIsTrimmed() {
        Build();
        QVERIFY(SendAndWait(QStringLiteral("  唱歌 ")));
        QCOMPARE(Rows(), 2);
        QCOMPARE(Row(0)->ContentLabel()->text(), QStringLiteral("唱歌"));
        const QJsonObject request = server_->Requests(kChatPath).at(0).toObject();
        QCOMPARE(QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object().value("text").toString(),
                 QStringLiteral("唱歌"));
    }

    // ---- Failures ----

    void failures_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::addColumn<QString>("toast");  // empty: the provider's own failure text
        QTest::addColumn<bool>("timeout");
        QTest::newRow("status 500") << QJsonObject{{"status", 500}} << "" << false;
        QTest::newRow("no message") << QJsonObject{{"body", R"({"msg": "x"})"}} << "解析对话失败，请稍后重试~" << false;
        QTest::newRow("later than the time-out") << QJsonObject{{"delay_ms", 3000}} << "回复超时，请稍后重试~" << true;
    }
    void failures() {
        QFETCH(QJsonObject, script);
        QFETCH(QString, toast);
        QFETCH(bool, timeout);
        script.insert("path", kChatPath);
        script.insert("times", 1);
        QVERIFY(server_->Script(script));
        if (timeout) {
            provider_->SetChatReplyTimeoutMs(1000);
        }
        QSignalSpy failed(Hub(), &ModelProvider::SnRepChatGetReplyFailByNet);
        Build();
        QElapsedTimer since_send;
        since_send.start();
        QVERIFY(SendAndWait(QStringLiteral("在吗")));
        QCOMPARE(failed.count(), 1);
        const QString text = failed.first().at(0).toString();
        if (toast.isEmpty()) {
            QVERIFY(!text.isEmpty());
            QVERIFY(!text.contains(QStringLiteral("解析")));
        } else {
            QCOMPARE(text, toast);
        }
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), text, kWaitMs);
        QCOMPARE(Rows(), 1);
        QCOMPARE(ReplyRows(), 0);
        QVERIFY(chat_->InputEdit()->isEnabled());
        // The toast's window may be the active one now: the input is the
        // dock's focus widget, which has the focus once the dock is active.
        QCOMPARE(chat_->focusWidget(), chat_->InputEdit());
        provider_->SetChatReplyTimeoutMs(NetworkProvider::kChatReplyTimeoutMs);

        // The late answer's time passes: it never arrives as a reply.
        if (timeout) {
            QTest::qWait(std::max<qint64>(0, 3500 - since_send.elapsed()));
        }
        test::ClearToasts();
        QVERIFY(SendAndWait(QStringLiteral("再试一次")));
        QCOMPARE(ReplyRows(), 1);
        QCOMPARE(Row(Rows() - 1)->ContentLabel()->text(), QStringLiteral("再试一次"));
        QTest::qWait(300);
        QCOMPARE(ReplyRows(), 1);
        QCOMPARE(failed.count(), 1);
    }

    // ---- Empty input ----

    void emptyInputSendsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("by_icon");
        QTest::newRow("empty, Enter") << "" << false;
        QTest::newRow("blank, Enter") << "   " << false;
        QTest::newRow("empty, icon") << "" << true;
        QTest::newRow("blank, icon") << " \t " << true;
    }
    void emptyInputSendsNothing() {
        QFETCH(QString, text);
        QFETCH(bool, by_icon);
        Build();
        chat_->InputEdit()->setText(text);
        if (by_icon) {
            QTest::mouseClick(chat_->SendIcon(), Qt::LeftButton, {}, chat_->SendIcon()->rect().center());
        } else {
            chat_->InputEdit()->setFocus();
            QTest::keyClick(chat_->InputEdit(), Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), QStringLiteral("发送内容不能为空哦"), kWaitMs);
        QCOMPARE(Rows(), 0);
        QVERIFY(chat_->InputEdit()->isEnabled());
        QTest::qWait(200);
        QVERIFY(server_->Requests(kChatPath).isEmpty());
    }

    // While a reply is awaited the input is empty: the icon gives the toast.
    void iconWhileAwaitingAReply() {
        QVERIFY(server_->Script({{"path", kChatPath}, {"delay_ms", 1500}, {"times", 1}}));
        Build();
        Type(QStringLiteral("慢一点\n"));
        QVERIFY(!chat_->InputEdit()->isEnabled());
        QTest::mouseClick(chat_->SendIcon(), Qt::LeftButton, {}, chat_->SendIcon()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), QStringLiteral("发送内容不能为空哦"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(Rows(), 2, kWaitMs);
        QCOMPARE(server_->Requests(kChatPath).size(), 1);
    }

    // ---- Avatars ----

    void avatars_data() {
        QTest::addColumn<QStringList>("partners");
        QTest::addColumn<bool>("cached");
        QTest::newRow("cached picture") << QStringList{"F102", "F200"} << true;
        QTest::newRow("no picture yet") << QStringList{"F102", "F200"} << false;
        QTest::newRow("no partner F102") << QStringList{"F200"} << true;
    }
    void avatars() {
        QFETCH(QStringList, partners);
        QFETCH(bool, cached);
        QVERIFY(LogIn(partners));
        if (cached) {
            QVERIFY(WritePicture(PictureFile("F102"), QColor(200, 0, 0)));
        }
        const bool shows = cached && partners.contains("F102");
        Build();
        QVERIFY(SendAndWait(QStringLiteral("一")));
        QCOMPARE(Rows(), 2);
        QCOMPARE(Row(1)->AvatarLabel()->pixmap().isNull(), !shows);
        const QImage own = ImageOf(Row(0)->AvatarLabel());
        QVERIFY(!own.isNull());

        // The picture arrives (or another partner's does).
        QVERIFY(WritePicture(PictureFile("F102"), QColor(0, 0, 200)));
        QVERIFY(WritePicture(PictureFile("F200"), QColor(0, 200, 0)));
        emit SingerCenter::GetInstance()->SnPreparedChatterAvatarSuccess(QStringLiteral("F200"));
        QCOMPARE(Row(1)->AvatarLabel()->pixmap().isNull(), !shows);
        emit SingerCenter::GetInstance()->SnPreparedChatterAvatarSuccess(QStringLiteral("F102"));
        const QImage reply = ImageOf(Row(1)->AvatarLabel());
        if (partners.contains("F102")) {
            QVERIFY(!reply.isNull());
            QCOMPARE(QColor(reply.pixel(reply.width() / 2, reply.height() / 2)), QColor(0, 0, 200));
        } else {
            QVERIFY(reply.isNull());
        }
        QCOMPARE(ImageOf(Row(0)->AvatarLabel()), own);
    }

    // ---- Plain text ----

    void markupShowsLiterally_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("unclosed") << "a<b";
        QTest::newRow("entity") << "&amp;";
    }
    void markupShowsLiterally() {
        QFETCH(QString, text);
        Build();
        QVERIFY(SendAndWait(text));
        QCOMPARE(Rows(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(Row(i)->ContentLabel()->textFormat(), Qt::PlainText);
            QCOMPARE(Row(i)->ContentLabel()->text(), text);
        }
    }

    // ---- Long replies ----

    // What a row shows of a message: within the bounds all of it; past
    // one, the beginning up to it, cut where a character ends, and "……".
    void shownContent_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const int length = ItemChatListWidget::kMaxShownLength;
        const int lines = ItemChatListWidget::kMaxShownLines;
        const QString han(length, QChar(0x6B4C));  // 歌
        const QString mark = QStringLiteral("……");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("at the length") << han << han;
        QTest::newRow("one past the length") << han + QStringLiteral("唱") << han + mark;
        QTest::newRow("at the lines") << QStringLiteral("行\n").repeated(lines - 1) + QStringLiteral("行")
                                      << QStringLiteral("行\n").repeated(lines - 1) + QStringLiteral("行");
        QTest::newRow("one line more") << QStringLiteral("行\n").repeated(lines) + QStringLiteral("行")
                                       << QStringLiteral("行\n").repeated(lines - 1) + QStringLiteral("行") + mark;
        // A character of two code units across the bound is not split.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("surrogate pair at the bound") << han.left(length - 1) + clef << han.left(length - 1) + mark;
        // Nor is a letter with its marks.
        const QString accented = QStringLiteral("e\u0301\u0302");
        QTest::newRow("marks across the bound")
            << han.left(length - 2) + accented << han.left(length - 2) + mark;
        // A letter with its marks is one character, bounded on its own:
        // past the bound, its beginning is kept.
        const int letter = ItemChatListWidget::kMaxCharacterLength;
        const QString marks(length + 10, QChar(0x0301));
        QTest::newRow("letter at the character bound")
            << QStringLiteral("a") + marks.left(letter - 1) + QStringLiteral("b")
            << QStringLiteral("a") + marks.left(letter - 1) + QStringLiteral("b");
        QTest::newRow("letter one past it")
            << QStringLiteral("a") + marks.left(letter) + QStringLiteral("b")
            << QStringLiteral("a") + marks.left(letter - 1) + mark;
        QTest::newRow("one letter, many marks")
            << QStringLiteral("a") + marks << QStringLiteral("a") + marks.left(letter - 1) + mark;
        QTest::newRow("over-long letter after text")
            << QStringLiteral("你好a") + marks << QStringLiteral("你好a") + marks.left(letter - 1) + mark;
        // Not split between the two code units of a mark beyond the BMP.
        const QString wide = QString::fromUcs4(U"\U0001D167").repeated(letter);
        QTest::newRow("over-long letter of wide marks")
            << QStringLiteral("a") + wide << QStringLiteral("a") + wide.left(letter - 2) + mark;
    }
    void shownContent() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ItemChatListWidget::ShownContent(message), shown);
    }

    // Replies of under 1 MiB that once held the window for seconds to
    // minutes (their whole text laid out in the row): the row shows the
    // reply's beginning and "……", keeps the whole reply in its message, and
    // the window goes on (the input takes the next message). The longest
    // pause of the event loop is printed, not asserted: its length is the
    // machine's, a build with sanitizers on a loaded machine is slower many
    // times over.
    void longReplyKeepsTheWindowLive_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        const int length = ItemChatListWidget::kMaxShownLength;
        const int lines = ItemChatListWidget::kMaxShownLines;
        QString chinese(340000, Qt::Uninitialized);
        for (qsizetype i = 0; i < chinese.size(); ++i) {
            chinese[i] = QChar(static_cast<char16_t>(0x4E00 + (i * 7919) % 20000));
        }
        QTest::newRow("340,000 Chinese characters") << chinese << chinese.left(length) + QStringLiteral("……");
        const QString breaks = QStringLiteral("歌") + QString(500000, QLatin1Char('\n')) + QStringLiteral("尾");
        QTest::newRow("500,000 lines") << breaks << breaks.left(lines) + QStringLiteral("……");
        const QString marks = QStringLiteral("a") + QString(300000, QChar(0x0301));
        QTest::newRow("one letter, 300,000 marks")
            << marks << marks.left(ItemChatListWidget::kMaxCharacterLength) + QStringLiteral("……");
    }
    void longReplyKeepsTheWindowLive() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        const QByteArray body = QJsonDocument(QJsonObject{{"message", reply}}).toJson(QJsonDocument::Compact);
        QVERIFY(body.size() < 1024 * 1024);
        QVERIFY(server_->Script({{"path", kChatPath}, {"body", QString::fromUtf8(body)}, {"times", 1}}));
        Build();
        Heartbeat heartbeat;
        Type(QStringLiteral("讲个长故事\n"));
        QTRY_COMPARE_WITH_TIMEOUT(Rows(), 2, kWaitMs);
        // A few more beats: the row's paint has come and gone.
        const int beats = heartbeat.Beats();
        QTRY_VERIFY_WITH_TIMEOUT(heartbeat.Beats() >= beats + 5, kWaitMs);
        qInfo("longest pause of the event loop: %lld ms", heartbeat.LongestMs());
        QCOMPARE(Row(1)->GetChatInfo()->GetMessage(), reply);
        QCOMPARE(Row(1)->ContentLabel()->text(), shown);
        QVERIFY(chat_->InputEdit()->isEnabled());
    }

    // ---- Look ----

    void paintsSomething() {
        Build();
        QVERIFY(SendAndWait(QStringLiteral("画一下")));
        QVERIFY(SendAndWait(QStringLiteral("再画一下")));
        // The rows, the title bar and the input on the #282C30 list.
        const int painted = test::PaintedPixels(chat_.get(), QColor(0x28, 0x2C, 0x30));
        QVERIFY2(painted > 1000, qPrintable(QString::number(painted)));
    }
};

QTEST_MAIN(TestChatWidget)
#include "test_chat_widget.moc"
