/*
 * Offers a new version, downloads its package, checks the SHA-256 and then opens the folder that
 * holds it. onPost starts an attempt: an existing file goes straight to CheckPackage, otherwise
 * StartDownload runs first, and OnPackageChecked decides between finishing, downloading again and
 * giving up. Two values shut out late answers: hash_id_ names the open download and is empty when
 * there is none, and attempt_ is raised whenever running work stops counting. The hashing runs on
 * a pool thread, everything else on the dialog's thread.
 */
#include "view/home/UpdateVersionDialog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <utility>

#include "common/FileUtils.h"
#include "models/module/AppLifecycle.h"
#include "models/provider/ModelProvider.h"
#include "ui_UpdateVersionDialog.h"
#include "view/common/DialogSetUp.h"
#include "view/common/VnToast.h"
#include "view/home/HomeWidgetPresenter.h"

namespace vynoa {

namespace {

constexpr int kMaxPackageNameLength = 128;
// The sizes shown are bytes divided by this, with one decimal.
constexpr double kBytesPerShownMegabyte = 1024000.0;

ModelProvider* Hub() {
    return ModelProvider::GetInstance();
}

QString DownloadFailedText() {
    return QStringLiteral("下载失败，请稍后重试");
}

QString DigestFailedText() {
    return QStringLiteral("更新包校验失败，请稍后重试");
}

// For example, 1536000 bytes are shown as "1.5".
QString ShownSize(qlonglong bytes) {
    return QString::number(static_cast<double>(bytes) / kBytesPerShownMegabyte, 'f', 1);
}

// SHA-256 of a whole regular file as lower-case hex; empty when it cannot be
// read. Runs on a pool thread.
QString FileSha256(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // False means the device was not read to its end, so a partly read file yields no digest.
    if (!hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

UpdateVersionDialog::Options DefaultOptions() {
    UpdateVersionDialog::Options options;
    options.open_folder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    return options;
}

}  // namespace

UpdateVersionDialog::UpdateVersionDialog(std::shared_ptr<AppVersionInfo> version_info, QWidget* parent)
    : UpdateVersionDialog(std::move(version_info), parent, DefaultOptions()) {}

// A null record is replaced by an empty one, so the other methods can use version_info_ without a
// check. Such a record still fails in onPost if it carries no valid digest.
UpdateVersionDialog::UpdateVersionDialog(std::shared_ptr<AppVersionInfo> version_info, QWidget* parent,
                                         Options options)
    : QDialog(parent),
      ui_(std::make_unique<::Ui::UpdateVersionDialog>()),
      version_info_(version_info ? std::move(version_info) : std::make_shared<AppVersionInfo>()),
      options_(std::move(options)) {
    // StartUpdate calls open_folder without testing it, so an empty one is filled in here.
    if (!options_.open_folder) {
        options_.open_folder = DefaultOptions().open_folder;
    }
    ui_->setupUi(this);
    // "立即更新" is the default: the dialog opens on it, Return downloads.
    DialogSetUp::Apply(this, FramelessWindowKind::kTool)
        ->Title(ui_->label_4)
        ->Close(ui_->close_bt)
        ->Default(ui_->post_bt)
        ->OpensUnasked();  // offered at start

    SetDownloading(false);
    connect(ui_->ignore_bt, &QPushButton::clicked, this, &UpdateVersionDialog::onIgnore);
    connect(ui_->post_bt, &QPushButton::clicked, this, &UpdateVersionDialog::onPost);
    connect(ui_->cancel_bt, &QPushButton::clicked, this, &UpdateVersionDialog::onCancel);

    // The server's texts are shown as they are, never as markup.
    ui_->version_num_label->setTextFormat(Qt::PlainText);
    ui_->content_label->setTextFormat(Qt::PlainText);
    ui_->version_name_label->setText(QStringLiteral("当前版本：") + QCoreApplication::applicationVersion());
    ui_->version_num_label->setText(QStringLiteral("更新版本：") + version_info_->GetName());
    ui_->content_label->setText(version_info_->GetContent());
    // The notes' box (the keys scroll it) goes by the version it tells of.
    ui_->scrollArea->setAccessibleName(ui_->version_num_label->text());

    ModelProvider* hub = Hub();
    // The hub's signals go to every listener, so each slot first asks IsOwnDownload whether the
    // download is this dialog's.
    connect(hub, &ModelProvider::SnRepDownloadProgressChangedByNet, this,
            &UpdateVersionDialog::SlDownloadProgressChanged);
    connect(hub, &ModelProvider::SnRepDownloadFailByNet, this, &UpdateVersionDialog::SlDownloadFail);
    connect(hub, &ModelProvider::SnRepDownloadSuccessByNet, this, &UpdateVersionDialog::SlDownloadSuccess);
}

UpdateVersionDialog::~UpdateVersionDialog() {
    EndAttempt();
}

// Gives the last path segment if it can serve as a plain file name, else an empty string.
// "/a/app-2.bin" gives "app-2.bin". "/a/x%2Fy.bin" is cut to "x%2Fy.bin" and decoded to "x/y.bin",
// which the pattern refuses for its slash. A path ending in a slash leaves an empty name, refused
// as well.
QString UpdateVersionDialog::PackageFileName(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid()) {
        return QString();
    }
    // The segment is cut from the encoded path and judged decoded, so an
    // encoded dot or separator counts as what it stands for.
    const QByteArray path = address.path(QUrl::FullyEncoded).toUtf8();
    const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1));
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,%1}$").arg(kMaxPackageNameLength));
    // The pattern allows dots, so "." and "..", which name folders, have to be refused separately.
    if (!allowed.match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return QString();
    }
    return name;
}

// Lower-cased because FileSha256 yields lower-case hex and the two are compared as exact strings.
QString UpdateVersionDialog::ExpectedDigest(const QString& sha256) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(sha256).hasMatch() ? sha256.toLower() : QString();
}

// Switches between the two states of the buttons. While downloading, only Cancel is offered;
// otherwise the download button is, joined by Ignore and Close unless the version is forced.
void UpdateVersionDialog::SetDownloading(bool downloading) {
    ui_->cancel_bt->setVisible(downloading);
    ui_->progress_layout->setVisible(downloading);
    ui_->post_bt->setVisible(!downloading);
    const bool may_decline = !downloading && !version_info_->IsForced();
    ui_->close_bt->setVisible(may_decline);
    ui_->ignore_bt->setVisible(may_decline);
}

void UpdateVersionDialog::onIgnore() {
    // The build id is stored before the dialog closes; a plain close stores nothing.
    Hub()->SetValue(HomeWidgetPresenter::kAppVersionGroup, HomeWidgetPresenter::kIgnoreVersionCode,
                    version_info_->GetBuildId());
    reject();
}

void UpdateVersionDialog::onPost() {
    // Ends whatever still runs before the path and digest are replaced, so an older check cannot
    // be judged against the new values.
    EndAttempt();
    expected_digest_ = ExpectedDigest(version_info_->GetSha256());
    // Without a usable digest nothing could be verified, so the attempt stops before any file or
    // network access. The dialog stays in its idle state.
    if (expected_digest_.isEmpty()) {
        ShowError(DigestFailedText());
        return;
    }
    const QString name = PackageFileName(version_info_->GetUrl());
    if (name.isEmpty()) {
        ShowError(DownloadFailedText());
        return;
    }
    package_path_ = QDir(FileUtils::GetAppUpdateDir()).filePath(name);
    // Switched before the check of an existing file too, so that Cancel is available while it is
    // being hashed.
    SetDownloading(true);
    if (QFileInfo::exists(package_path_)) {
        // An earlier download is used only when its digest matches.
        CheckPackage(false);
    } else {
        StartDownload();
    }
}

void UpdateVersionDialog::onCancel() {
    EndAttempt();
    SetDownloading(false);
}

// QDialog's accept and reject both pass through here, so closing the dialog also stops its work.
// The destructor covers a dialog deleted without being closed; ending twice does no harm, since
// the second call finds no open download.
void UpdateVersionDialog::done(int result) {
    EndAttempt();
    QDialog::done(result);
}

void UpdateVersionDialog::StartDownload() {
    // Each download gets a fresh id, so signals of an earlier one no longer match. It is set
    // before the request is emitted, because an answer may arrive during the emit.
    hash_id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ui_->download_progressbar->setValue(0);
    ui_->progress_text_label->setText(QStringLiteral("0 MB / 0 MB"));
    // The package may be no larger than its record says (a larger body is cut off as a failure).
    emit Hub()->SnReqDownloadFileByNet(version_info_->GetUrl(), package_path_,
                                       NetworkProvider::DOWNLOAD_UPDATE_PACKAGE, hash_id_,
                                       static_cast<qint64>(version_info_->GetSize()));
}

bool UpdateVersionDialog::IsOwnDownload(NetworkProvider::DOWNLOAD_TYPE type, const QString& hash_id) const {
    // Without the test for an empty id, a signal carrying an empty id would match while no
    // download is open.
    return type == NetworkProvider::DOWNLOAD_UPDATE_PACKAGE && !hash_id_.isEmpty() && hash_id == hash_id_;
}

void UpdateVersionDialog::SlDownloadProgressChanged(QString url, qlonglong progress, qlonglong total_len,
                                                    vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
    Q_UNUSED(url);
    if (!IsOwnDownload(type, hash_id) || total_len <= 0) {
        return;
    }
    // With 512000 of 2048000 bytes the bar goes to 25 and the text reads "0.5 MB / 2.0 MB". A
    // total of zero or less was turned away above, so the division is defined.
    const float percent = static_cast<float>(progress) / static_cast<float>(total_len) * 100.0f;
    // A value outside the bar's range leaves it unchanged (and is never
    // converted, which would overflow for an absurd count).
    if (percent >= 0.0f && percent <= 100.0f) {
        ui_->download_progressbar->setValue(static_cast<int>(percent));
    }
    ui_->progress_text_label->setText(ShownSize(progress) + QStringLiteral(" MB / ") + ShownSize(total_len) +
                                      QStringLiteral(" MB"));
}

void UpdateVersionDialog::SlDownloadFail(QString url, QString err_msg, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                         QString hash_id) {
    Q_UNUSED(url);
    if (!IsOwnDownload(type, hash_id)) {
        return;
    }
    // The download is over, so its id is dropped; a later EndAttempt then sends no cancel request
    // for it.
    hash_id_.clear();
    ++attempt_;
    ShowError(err_msg.isEmpty() ? DownloadFailedText() : err_msg);
    SetDownloading(false);
}

void UpdateVersionDialog::SlDownloadSuccess(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type,
                                            QString hash_id) {
    Q_UNUSED(url);
    Q_UNUSED(file);  // the dialog checks the path it asked for
    if (!IsOwnDownload(type, hash_id)) {
        return;
    }
    // Only the id is dropped. attempt_ stays as it is, since the check that follows belongs to the
    // same attempt.
    hash_id_.clear();
    CheckPackage(true);
}

void UpdateVersionDialog::CheckPackage(bool downloaded) {
    // The task gets copies, because the members belong to the dialog's thread and may change or be
    // gone while the file is hashed.
    const quint64 attempt = attempt_;
    const QString path = package_path_;
    const QString expected = expected_digest_;
    // QPromise can be moved but not copied; the shared pointer lets the task hold it and keeps it
    // alive until the result is in.
    auto promise = std::make_shared<QPromise<bool>>();
    // The dialog is the continuation's context: a dialog gone meanwhile
    // gets no call.
    promise->future().then(this, [this, attempt, downloaded](bool matches) {
        OnPackageChecked(attempt, matches, downloaded);
    });
    QThreadPool::globalInstance()->start([promise, path, expected] {
        promise->start();
        // An unreadable file gives an empty digest, which cannot match: onPost lets no empty
        // expected digest through.
        promise->addResult(FileSha256(path) == expected);
        promise->finish();
    });
}

void UpdateVersionDialog::OnPackageChecked(quint64 attempt, bool matches, bool downloaded) {
    // A running hash is not stopped, only ignored. If a check starts under attempt 3 and Cancel
    // raises the counter to 4, its result comes back with 3 and is dropped here.
    if (attempt != attempt_) {
        return;  // cancelled, or the dialog moved on
    }
    if (matches) {
        StartUpdate();
        return;
    }
    // The file is removed on any mismatch, so the next attempt does not find it again. An earlier
    // file is replaced by one new download; a fresh download that fails the check ends the
    // attempt, so this cannot loop.
    QFile::remove(package_path_);
    if (!downloaded) {
        StartDownload();  // the earlier file was not this release's
        return;
    }
    ++attempt_;
    ShowError(DigestFailedText());
    SetDownloading(false);
}

// Does not run the package: it tells the user where it lies and opens its folder. After that a
// forced version ends the application, while an optional one just closes the dialog.
void UpdateVersionDialog::StartUpdate() {
    ++attempt_;
    const QString folder = QFileInfo(package_path_).absolutePath();
    VnToast::GetInstance()->ShowToast(VnToast::kSuccess,
                                      QStringLiteral("更新包已下载至：") + QDir::toNativeSeparators(package_path_));
    if (!options_.open_folder(folder)) {
        // The toast keeps the path; the user may try again or decline.
        SetDownloading(false);
        return;
    }
    if (version_info_->IsForced()) {
        SetDownloading(false);
        AppLifecycle::Get()->ExitApplication();
        return;
    }
    reject();
}

void UpdateVersionDialog::EndAttempt() {
    // Raised even without an open download, since a check may be running at a time when hash_id_
    // is already empty.
    ++attempt_;
    if (hash_id_.isEmpty()) {
        return;
    }
    // The id is cleared before the cancel request goes out. A failure reported during that emit is
    // then no longer the dialog's own and shows no error.
    const QString hash_id = std::exchange(hash_id_, QString());
    emit Hub()->SnReqCancelDownloadByNet(version_info_->GetUrl(), hash_id);
}

void UpdateVersionDialog::ShowError(const QString& text) {
    VnToast::GetInstance()->ShowToast(VnToast::kError, text);
}

}  // namespace vynoa
