#pragma once
// Offers a newer release that the update check found: "忽略" remembers its
// build id and ends the dialog, the close button and Escape end it, and
// "立即更新" (the default: Return) downloads the package into the update folder with a progress bar
// that "取消" stops. A forced release hides "忽略" and the close button.
//
// The package reaches the user only once the SHA-256 of the whole file
// matches the release record: then the toast names the file, the update
// folder is shown with the desktop's handler, and the dialog ends with 0 (a
// forced release ends the program instead). A file whose digest differs is
// deleted. Nothing is ever started from the update folder: installing is
// the user's own step.
//
// Download replies count only with the update package type and the hash id
// this dialog sent with its request (a fresh UUID per attempt). A frameless
// small dialog that deletes itself on close: build it on the heap, open()
// it and act on `finished`. UI thread.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "models/network/NetworkProvider.h"
#include "models/records/AppVersionInfo.h"

namespace Ui {
class UpdateVersionDialog;
}

namespace vynoa {

class UpdateVersionDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // Shows the update folder with the desktop's handler; false when
        // nothing opened it. Default QDesktopServices::openUrl of the folder.
        std::function<bool(const QString& folder)> open_folder;
    };

    UpdateVersionDialog(std::shared_ptr<AppVersionInfo> version_info, QWidget* parent = nullptr);
    UpdateVersionDialog(std::shared_ptr<AppVersionInfo> version_info, QWidget* parent, Options options);
    ~UpdateVersionDialog() override;

    // The package's file name: the last segment of the address's path
    // (query and fragment left out), or empty unless it is 1 to 128 of
    // [A-Za-z0-9._-] and neither "." nor "..".
    static QString PackageFileName(const QString& url);
    // The release's SHA-256 as 64 lower-case hex digits, or empty when the
    // text is not 64 hex digits (of any case).
    static QString ExpectedDigest(const QString& sha256);

public slots:
    // Ends the dialog; a download still running is cancelled first.
    void done(int result) override;

private slots:
    void onIgnore();
    void onPost();
    void onCancel();
    void SlDownloadProgressChanged(QString url, qlonglong progress, qlonglong total_len,
                                   vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id);
    void SlDownloadFail(QString url, QString err_msg, vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id);
    void SlDownloadSuccess(QString url, QString file, vynoa::NetworkProvider::DOWNLOAD_TYPE type, QString hash_id);

private:
    // true: the download page (progress, "取消"); false: the choice page.
    void SetDownloading(bool downloading);
    bool IsOwnDownload(NetworkProvider::DOWNLOAD_TYPE type, const QString& hash_id) const;
    // Hashes the package on the global pool; the verdict comes back to
    // OnPackageChecked on this thread, unless the attempt ended meanwhile.
    void CheckPackage(bool downloaded);
    void OnPackageChecked(quint64 attempt, bool matches, bool downloaded);
    void StartDownload();
    // The verified package is handed to the user.
    void StartUpdate();
    // Stops the running download (if any) and drops what it may still send.
    void EndAttempt();
    void ShowError(const QString& text);

    std::unique_ptr<::Ui::UpdateVersionDialog> ui_;
    std::shared_ptr<AppVersionInfo> version_info_;
    Options options_;
    // The attempt's package path and expected digest.
    QString package_path_;
    QString expected_digest_;
    // The running download's hash id; empty when none runs.
    QString hash_id_;
    // Counts attempts: a digest computed for an ended attempt is dropped.
    quint64 attempt_ = 0;
};

}  // namespace vynoa
