// The server choice dialog with the real providers: the list comes from
// fake_rest_server, the chosen server's services are a second fake
// synthesis server on 127.0.0.1, and the next singing pass of the real
// rendering provider goes there instead of to the one it started with.
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakeRestServer.h"
#include "FakeSynthesisServer.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/NetworkTestSupport.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/support/RenderingStandIns.h"
#include "models/support/RenderingWorks.h"
#include "view/common/QuietOffscreen.h"
#include "view/developer/InternalServerSelDialog.h"
#include "view/developer/ItemInternalServer.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;
using vynoa::test::FakeSynthesisServer;

namespace {

// Chooses a synthesis server in the dialog, then asks for a singing pass and checks which of two
// fake servers received the calls. The rendering provider starts with the address of the first
// server from the environment; the REST server offers the second one to the dialog. Confirming the
// dialog travels through the provider hub to the rendering provider, and the pass is then
// requested through the same hub. The order matters: servers and environment first, then the
// providers, then the dialog, and the pass only after the dialog is gone.
ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// Counts the rendering replies of each type, on the UI thread.
class ReplyCounter : public QObject {
    Q_OBJECT
public:
    int Count(int type) const { return types_.count(type); }
public slots:
    // The receiver belongs to the test's thread. A reply emitted from another thread is queued and
    // appended here once the event loop runs, so types_ needs no lock.
    void SlReply(vynoa::WorkRenderingResponseEvent event) { types_.append(event.GetType()); }

private:
    QList<int> types_;
};

}  // namespace

class TestInternalServerRendering : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUpAtEnd() override {
        QVERIFY(test::ReleaseProviders(*Hub(), 30000));
        // The variable belongs to the whole process and is taken back with the test.
        qunsetenv("VYNOA_SYNTHESIS_ENDPOINT");
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(test::LoadPhoneTables());
        QVERIFY(dir_.isValid());
        // Both servers have to be started before their Endpoint() is used, here for the
        // environment and later for the scripted list.
        QVERIFY2(started_with_.Start(), qPrintable(started_with_.Error()));
        QVERIFY2(chosen_.Start(), qPrintable(chosen_.Error()));
        // Set before Init(), so the address is in place whenever the rendering provider is built.
        qputenv("VYNOA_SYNTHESIS_ENDPOINT", started_with_.Endpoint().toUtf8());
        rest_ = std::make_unique<FakeRestServer>();
        QVERIFY(rest_->Start());
        standins_.SetWork(test::MakeSingingWork());
        // The lambda captures this and takes its services from standins_, so the work is set first
        // and this object has to outlive the providers.
        Hub()->Init({test::SettingsIn(dir_.path()),
                     {ModelProvider::PROVIDER_WORK_RENDERING, true,
                      [this] { return new WorkRenderingProvider(standins_.Services()); }},
                     test::NetworkProviderAt(dir_.path(), rest_->BaseUrl())});
        connect(Hub(), &ModelProvider::SnRepRenderingByWorkRendering, &replies_, &ReplyCounter::SlReply);
    }

    // The confirmed server's addresses take the next pass.
    void confirmedServerTakesTheNextPass() {
        // One address serves meta0, meta1 and wave, so every call of the pass can be counted on
        // chosen_.
        const QJsonObject service{{"endpoint", chosen_.Endpoint()}};
        const QJsonObject server{{"description", "本机"}, {"source", "local"}, {"meta0", service},
                                 {"meta1", service},       {"wave", service},    {"singers", QJsonArray()}};
        // Scripted before the dialog opens, because opening it sends the request for the list.
        QVERIFY(rest_->Script({{"path", "/admin/user/singer"},
                               {"body", QString::fromUtf8(QJsonDocument(QJsonObject{{"servers", QJsonArray{server}}})
                                                              .toJson(QJsonDocument::Compact))}}));
        // Not deleted by the test: the dialog deletes itself after closing, and the QPointer shows
        // when that has happened.
        QPointer<InternalServerSelDialog> dialog = new InternalServerSelDialog;
        dialog->open();
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("list_view"));
        // The list comes over the network, so the row appears only after the event loop has run
        // for a while.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, test::kViewWaitMs);
        auto* box = list->itemWidget(list->item(0))->findChild<QCheckBox*>(QStringLiteral("item_cb_"));
        // Aimed near the left edge at half height, where the box is drawn; the middle of a wide
        // check box can lie beyond its clickable part.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("post_bt")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), test::kViewWaitMs);

        WorkRenderingRequestEvent pass(WorkRenderingRequestEvent::kSinging);
        pass.AddParam(QStringLiteral("play_pos"), 0.0);
        // Emitted as a signal on the hub, the route by which a request reaches the provider. The
        // result comes back through replies_.
        emit Hub()->SnReqRenderingByWorkRendering(pass);
        // The call counts below are final only when the pass has reported its end.
        QTRY_COMPARE_WITH_TIMEOUT(replies_.Count(WorkRenderingResponseEvent::kAllSingingDone), 1, test::kViewWaitMs);
        // Only "at least one" is asked, as the number of calls depends on how the work is split
        // up.
        QVERIFY(chosen_.Calls(QStringLiteral("FetchBaseMetadataInput")) > 0);
        QVERIFY(chosen_.Calls(QStringLiteral("FetchAdditionMetadata")) > 0);
        QVERIFY(chosen_.Calls(QStringLiteral("FetchWave")) > 0);
        // Zero calls here prove that the pass moved over completely, instead of going to both
        // servers.
        QCOMPARE(started_with_.Calls(QStringLiteral("FetchBaseMetadataInput")), 0);
        QCOMPARE(started_with_.Calls(QStringLiteral("FetchWave")), 0);
    }

private:
    QTemporaryDir dir_;
    // Named in the environment at the start; it must stay without calls.
    FakeSynthesisServer started_with_;
    FakeSynthesisServer chosen_;
    std::unique_ptr<FakeRestServer> rest_;
    test::RenderingStandIns standins_;
    ReplyCounter replies_;
};

QTEST_MAIN(TestInternalServerRendering)
#include "test_internal_server_rendering.moc"
