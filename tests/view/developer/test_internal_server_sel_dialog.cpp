// The synthesis server choice dialog end to end: the real network provider
// fetches the server list from fake_rest_server on 127.0.0.1, the rendering
// provider is the recording stand-in, the singers land in the process's
// catalogue. Clicks are real mouse events on the rows' check boxes and on
// the buttons.
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "FakeRestServer.h"
#include "common/Constants.h"
#include "models/ModelsTestSupport.h"
#include "models/NetworkTestSupport.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/support/FakeRenderingProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/developer/InternalServerSelDialog.h"
#include "view/developer/ItemInternalServer.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;
using vynoa::test::FakeRenderingProvider;

namespace {

// Drives the server choice dialog from the network reply to its effects: rows in the list, one
// endpoint request to the rendering provider, and new singers in the catalogue. A scripted REST
// server supplies the list, and the Rig opens a dialog, clicks in it and records how it finished.
// Providers, server and catalogue are shared by all tests. init() therefore resets the script and
// the recorded requests, while the catalogue keeps growing and is compared from its size before
// the test. The list arrives asynchronously, so each test waits for its rows before touching them.
const QString kServersPath = QStringLiteral("/admin/user/singer");

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// Only the address differs between services; the other fields are fixed filler in the shape of a
// server entry.
QJsonObject Service(const QString& endpoint) {
    return {{"endpoint", endpoint}, {"types", QJsonArray{"grpc"}}, {"version", "1"}, {"description", "d"},
            {"owners", QJsonArray{"lab"}}};
}

// Server A: all three services, two singers with full model ids. Server B:
// no meta1, an empty source, one singer without conf.
QJsonObject ServerA() {
    // Both singers of the server share this block, so their model ids are expected to be equal and
    // only name, id and collected state tell them apart.
    const QJsonObject conf{{"meta0", QJsonObject{{"phone", "a-phone"}, {"pitch", "a-pitch"}}},
                           {"meta1", QJsonObject{{"power", "a-power"}, {"breath", "b"}, {"falsetto", "f"},
                                                 {"energy", "a-energy"}}},
                           {"wave", "a-wave"}};
    return {{"description", "实验室"},
            {"source", "lab"},
            {"meta0", Service("10.0.0.1:5020")},
            {"meta1", Service("10.0.0.2:5020")},
            {"wave", Service("10.0.0.3:5020")},
            {"singers", QJsonArray{QJsonObject{{"name", "甲"}, {"description", ""}, {"example", ""}, {"conf", conf}},
                                   QJsonObject{{"name", "乙"}, {"description", ""}, {"example", ""}, {"conf", conf}}}}};
}

QJsonObject ServerB() {
    // The gaps are the point: the missing meta1 hides a label and drops a parameter, the empty
    // source shortens the singer's id to "_0", and the singer without conf gets empty model ids.
    return {{"description", "测试"},
            {"source", ""},
            {"meta0", Service("10.0.1.1:5020")},
            {"wave", Service("10.0.1.3:5020")},
            {"singers", QJsonArray{QJsonObject{{"name", "丙"}, {"description", ""}, {"example", ""}}}}};
}

QString ServersBody(const QJsonArray& servers) {
    // The list is expected under the key "servers"; failureThenCancel() sends an object without
    // it.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"servers", servers}}).toJson(QJsonDocument::Compact));
}

// The dialog as a developer sees it: built, shown, its rows once listed.
class Rig {
public:
    Rig() {
        dialog_ = new InternalServerSelDialog;
        // Attached before open(), so no finish can be missed.
        finished_ = std::make_unique<QSignalSpy>(dialog_.data(), &QDialog::finished);
        dialog_->open();
    }
    // Covers a test that ends early with the dialog still open. If the dialog has already deleted
    // itself the pointer is null and nothing happens.
    ~Rig() { delete dialog_.data(); }

    InternalServerSelDialog* Dialog() const { return dialog_.data(); }
    // Once this is true only Results() may still be used; List(), Row(), Box() and the clicks go
    // through the dialog.
    bool Gone() const { return dialog_.isNull(); }
    QListWidget* List() const { return dialog_->findChild<QListWidget*>(QStringLiteral("list_view")); }
    ItemInternalServer* Row(int i) const {
        // The visible row is a widget laid over the list item, so it is reached through the item.
        // The index must be below List()->count().
        return qobject_cast<ItemInternalServer*>(List()->itemWidget(List()->item(i)));
    }
    QCheckBox* Box(int i) const { return Row(i)->findChild<QCheckBox*>(QStringLiteral("item_cb_")); }
    void Click(const char* button) const {
        QTest::mouseClick(dialog_->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    void Check(int i) const {
        // Brings the row into the viewport first, as a row further down could lie outside it.
        List()->scrollToItem(List()->item(i));
        // Hits the box near the left edge at half height, where it is drawn, rather than the
        // middle of the row's width.
        QTest::mouseClick(Box(i), Qt::LeftButton, Qt::NoModifier, QPoint(8, Box(i)->height() / 2));
    }
    // One entry per row, top to bottom: {false, true} means that only the second row is checked.
    QList<bool> Checked() const {
        QList<bool> checked;
        for (int i = 0; i < List()->count(); ++i) {
            checked << Box(i)->isChecked();
        }
        return checked;
    }
    // The result code of every finish so far; an empty list means that the dialog has not been
    // closed. The spy keeps its records after the dialog is deleted.
    QList<int> Results() const {
        QList<int> results;
        for (const QList<QVariant>& call : *finished_) {
            results << call.at(0).toInt();
        }
        return results;
    }

private:
    // The dialog deletes itself after closing, hence a QPointer instead of an owning one.
    QPointer<InternalServerSelDialog> dialog_;
    std::unique_ptr<QSignalSpy> finished_;
};

}  // namespace

class TestInternalServerSelDialog : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUpAtEnd() override {
        // The providers go first, so that the network provider never runs without its server.
        QVERIFY(test::ReleaseProviders(*Hub()));
        server_.reset();
    }

private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        server_ = std::make_unique<FakeRestServer>();
        QVERIFY(server_->Start());
        Hub()->Init({test::SettingsIn(dir_.path()), FakeRenderingProvider::Entry(&rendering_),
                     test::NetworkProviderAt(dir_.path(), server_->BaseUrl())});
        QVERIFY(rendering_);
    }

    void init() {
        // Starts every test with an empty request log, on which the count of exactly one request
        // in listedServers() relies.
        QVERIFY(server_->Reset());
        QVERIFY(server_->Script({{"path", kServersPath}, {"body", ServersBody({ServerA(), ServerB()})}}));
        // Drained before clearing: a request still under way from the test before would otherwise
        // arrive after Clear() and be counted here.
        rendering_->Drain();
        rendering_->Clear();
        // "lab_1" is the id that the second singer of server A will get, so that one alone has to
        // appear as collected in confirm().
        Hub()->SetValue("singer", "singer_collect", QStringList{"lab_1"});
    }

    // Opening asks the server once; the rows show each server's
    // description and addresses, a missing service's label hidden.
    void listedServers() {
        Rig rig;
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 2, test::kViewWaitMs);
        // Counted after the rows have arrived, so the request is certainly in the log.
        QCOMPARE(server_->Requests(kServersPath).size(), 1);
        QCOMPARE(server_->Requests(kServersPath).first().toObject().value("method").toString(), QStringLiteral("GET"));
        // Finds a row's label by its object name. A wrong name gives null, which the callers don't
        // check.
        const auto label = [&rig](int row, const char* name) {
            return rig.Row(row)->findChild<QLabel*>(QString::fromLatin1(name));
        };
        QCOMPARE(label(0, "description_label_")->text(), QStringLiteral("实验室"));
        QCOMPARE(label(0, "meta0_label_")->text(), QStringLiteral("Meta0：10.0.0.1:5020"));
        QCOMPARE(label(0, "meta1_label_")->text(), QStringLiteral("Meta1：10.0.0.2:5020"));
        QCOMPARE(label(0, "wave_label_")->text(), QStringLiteral("Wave：10.0.0.3:5020"));
        QCOMPARE(label(1, "description_label_")->text(), QStringLiteral("测试"));
        QCOMPARE(label(1, "meta0_label_")->text(), QStringLiteral("Meta0：10.0.1.1:5020"));
        // isVisible() is true only if all parents are shown too, so this also needs the open
        // dialog. It makes the hidden label of row 1 a real difference between the rows.
        QVERIFY(label(0, "meta1_label_")->isVisible());
        QVERIFY(!label(1, "meta1_label_")->isVisible());
        QCOMPARE(label(1, "wave_label_")->text(), QStringLiteral("Wave：10.0.1.3:5020"));
        QCOMPARE(rig.Checked(), (QList<bool>{false, false}));
        QCOMPARE(rig.List()->item(0)->sizeHint(), QSize(340, 96));
        // The item itself can't be selected; a choice is made through the check box of the widget
        // on it, which still takes clicks.
        QVERIFY(!(rig.List()->item(0)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(rig.Dialog()->size(), QSize(360, 426));
        // Rendering into a pixmap runs the painting of the dialog and its rows once.
        QVERIFY(!rig.Dialog()->grab().isNull());
    }

    // At most one row is checked; with none, "确认" does nothing.
    void choice() {
        Rig rig;
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 2, test::kViewWaitMs);
        rig.Check(0);
        QCOMPARE(rig.Checked(), (QList<bool>{true, false}));
        // Checking the second row has to release the first without a click on it.
        rig.Check(1);
        QCOMPARE(rig.Checked(), (QList<bool>{false, true}));
        // The server records must follow the boxes, so the flag is checked on both rows as well as
        // the visible state.
        QVERIFY(!rig.Row(0)->GetServerInfo()->IsChecked());
        QVERIFY(rig.Row(1)->GetServerInfo()->IsChecked());
        // A second click on the checked row clears it, which brings back the state with no choice.
        rig.Check(1);
        QCOMPARE(rig.Checked(), (QList<bool>{false, false}));
        rig.Click("post_bt");
        QVERIFY(rig.Dialog()->isVisible());
        QVERIFY(rig.Results().isEmpty());
        // Lets a request that was sent by mistake arrive before the zero is checked.
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kEndpoint), 0);
    }

    // Confirming sends one endpoint change with the server's services and
    // adds its singers to the catalogue; the dialog is accepted and gone.
    void confirm_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("A") << 0
                           << QVariantMap{{"base_meta_url", "10.0.0.1:5020"},
                                          {"addition_meta_url", "10.0.0.2:5020"},
                                          {"wave_url", "10.0.0.3:5020"}};
        // A missing service must be missing from the parameters too. The maps are compared whole,
        // so an "addition_meta_url" with an empty value would fail.
        QTest::newRow("B, no meta1") << 1
                                     << QVariantMap{{"base_meta_url", "10.0.1.1:5020"}, {"wave_url", "10.0.1.3:5020"}};
    }
    void confirm() {
        QFETCH(int, row);
        QFETCH(QVariantMap, params);
        // Earlier tests may have added singers to the process-wide catalogue, so only those after
        // this position belong to this row.
        const int catalogue_before = SingerCenter::GetInstance()->GetSingers().size();
        Rig rig;
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 2, test::kViewWaitMs);
        rig.Check(row);
        rig.Click("post_bt");
        // The result is there as soon as the click returns; the deletion follows later from the
        // event loop and is waited for.
        QCOMPARE(rig.Results(), QList<int>{QDialog::Accepted});
        QTRY_VERIFY_WITH_TIMEOUT(rig.Gone(), test::kViewWaitMs);
        rendering_->Drain();
        QCOMPARE(rendering_->Count(FakeRenderingProvider::kEndpoint), 1);
        // The total is 1 as well, so no request of another kind went out beside the endpoint
        // change.
        QCOMPARE(rendering_->Requests().size(), 1);
        QCOMPARE(rendering_->Last(FakeRenderingProvider::kEndpoint).params, params);

        // New singers are appended, so everything from the old size on was added by this
        // confirmation.
        const QList<std::shared_ptr<AISinger>> singers = SingerCenter::GetInstance()->GetSingers().mid(catalogue_before);
        if (row == 0) {
            QCOMPARE(singers.size(), 2);
            const QStringList names{"甲", "乙"};
            for (int i = 0; i < 2; ++i) {
                const AISinger& singer = *singers.at(i);
                // The id is the server's source, an underscore and the singer's position in the
                // list: "lab" gives "lab_0" and "lab_1".
                QCOMPARE(singer.GetId(), QStringLiteral("lab_%1").arg(i));
                QCOMPARE(singer.GetName(), names.at(i));
                // The list has no separate font entry; the singer's name serves for both.
                QCOMPARE(singer.GetFont(), names.at(i));
                QCOMPARE(singer.GetPhoneAlignFontId(), QStringLiteral("a-phone"));
                QCOMPARE(singer.GetPitchFontId(), QStringLiteral("a-pitch"));
                QCOMPARE(singer.GetEnergyFontId(), QStringLiteral("a-energy"));
                QCOMPARE(singer.GetWaveFontId(), QStringLiteral("a-wave"));
                QCOMPARE(singer.GetPowerFontId(), QString());
                // Listed in singer_collect: only the second.
                QCOMPARE(singer.IsCollected(), i == 1);
            }
        } else {
            QCOMPARE(singers.size(), 1);
            const AISinger& singer = *singers.first();
            // With an empty source only the underscore and the position remain.
            QCOMPARE(singer.GetId(), QStringLiteral("_0"));
            QCOMPARE(singer.GetName(), QStringLiteral("丙"));
            QCOMPARE(singer.GetFont(), QStringLiteral("丙"));
            // Without conf there is nothing to take the ids from, so all five stay empty and the
            // singer is added all the same.
            for (const QString& id : {singer.GetPhoneAlignFontId(), singer.GetPitchFontId(), singer.GetEnergyFontId(),
                                      singer.GetPowerFontId(), singer.GetWaveFontId()}) {
                QCOMPARE(id, QString());
            }
            // singer_collect holds only "lab_1", and this singer's id is "_0".
            QVERIFY(!singer.IsCollected());
        }
    }

    // A later dialog that confirms the same server adds its singers again,
    // under the same ids.
    void confirmAgainAddsAgain() {
        const int before = SingerCenter::GetInstance()->GetSingers().size();
        for (int round = 0; round < 2; ++round) {
            // A new dialog each round; its destructor runs at the end of the round, so two are
            // never open together.
            Rig rig;
            QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 2, test::kViewWaitMs);
            rig.Check(0);
            rig.Click("post_bt");
            QTRY_VERIFY_WITH_TIMEOUT(rig.Gone(), test::kViewWaitMs);
        }
        const QList<std::shared_ptr<AISinger>> added = SingerCenter::GetInstance()->GetSingers().mid(before);
        // Two singers in two rounds make four: the catalogue does not merge equal ids. Positions 2
        // and 3 are the second round, where the numbering starts at 0 again.
        QCOMPARE(added.size(), 4);
        QCOMPARE(added.at(2)->GetId(), QStringLiteral("lab_0"));
        QCOMPARE(added.at(3)->GetId(), QStringLiteral("lab_1"));
    }

    // A second list appends after the first rows.
    void secondListAppends() {
        Rig rig;
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 2, test::kViewWaitMs);
        // Carries a description and nothing else, enough to recognise its row.
        auto extra = std::make_shared<DebugServerInfo>();
        extra->SetDescription(QStringLiteral("第三"));
        // Emitted on the hub directly, as if a second reply had come in, without a request to the
        // server.
        emit Hub()->SnRepInternalRenderingServerSuccessByNet({extra});
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->count(), 3, test::kViewWaitMs);
        QCOMPARE(rig.Row(0)->findChild<QLabel*>(QStringLiteral("description_label_"))->text(), QStringLiteral("实验室"));
        QCOMPARE(rig.Row(2)->findChild<QLabel*>(QStringLiteral("description_label_"))->text(), QStringLiteral("第三"));
        // Compares the shared pointers: the row holds this very object, not a copy.
        QCOMPARE(rig.Row(2)->GetServerInfo(), extra);
    }

    // A failed list leaves the list empty; "取消" closes with no request.
    void failureThenCancel_data() {
        QTest::addColumn<QJsonObject>("script");
        QTest::newRow("500") << QJsonObject{{"status", 500}};
        // Valid JSON with status 200 semantics is not enough; without "servers" the reply counts
        // as a failure.
        QTest::newRow("no list") << QJsonObject{{"body", R"({"items": []})"}};
        QTest::newRow("not json") << QJsonObject{{"body_mode", "garbage"}};
    }
    void failureThenCancel() {
        QFETCH(QJsonObject, script);
        // Drops the good list that init() scripted, so the failing reply is the one the dialog
        // gets.
        QVERIFY(server_->Reset());
        script.insert("path", kServersPath);
        QVERIFY(server_->Script(script));
        // Connected before the Rig exists, because its constructor already sends the request.
        QSignalSpy failed(Hub(), &ModelProvider::SnRepInternalRenderingServerFailByNet);
        Rig rig;
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, test::kViewWaitMs);
        // The spy may hear the signal before the dialog has dealt with it, so pending events run
        // before the list is checked.
        QCoreApplication::processEvents();
        QCOMPARE(rig.List()->count(), 0);
        QVERIFY(rig.Dialog()->isVisible());
        // Confirming an empty list is the same as confirming without a choice: the dialog stays
        // open.
        rig.Click("post_bt");
        QVERIFY(rig.Dialog()->isVisible());
        rig.Click("cancel_bt");
        QCOMPARE(rig.Results(), QList<int>{QDialog::Rejected});
        QTRY_VERIFY_WITH_TIMEOUT(rig.Gone(), test::kViewWaitMs);
        rendering_->Drain();
        // Neither the failed list nor the cancellation may reach the rendering provider with a
        // request of any kind.
        QCOMPARE(rendering_->Requests().size(), 0);
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    // Set by the hub's Init() through Entry() and not deleted by this class.
    FakeRenderingProvider* rendering_ = nullptr;
};

QTEST_MAIN(TestInternalServerSelDialog)
#include "test_internal_server_sel_dialog.moc"
