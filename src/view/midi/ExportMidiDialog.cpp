/*
 * A small form that turns a typed name and a picked folder into one signal. The constructor builds
 * both rows and the buttons, fills the seams and wires the clicks. The line edit and the folder
 * label are the only store of the answer: FileName and SavePath read them back, and ChooseFolder
 * overwrites the label. Confirming checks both for emptiness, cleans the name, emits
 * postSettingResult and then accepts; no file is written here. The receiver joins the two parts
 * with ExportPath.
 */
#include "view/midi/ExportMidiDialog.h"

#include "view/common/DialogSetUp.h"
#include "view/common/FileDialogFolders.h"
#include "view/common/VnToast.h"
#include "view/midi/MidiDialogStyle.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vynoa {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 191;
// Limits what the user types; ExportPath adds the suffix afterwards, so a full 20-character name
// becomes a 24-character file name.
constexpr int kMaxNameLength = 20;
constexpr int kCaptionWidth = 50;
constexpr int kFolderButtonSize = 14;

// Qt reads eight hex digits with alpha first: CC is 204 of 255, so the text is white at 80 %
// opacity.
const QString kCaptionStyle = QStringLiteral("QLabel { color: #CCFFFFFF; font-size: 12px; }");
const QString kEditStyle = QStringLiteral(
    "QLineEdit { color: #CCFFFFFF; font-size: 10px; background-color: #1C1F22; border: none;"
    " border-radius: 4px; padding-left: 4px; }");
// Matched by object name, so the background stays on the box and does not spread to the label and
// button inside it.
const QString kFolderBoxStyle =
    QStringLiteral("QWidget#file_path_box { background-color: #1C1F22; border-radius: 4px; }");
const QString kFolderLabelStyle = QStringLiteral("QLabel { color: #CCFFFFFF; font-size: 10px; }");
const QString kFolderButtonStyle = QStringLiteral("QPushButton { border: none; background: transparent; }");

// A name that stays one file inside the chosen folder: no separator, no
// control character.
QString SafeFileName(const QString& name) {
    QString safe = name;
    // One character replaces one, so the length does not change and a name that was not empty
    // stays that way: "a/b\c" becomes "a_b_c".
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) {
            c = QLatin1Char('_');
        }
    }
    return safe;
}

// The shared fixed width makes the fields of both rows begin at the same x.
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(kCaptionWidth);
    label->setStyleSheet(kCaptionStyle);
    return label;
}

}  // namespace

ExportMidiDialog::ExportMidiDialog(QWidget* parent) : QDialog(parent) {
    setFixedSize(kWidth, kHeight);
    const midi_dialog::Frame frame = midi_dialog::AddTitleAndBody(this, tr("MIDI 导出设置"));
    QWidget* body = frame.body;

    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(40, 30, 40, 10);
    content->setSpacing(20);

    auto* name_row = new QHBoxLayout();
    name_row->addWidget(Caption(tr("文件名称"), body));
    file_name_edit_ = new QLineEdit(body);
    file_name_edit_->setObjectName(QStringLiteral("file_name_edit"));
    file_name_edit_->setAccessibleName(tr("文件名称"));
    file_name_edit_->setMaxLength(kMaxNameLength);
    file_name_edit_->setStyleSheet(kEditStyle);
    name_row->addWidget(file_name_edit_, 1);
    content->addLayout(name_row);

    auto* folder_row = new QHBoxLayout();
    folder_row->addWidget(Caption(tr("存储位置"), body));
    auto* folder_box = new QWidget(body);
    folder_box->setObjectName(QStringLiteral("file_path_box"));
    folder_box->setAttribute(Qt::WA_StyledBackground);
    folder_box->setStyleSheet(kFolderBoxStyle);
    auto* folder_layout = new QHBoxLayout(folder_box);
    folder_layout->setContentsMargins(4, 3, 4, 3);
    folder_layout->setSpacing(7);
    // writableLocation can answer with an empty string; the label then starts empty and onPost
    // refuses until a folder is chosen.
    file_path_label_ = new QLabel(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), folder_box);
    file_path_label_->setObjectName(QStringLiteral("file_path_label"));
    file_path_label_->setStyleSheet(kFolderLabelStyle);
    folder_layout->addWidget(file_path_label_, 1);
    file_save_bt_ = new QPushButton(folder_box);
    file_save_bt_->setObjectName(QStringLiteral("file_save_bt"));
    file_save_bt_->setAccessibleName(tr("选择导出目录"));
    file_save_bt_->setFixedSize(kFolderButtonSize, kFolderButtonSize);
    file_save_bt_->setStyleSheet(kFolderButtonStyle);
    // Asks for the icon at physical size, at ratio 2 for 28 by 28 pixels, and then marks the
    // pixmap with the ratio so that its logical size is scaled back. Without a primary screen the
    // ratio is 1.
    const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    QPixmap icon = QIcon(QStringLiteral(":/img/tips/open_file"))
                       .pixmap(QSize(kFolderButtonSize, kFolderButtonSize) * ratio);
    icon.setDevicePixelRatio(ratio);
    file_save_bt_->setIcon(QIcon(icon));
    file_save_bt_->setIconSize(QSize(kFolderButtonSize, kFolderButtonSize));
    folder_layout->addWidget(file_save_bt_);
    folder_row->addWidget(folder_box, 1);
    content->addLayout(folder_row);
    content->addStretch(1);

    const midi_dialog::Buttons buttons =
        midi_dialog::AddButtons(content, body, tr("取消"), tr("确认"), QMargins(), content->spacing());

    // Both members are looked up at the moment of use, so a replacement set after construction
    // takes effect at once. The toast instance, too, is fetched per message and not held.
    seams.choose_folder = &FileDialogFolders::ChooseExportFolder;
    seams.toast = [](int kind, const QString& text) { VnToast::GetInstance()->ShowToast(kind, text); };

    // Opens in the name field, its text selected; Return confirms, but on
    // the folder button or "取消", which answer it themselves.
    DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
        ->Title(frame.title)
        ->Default(buttons.post)
        ->FirstFocus(file_name_edit_);

    connect(file_save_bt_, &QPushButton::clicked, this, &ExportMidiDialog::ChooseFolder);
    connect(buttons.post, &QPushButton::clicked, this, &ExportMidiDialog::onPost);
    connect(buttons.cancel, &QPushButton::clicked, this, &ExportMidiDialog::onCancel);
}

// Joins the parts without cleaning them, so it expects the name as postSettingResult delivers it.
// Where the separator is "/", "song" in "/home/me" gives "/home/me/song.mid".
QString ExportMidiDialog::ExportPath(const QString& file_name, const QString& save_path) {
    return save_path + QDir::separator() + file_name + QStringLiteral(".mid");
}

// The raw text as typed; the cleaned form exists only in the signal.
QString ExportMidiDialog::FileName() const {
    return file_name_edit_->text();
}

QString ExportMidiDialog::SavePath() const {
    return file_path_label_->text();
}

void ExportMidiDialog::onPost() {
    const QString name = FileName();
    const QString folder = SavePath();
    if (name.isEmpty() || folder.isEmpty()) {
        seams.toast(VnToast::kInfo, tr("路径或文件名不能为空哦"));
        return;
    }
    // Emitted before accept(), so a directly connected receiver has the answer before accepted()
    // fires and the dialog closes.
    emit postSettingResult(SafeFileName(name), folder);
    accept();
}

void ExportMidiDialog::onCancel() {
    reject();
}

void ExportMidiDialog::ChooseFolder() {
    // A cancelled chooser keeps the folder the user had.
    const QString folder = seams.choose_folder(SavePath());
    if (!folder.isEmpty()) {
        file_path_label_->setText(folder);
    }
}

}  // namespace vynoa
