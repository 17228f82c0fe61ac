// The update dialog end to end: the real network provider downloads from
// fake_rest_server on 127.0.0.1 into the update folder of the test's data
// folder; the record's SHA-256 is computed from the fake's file bytes. The
// folder opener is a recorder and the application's end is recorded.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

#include "FakeRestServer.h"
#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/NetworkTestSupport.h"
#include "models/network/NetworkProvider.h"
#include "models/provider/ModelProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/home/UpdateVersionDialog.h"
#include "view/support/FixtureWork.h"
#include "view/support/RecordingLifecycle.h"
#include "view/support/ToastReader.h"
#include "view/support/UrlRecorder.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;
using vynoa::fake::FakeRestServer;

namespace {

// The fake serves this many bytes when the address asks for them with "?size=", and Release() puts
// the same number into the record by default. The expected bytes and digest are made from it too,
// so the address, the record and the expected file agree unless a test sets them apart on purpose.
constexpr qint64 kPackageSize = 200000;
// The last path segment of PackageUrl() and also the file name expected in the update folder,
// because the dialog takes the name from the address. The server's request and transfer records
// are looked up by it as well.
const QString kPackage = QStringLiteral("vynoa_3.2.0.pkg");
// The two failure texts are compared whole, so a test can tell a failed transfer from a package
// that arrived but did not match its digest.
const QString kDownloadFailed = QStringLiteral("下载失败，请稍后重试");
const QString kDigestFailed = QStringLiteral("更新包校验失败，请稍后重试");

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

// Gives 64 lower-case hex digits, since toHex() writes lower case. The digest rows cut, upper-case
// or extend this form to get their variants.
QString Sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString UpdateDir() {
    return FileUtils::GetAppUpdateDir();
}

QString PackagePath() {
    return QDir(UpdateDir()).filePath(kPackage);
}

// Folders and hidden entries are listed too, so a partial file or a helper folder left behind
// makes a comparison with the expected names fail.
QStringList UpdateDirEntries() {
    return QDir(UpdateDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// True when the file opened and write() took every byte; a short write counts as a failure. The
// file is closed by its destructor on return, before the dialog looks at it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, the same as an empty file. The callers
// compare with a full package, so a missing file fails their comparison.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dialog under test, shown, with its folder opener recorded.
class Rig {
public:
    // The options are filled before the dialog is built because they are handed to its
    // constructor, and the spy is attached before open() so that an early end is recorded too. The
    // opener captures this rig, so the dialog must not outlive it; the destructor sees to that.
    Rig(std::shared_ptr<AppVersionInfo> release, bool opener_succeeds = true) {
        UpdateVersionDialog::Options options;
        // The folder is noted before the result is returned, so `opened` shows the call even when
        // the opener is told to fail.
        options.open_folder = [this, opener_succeeds](const QString& folder) {
            opened << folder;
            return opener_succeeds;
        };
        dialog_ = new UpdateVersionDialog(std::move(release), nullptr, options);
        // The spy keeps its own records, so Results() still answers after the dialog has been
        // deleted.
        finished_ = std::make_unique<QSignalSpy>(dialog_.data(), &QDialog::finished);
        dialog_->open();
    }
    // The dialog may have deleted itself after finishing. The QPointer is null then and the delete
    // does nothing, so it is not destroyed twice.
    ~Rig() { delete dialog_.data(); }

    UpdateVersionDialog* Dialog() const { return dialog_.data(); }
    bool Gone() const { return dialog_.isNull(); }
    template <typename T>
    T* Child(const char* name) const {
        // Finds the widget by object name and type together. The result is null when either does
        // not fit, and the callers use it unchecked, so the names must be those of the form.
        return dialog_->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    // The press and release are delivered before this returns, so what the button's handler does
    // directly can be checked on the next line. What the network brings later has to be waited
    // for.
    void Click(const char* name) const { QTest::mouseClick(Button(name), Qt::LeftButton); }
    // The buttons and the progress row on screen, in the form's order.
    QStringList Shown() const {
        QStringList shown;
        // The result follows the order of this list, not the layout, so the expected lists in
        // buttons_data() have to name the widgets in the same order.
        for (const char* name : {"close_bt", "ignore_bt", "post_bt", "cancel_bt", "progress_layout"}) {
            if (dialog_->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) {
                shown << QString::fromLatin1(name);
            }
        }
        return shown;
    }
    // Judged by "post_bt" because both kinds of release show it on the choice page; "close_bt" and
    // "ignore_bt" are missing for a forced one. "cancel_bt" must be hidden, which rules out the
    // download page.
    bool OnChoicePage() const { return Button("post_bt")->isVisible() && !Button("cancel_bt")->isVisible(); }
    // The result code of every finished() signal so far. An empty list means the dialog has not
    // ended, and {0} means it ended once with QDialog::Rejected.
    QList<int> Results() const {
        QList<int> results;
        for (const QList<QVariant>& call : *finished_) {
            results << call.at(0).toInt();
        }
        return results;
    }

    // One entry for each call of the opener, so a second hand-off would show as a second entry.
    QStringList opened;

private:
    // Guarded because the dialog deletes itself after an optional release was handed over, while
    // the rig is still in use.
    QPointer<UpdateVersionDialog> dialog_;
    std::unique_ptr<QSignalSpy> finished_;
};

}  // namespace

// One fake server, one set of providers and one lifecycle recorder serve the whole run, and init()
// puts them back to a known state before each test and each data row. A test makes a record with
// Release(), gives it to a Rig, clicks, and then compares four sides: the dialog's page and
// result, the toast, the update folder and what the server saw. Things that must not happen are
// checked after a short pause, since an immediate check would pass too early.
class TestUpdateVersionDialog : public test::ViewTestCase {
    Q_OBJECT
protected:
    // The providers are released while the server still runs, so the network provider is gone
    // before the address it talks to.
    void tidyUpAtEnd() override {
        lifecycle_.reset();
        QVERIFY(test::ReleaseProviders(*Hub()));
        server_.reset();
    }

private slots:
    // The order matters: the application version is set before a dialog is made that shows it, the
    // folder is checked before the providers get its path, and the server is started before its
    // address is passed to the network provider.
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
        QVERIFY(dir_.isValid());
        server_ = std::make_unique<FakeRestServer>();
        QVERIFY(server_->Start());
        Hub()->Init({test::SettingsIn(dir_.path()), test::NetworkProviderAt(dir_.path(), server_->BaseUrl())});
        lifecycle_ = std::make_unique<test::RecordingLifecycle>();
        // Toasts stay until read.
        VnToast::GetInstance()->SetShowTime(10 * test::kViewWaitMs);
    }

    // Runs before each data row too. The update folder is removed whole and made again, so a
    // package from an earlier row cannot pass for an existing download.
    void init() {
        QVERIFY(server_->Reset());
        QVERIFY(QDir(UpdateDir()).removeRecursively());
        QVERIFY(QDir().mkpath(UpdateDir()));
        lifecycle_->Clear();
        // The starting value decline() expects to find again when a release was closed without
        // being ignored.
        Hub()->SetValue("app_version", "app_version_ignore_version_code", -1);
    }

    // ---- The hand-off

    // A verified package: the toast names it, the update folder goes to the
    // opener, then an optional release ends with 0 and a forced one ends the
    // program; an opener that fails leaves the choice page. Nothing besides
    // the package is written, nothing is run.
    void handOff_data() {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("opener_succeeds");
        QTest::newRow("optional, opened") << false << true;
        QTest::newRow("optional, not opened") << false << false;
        QTest::newRow("forced, opened") << true << true;
        QTest::newRow("forced, not opened") << true << false;
    }
    // The click starts the whole chain of download, digest check, toast and opener. The rig's
    // opener returns the row's value, and the branch at the end follows from that value first and
    // from `forced` second.
    void handOff() {
        QFETCH(bool, forced);
        QFETCH(bool, opener_succeeds);
        Rig rig(Release(PackageUrl(), TrueSha256(), forced), opener_succeeds);
        QCOMPARE(rig.Child<QLabel>("version_name_label")->text(), QStringLiteral("当前版本：3.1.4"));
        QCOMPARE(rig.Child<QLabel>("version_num_label")->text(), QStringLiteral("更新版本：Vynoa 3.2.0"));
        rig.Click("post_bt");
        // The opener's call is the one event waited for. This check runs again between rounds of
        // event handling, so the handler that called the opener has returned by the time the new
        // entry is seen, and its later steps can be checked without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(rig.opened, QStringList{UpdateDir()}, test::kViewWaitMs);
        QCOMPARE(test::ShownToast(), QStringLiteral("更新包已下载至：") + QDir::toNativeSeparators(PackagePath()));
        QCOMPARE(ReadFile(PackagePath()), fake::FakeFileBytes(0, kPackageSize));
        // The package has to be the folder's one entry, so no temporary file of the download may
        // remain beside it.
        QCOMPARE(UpdateDirEntries(), QStringList{kPackage});
        // The query must reach the server unchanged, although it plays no part in the file's name.
        QCOMPARE(server_->Requests("/files/" + kPackage).last().toObject().value("query").toString(),
                 QStringLiteral("size=%1").arg(kPackageSize));
        // A failed opener is looked at before `forced`, because the outcome is the same for both
        // kinds: the dialog stays open on its choice page and the program goes on.
        if (!opener_succeeds) {
            QVERIFY(rig.OnChoicePage());
            QVERIFY(rig.Results().isEmpty());
            QVERIFY(lifecycle_->Calls().isEmpty());
        } else if (forced) {
            // A forced release asks for the program's end and does not finish the dialog, hence
            // the empty results.
            QCOMPARE(lifecycle_->Calls(), QStringList{"ExitApplication"});
            QVERIFY(rig.Results().isEmpty());
        } else {
            QCOMPARE(rig.Results(), QList<int>{0});
            QVERIFY(lifecycle_->Calls().isEmpty());
            // The result is there at once, but the deletion may need another turn of the event
            // loop and is waited for.
            QTRY_VERIFY_WITH_TIMEOUT(rig.Gone(), test::kViewWaitMs);
        }
    }

    // The program's own opener hands the folder (not the package) to the
    // desktop.
    void defaultOpenerShowsTheFolder() {
        // Made before the click, so that the URL handed to the desktop lands in this recorder.
        test::UrlRecorder recorder(QStringLiteral("file"));
        // Built without options, which leaves the program's own opener in place. Rig cannot be
        // used here because it sets its own.
        QPointer<UpdateVersionDialog> dialog = new UpdateVersionDialog(Release(PackageUrl(), TrueSha256(), false));
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        dialog->open();
        QTest::mouseClick(dialog->findChild<QPushButton*>("post_bt"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, test::kViewWaitMs);
        QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(UpdateDir())});
        // Null if the dialog has already deleted itself, and deleting null does nothing.
        delete dialog.data();
    }

    // ---- The digest

    // A package whose digest differs is deleted and nothing is opened; a
    // record without a well-formed digest downloads nothing.
    void digest_data() {
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("downloads");
        // 64 hex digits are a well-formed digest, so the package is fetched and the comparison
        // afterwards is what fails.
        QTest::newRow("wrong") << QString(64, QLatin1Char('a')) << true;
        QTest::newRow("upper case is the same digest") << TrueSha256().toUpper() << true;
        QTest::newRow("empty") << QString() << false;
        // One digit short of the 64 that a 32-byte digest needs.
        QTest::newRow("63 digits") << TrueSha256().left(63) << false;
        // The length is right with 63 + 1 characters, so the letter outside the hex range is what
        // gets it refused.
        QTest::newRow("not hex") << TrueSha256().left(63) + "g" << false;
        // The leading blank is not trimmed away; the text is refused as it stands.
        QTest::newRow("blank around") << " " + TrueSha256() << false;
    }
    void digest() {
        QFETCH(QString, sha256);
        QFETCH(bool, downloads);
        // Compared without regard to case, as the dialog must do it: the upper-case row counts as
        // a match and has to reach the opener.
        const bool matches = sha256.compare(TrueSha256(), Qt::CaseInsensitive) == 0;
        Rig rig(Release(PackageUrl(), sha256, false));
        rig.Click("post_bt");
        if (matches) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.opened.size(), 1, test::kViewWaitMs);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), kDigestFailed, test::kViewWaitMs);
        QVERIFY(rig.OnChoicePage());
        // The toast is the same for a wrong and for a malformed digest, so the server's records
        // tell them apart: a request for the wrong one, none for the malformed ones.
        QCOMPARE(server_->Requests("/files/" + kPackage).isEmpty(), !downloads);
        QVERIFY(rig.opened.isEmpty());
        // For the wrong digest a whole package had been downloaded, so an empty folder shows that
        // it was deleted.
        QCOMPARE(UpdateDirEntries(), QStringList());
        QVERIFY(rig.Results().isEmpty());
    }

    // A package already in the folder is handed over when its digest
    // matches; otherwise it is deleted and downloaded again.
    void existingPackage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("matching") << fake::FakeFileBytes(0, kPackageSize) << false;
        // The size equals the record's, so comparing sizes would accept this file; the digest is
        // what reveals it.
        QTest::newRow("other bytes, same size") << fake::FakeFileBytes(1, kPackageSize) << true;
        QTest::newRow("shorter") << fake::FakeFileBytes(0, 100) << true;
    }
    void existingPackage() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, downloads);
        // Written after init() emptied the folder and before the click, so the dialog finds it
        // when it looks for the package.
        QVERIFY(WriteFile(PackagePath(), bytes));
        Rig rig(Release(PackageUrl(), TrueSha256(), false));
        rig.Click("post_bt");
        QTRY_COMPARE_WITH_TIMEOUT(rig.opened, QStringList{UpdateDir()}, test::kViewWaitMs);
        // No request means the file on disk was used as it was. For the other two rows a request
        // shows that it was fetched again.
        QCOMPARE(server_->Requests("/files/" + kPackage).isEmpty(), !downloads);
        QCOMPARE(ReadFile(PackagePath()), fake::FakeFileBytes(0, kPackageSize));
        QCOMPARE(rig.Results(), QList<int>{0});
    }

    // A server sending more than the record's size is cut off: the download
    // fails and leaves nothing in the update folder.
    void packageLargerThanItsRecord() {
        // The address still asks for 200000 bytes while the record says 200000 / 2 = 100000, so
        // the transfer passes the recorded size halfway through.
        Rig rig(Release(PackageUrl(), TrueSha256(), false, kPackageSize / 2));
        rig.Click("post_bt");
        QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), kDownloadFailed, test::kViewWaitMs);
        QVERIFY(rig.OnChoicePage());
        QVERIFY(rig.opened.isEmpty());
        // The folder is waited for because the partial file may be removed a little after the
        // toast appears.
        QTRY_COMPARE_WITH_TIMEOUT(UpdateDirEntries(), QStringList(), test::kViewWaitMs);
    }

    // ---- The package's name

    void unsafeNames_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("dot dot") << "/files/..";
        QTest::newRow("blank") << "/files/a b.pkg";
        QTest::newRow("semicolon") << "/files/x;y";
        // "%2e%2e" decodes to "..", so the name has to be judged after decoding.
        QTest::newRow("encoded dots") << "/files/%2e%2e";
        // "%2f" decodes to a slash, which would turn one name into a folder and a file.
        QTest::newRow("encoded slash") << "/files/a%2fb.pkg";
        // Nothing follows the last slash, so there is no name to save under.
        QTest::newRow("folder") << "/files/";
        // One character more than the 128 that packageNames() shows as accepted.
        QTest::newRow("too long") << "/files/" + QString(129, QLatin1Char('a'));
    }
    void unsafeNames() {
        QFETCH(QString, path);
        Rig rig(Release(server_->BaseUrl() + path + "?size=100", TrueSha256(), false));
        rig.Click("post_bt");
        // Checked without waiting: the name is refused during the click, before a download is
        // asked for.
        QCOMPARE(test::ShownToast(), kDownloadFailed);
        QVERIFY(rig.OnChoicePage());
        // Gives a request sent by mistake time to reach the server; right after the click the
        // count would be 0 in either case.
        QTest::qWait(200);
        QCOMPARE(server_->Requests().size(), 0);
        QCOMPARE(UpdateDirEntries(), QStringList());
    }

    void packageNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("query and fragment left out") << "https://h/p/vynoa-3.2_0.pkg?size=9#x" << "vynoa-3.2_0.pkg";
        // The longest name accepted, the counterpart of the 129 characters in unsafeNames().
        QTest::newRow("128 characters") << "https://h/" + QString(128, QLatin1Char('b')) << QString(128, QLatin1Char('b'));
        // An empty expected name stands for a refusal, here and in the rows below.
        QTest::newRow("dot") << "https://h/p/." << "";
        QTest::newRow("no path") << "https://h" << "";
        // "%5C" decodes to a backslash, which separates folders on Windows.
        QTest::newRow("backslash") << "https://h/p/a%5Cb" << "";
        // The bracket of the IPv6 host is not closed, so the text does not parse as a URL.
        QTest::newRow("not an address") << "http://[::1" << "";
    }
    void packageNames() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(UpdateVersionDialog::PackageFileName(url), name);
    }

    // ---- Progress

    // Sizes in bytes / 1 024 000 with one decimal, the bar at the truncated
    // percentage; a total of 0 changes neither; other downloads' replies
    // are not this dialog's.
    void progress() {
        // The package is held back, so only the replies emitted here count.
        QVERIFY(server_->Script({{"path", "/files/" + kPackage}, {"delay_ms", 60000}}));
        // Watches the request on its way to the provider, because the replies emitted below must
        // repeat its address, type and id to be taken as this dialog's.
        QSignalSpy requests(Hub(), &ModelProvider::SnReqDownloadFileByNet);
        Rig rig(Release(PackageUrl(), TrueSha256(), false));
        rig.Click("post_bt");
        QCOMPARE(requests.count(), 1);
        const QString url = requests.first().at(0).toString();
        const auto type = requests.first().at(2).value<NetworkProvider::DOWNLOAD_TYPE>();
        const QString hash_id = requests.first().at(3).toString();
        QCOMPARE(type, NetworkProvider::DOWNLOAD_UPDATE_PACKAGE);
        QCOMPARE(requests.first().at(1).toString(), PackagePath());
        QVERIFY(!hash_id.isEmpty());
        auto* bar = rig.Child<QProgressBar>("download_progressbar");
        auto* text = rig.Child<QLabel>("progress_text_label");
        QCOMPARE(text->text(), QStringLiteral("0 MB / 0 MB"));

        // 50000000 / 1024000 is 48.83 and 100000000 / 1024000 is 97.66, shown as 48.8 and 97.7;
        // the bar gets 50.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 50000000, 100000000, type, hash_id);
        QCOMPARE(text->text(), QStringLiteral("48.8 MB / 97.7 MB"));
        QCOMPARE(bar->value(), 50);
        // Qt reports a total of -1 when the length is unknown. Neither 0 nor -1 can give a
        // percentage, so both leave the row alone.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 12345, 0, type, hash_id);
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 12345, -1, type, hash_id);
        // This reply differs from an accepted one in its id alone, and the next one in its type
        // alone, so each of the two is shown to be checked.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 70000000, 100000000, type, QStringLiteral("other"));
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 70000000, 100000000,
                                                      NetworkProvider::DOWNLOAD_SINGER_AVATAR, hash_id);
        // A failure of another kind of download must not return this dialog to its choice page or
        // raise a toast, which the checks below confirm.
        emit Hub()->SnRepDownloadFailByNet(url, kDownloadFailed, NetworkProvider::DOWNLOAD_SINGER_AVATAR, hash_id);
        QCOMPARE(text->text(), QStringLiteral("48.8 MB / 97.7 MB"));
        QCOMPARE(bar->value(), 50);
        QVERIFY(!rig.OnChoicePage());
        QCOMPARE(test::ShownToast(), QString());
        // More than the total (a server that lied about the length): the
        // bar stays, the text tells.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, std::numeric_limits<qlonglong>::max(), 10, type, hash_id);
        QCOMPARE(bar->value(), 50);
        // 12345678 of 100000000 is 12.35 percent, cut to 12 for the bar, while the text rounds
        // 12.06 to 12.1. It also shows that the row still follows after the impossible reply
        // before it.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 12345678, 100000000, type, hash_id);
        QCOMPARE(bar->value(), 12);
        QCOMPARE(text->text(), QStringLiteral("12.1 MB / 97.7 MB"));
    }

    // ---- Cancel

    // "取消" during a slow download: the choice page at once, the transfer
    // ends at the server, no package; replies with the old id afterwards
    // change nothing.
    void cancelDuringDownload() {
        constexpr qint64 kSize = 20000000;
        QVERIFY(server_->Script({{"path", "/files/" + kPackage}, {"rate", 100000}}));
        QSignalSpy requests(Hub(), &ModelProvider::SnReqDownloadFileByNet);
        QSignalSpy cancels(Hub(), &ModelProvider::SnReqCancelDownloadByNet);
        // The address, the record's size and the digest all agree on the larger package, so
        // nothing but the cancel can end this download.
        Rig rig(Release(PackageUrl(kSize), Sha256Of(fake::FakeFileBytes(0, kSize)), false, kSize));
        rig.Click("post_bt");
        auto* text = rig.Child<QLabel>("progress_text_label");
        // Leaving the starting text proves that bytes are arriving, so the cancel meets a running
        // transfer and not one still to begin.
        QTRY_VERIFY_WITH_TIMEOUT(text->text() != QStringLiteral("0 MB / 0 MB"), test::kViewWaitMs);
        QCOMPARE(requests.count(), 1);
        const QString url = requests.first().at(0).toString();
        const QString hash_id = requests.first().at(3).toString();

        rig.Click("cancel_bt");
        QVERIFY(rig.OnChoicePage());
        QCOMPARE(cancels.count(), 1);
        // The cancel must name the same address and id as the request, since that pair says which
        // download to stop.
        QCOMPARE(cancels.first(), (QVariantList{url, hash_id}));
        // The server notices the closed connection a little later, so its record is read once no
        // transfer is active any more.
        QTRY_VERIFY_WITH_TIMEOUT(!RunningTransfer(), test::kViewWaitMs);
        const QJsonObject last = server_->Transfers("/files/" + kPackage).last().toObject();
        QCOMPARE(last.value("state").toString(), QStringLiteral("closed"));
        // Fewer bytes sent than asked for shows that the transfer was cut short and did not simply
        // run to its end.
        QVERIFY(last.value("sent").toDouble() < kSize);
        QVERIFY(!QFile::exists(PackagePath()));

        // The provider's own failure reply for the cancelled download, and
        // replies made up with the old id, are not this dialog's any more.
        QTest::qWait(300);
        const auto type = NetworkProvider::DOWNLOAD_UPDATE_PACKAGE;
        // These three carry the right address and type, so the old id is the one thing that can
        // keep the dialog from taking them. If it did, the text would move, the folder would open
        // or a toast would appear.
        emit Hub()->SnRepDownloadProgressChangedByNet(url, 5, 10, type, hash_id);
        emit Hub()->SnRepDownloadSuccessByNet(url, PackagePath(), type, hash_id);
        emit Hub()->SnRepDownloadFailByNet(url, kDownloadFailed, type, hash_id);
        QTest::qWait(300);
        QCOMPARE(test::ShownToast(), QString());
        QVERIFY(rig.opened.isEmpty());
        QVERIFY(rig.OnChoicePage());
        QVERIFY(rig.Results().isEmpty());
    }

    // ---- Pages

    // What is on screen for an optional and a forced release: the choice
    // page, the download page, after a cancel, after a failed download.
    void buttons_data() {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("shown");
        const QStringList optional_choice{"close_bt", "ignore_bt", "post_bt"};
        // A forced release offers neither closing nor ignoring, so the update button stands alone.
        const QStringList forced_choice{"post_bt"};
        const QStringList downloading{"cancel_bt", "progress_layout"};
        // Two kinds with four stages each give eight rows. The cancelled and the 404 stage expect
        // the same page as the first one, because both lead back to it.
        for (const bool forced : {false, true}) {
            const QStringList choice = forced ? forced_choice : optional_choice;
            const char* kind = forced ? "forced" : "optional";
            QTest::addRow("%s, choice", kind) << forced << "choice" << choice;
            QTest::addRow("%s, downloading", kind) << forced << "downloading" << downloading;
            QTest::addRow("%s, cancelled", kind) << forced << "cancelled" << choice;
            QTest::addRow("%s, 404", kind) << forced << "404" << choice;
        }
    }
    void buttons() {
        QFETCH(bool, forced);
        QFETCH(QString, stage);
        QFETCH(QStringList, shown);
        if (stage == QLatin1String("404")) {
            QVERIFY(server_->Script({{"path", "/files/" + kPackage}, {"status", 404}}));
        } else {
            // The answer is held back far longer than the test runs, so the download page stays up
            // until it is looked at or cancelled.
            QVERIFY(server_->Script({{"path", "/files/" + kPackage}, {"delay_ms", 60000}}));
        }
        Rig rig(Release(PackageUrl(), TrueSha256(), forced));
        if (stage != QLatin1String("choice")) {
            rig.Click("post_bt");
        }
        if (stage == QLatin1String("cancelled")) {
            rig.Click("cancel_bt");
        }
        if (stage == QLatin1String("404")) {
            // The failure comes over the network, so its toast is waited for. The other stages
            // follow directly from the clicks and need no wait.
            QTRY_COMPARE_WITH_TIMEOUT(test::ShownToast(), kDownloadFailed, test::kViewWaitMs);
        }
        QCOMPARE(rig.Shown(), shown);
        QVERIFY(rig.Results().isEmpty());
    }

    // ---- Declining

    // "忽略" keeps the build id; it, the close button and Escape end with 0,
    // Escape for a forced release too.
    void decline_data() {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("ignored");
        // 18 is the build id that Release() puts into the record.
        QTest::newRow("ignore") << false << "ignore_bt" << 18;
        QTest::newRow("close") << false << "close_bt" << -1;
        QTest::newRow("escape") << false << "escape" << -1;
        QTest::newRow("escape, forced") << true << "escape" << -1;
    }
    void decline() {
        QFETCH(bool, forced);
        QFETCH(QString, how);
        QFETCH(int, ignored);
        Rig rig(Release(PackageUrl(), TrueSha256(), forced));
        QVERIFY(QTest::qWaitForWindowExposed(rig.Dialog()));
        if (how == QLatin1String("escape")) {
            // Goes to the dialog itself: Escape rejects a QDialog, which gives the result 0.
            QTest::keyClick(rig.Dialog(), Qt::Key_Escape);
        } else {
            // The temporary byte array lives until the end of this statement, so the pointer is
            // valid for the whole click.
            rig.Click(how.toLatin1().constData());
        }
        QCOMPARE(rig.Results(), QList<int>{0});
        // The fallback -2 differs from both expected values, so a missing setting cannot be
        // mistaken for the untouched -1.
        QCOMPARE(Hub()->GetIntValue("app_version", "app_version_ignore_version_code", -2), ignored);
        QVERIFY(lifecycle_->Calls().isEmpty());
        QTest::qWait(100);
        QCOMPARE(server_->Requests().size(), 0);
    }

    // The server's texts are not markup.
    void serverTextIsPlain() {
        // The record is changed before the rig gets it, because the dialog fills its labels from
        // it.
        auto release = Release(PackageUrl(), TrueSha256(), false);
        release->SetName(QStringLiteral("<i>3.2</i>"));
        release->SetContent(QStringLiteral("<b>x</b>"));
        Rig rig(release);
        auto* content = rig.Child<QLabel>("content_label");
        QCOMPARE(content->text(), QStringLiteral("<b>x</b>"));
        // QLabel returns the same text() whether it renders markup or not, so the format has to be
        // checked as well.
        QCOMPARE(content->textFormat(), Qt::PlainText);
        QCOMPARE(rig.Child<QLabel>("version_num_label")->textFormat(), Qt::PlainText);
        QCOMPARE(rig.Child<QLabel>("version_num_label")->text(), QStringLiteral("更新版本：<i>3.2</i>"));
        QCOMPARE(rig.Dialog()->size(), QSize(360, 360));
        QVERIFY(!rig.Dialog()->grab().isNull());
    }

private:
    // The size in the query tells the fake how many bytes to send. It does not change the record's
    // size, which Release() takes separately.
    QString PackageUrl(qint64 size = kPackageSize) const {
        return server_->BaseUrl() + "/files/" + kPackage + "?size=" + QString::number(size);
    }
    // Computed from the bytes the fake is expected to serve for this size, so it matches a
    // complete download of the default package.
    static QString TrueSha256() { return Sha256Of(fake::FakeFileBytes(0, kPackageSize)); }
    // Builds a complete record that a test can bend in one respect. `size` should equal the one in
    // the address unless the test is about the two differing.
    static std::shared_ptr<AppVersionInfo> Release(const QString& url, const QString& sha256, bool forced,
                                                   int size = kPackageSize) {
        auto release = std::make_shared<AppVersionInfo>();
        release->SetSize(size);
        release->SetName(QStringLiteral("Vynoa 3.2.0"));
        release->SetContent(QStringLiteral("修复了一些问题"));
        release->SetUrl(url);
        release->SetSha256(sha256);
        release->SetBuildId(18);
        release->SetForced(forced);
        return release;
    }
    // Looks through the transfers of every path. "waiting" counts as active too, so a transfer
    // that has not begun to send is not taken for an ended one.
    bool RunningTransfer() {
        for (const QJsonValue& transfer : server_->Transfers()) {
            const QString state = transfer.toObject().value("state").toString();
            if (state == QLatin1String("running") || state == QLatin1String("waiting")) {
                return true;
            }
        }
        return false;
    }

    // Declared first and so destroyed last, after the server and the recorder.
    QTemporaryDir dir_;
    std::unique_ptr<FakeRestServer> server_;
    std::unique_ptr<test::RecordingLifecycle> lifecycle_;
};

QTEST_MAIN(TestUpdateVersionDialog)
#include "test_update_version_dialog.moc"
