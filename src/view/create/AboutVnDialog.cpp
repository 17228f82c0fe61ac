#include "view/create/AboutVnDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QUrl>

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "ui_AboutVnDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

namespace {

constexpr char kLicenseResource[] = ":/about/license";
constexpr char kLicenseFileName[] = "license.txt";

// The picture ":/img/home/<name>" drawn at the label's size for the screen's
// pixel ratio.
void ShowLogo(QLabel* label, const char* name, qreal ratio) {
    const QIcon icon(QStringLiteral(":/img/home/%1").arg(QLatin1String(name)));
    label->setPixmap(icon.pixmap(label->size(), ratio));
}

}  // namespace

AboutVnDialog::AboutVnDialog(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::AboutVnDialog>()) {
    ui_->setupUi(this);
    // It only shows something: Return closes it, as the close button does;
    // it opens with the focus on its body, Tab going on to the documents.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(ui_->label_5)
        ->Close(ui_->close_bt)
        ->Default(ui_->close_bt);

    connect(ui_->bt1, &QPushButton::clicked, this, &AboutVnDialog::onBt1Click);
    connect(ui_->bt2, &QPushButton::clicked, this, &AboutVnDialog::onBt2Click);
    connect(ui_->bt3, &QPushButton::clicked, this, &AboutVnDialog::onBt3Click);

    ui_->version_name_text_label->setText(tr("当前版本 ") + QCoreApplication::applicationVersion());

    const qreal ratio = devicePixelRatioF();
    ShowLogo(ui_->logo_img, "vynoa_logo", ratio);
    ShowLogo(ui_->logo_v, "logo_v", ratio);
    ShowLogo(ui_->logo_n, "logo_n", ratio);
}

AboutVnDialog::~AboutVnDialog() = default;

QString AboutVnDialog::LicenseFilePath() {
    return QDir(FileUtils::GetAboutDir()).filePath(QLatin1String(kLicenseFileName));
}

void AboutVnDialog::onBt1Click() {
    QDesktopServices::openUrl(QUrl(URL_USER_AGREEMENT));
    accept();
}

void AboutVnDialog::onBt2Click() {
    QDesktopServices::openUrl(QUrl(URL_PRIVACY_POLICY));
    accept();
}

void AboutVnDialog::onBt3Click() {
    const QString target = LicenseFilePath();
    // QFile::copy never overwrites: a notice copied by an earlier click stays
    // as it is, and a failed copy leaves nothing to report.
    QFile::copy(QLatin1String(kLicenseResource), target);
    // A local file's URL: "file:///" glued to an absolute path would name
    // "file:////home/...", which is no file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
    accept();
}

}  // namespace vynoa
