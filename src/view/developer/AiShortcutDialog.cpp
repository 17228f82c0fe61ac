#include "view/developer/AiShortcutDialog.h"

#include <QTextBlock>
#include <QTextDocument>

#include <functional>
#include <utility>

#include "common/Constants.h"
#include "ui_AiShortcutDialog.h"
#include "view/common/DialogSetUp.h"

namespace vynoa {

AiShortcutDialog::AiShortcutDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::AiShortcutDialog>()) {
    ui_->setupUi(this);
    connect(ui_->ok_btn_, &QPushButton::clicked, this, &AiShortcutDialog::OnEnsure);
    connect(ui_->cancel_btn_, &QPushButton::clicked, this, &AiShortcutDialog::OnCancel);
    // Opens in the text box: Return breaks its lines, Ctrl+Return confirms,
    // Tab goes on to the buttons.
    DialogSetUp::ApplyFramed(this)->Default(ui_->ok_btn_)->FirstFocus(ui_->info_input_);
    ui_->info_input_->setAccessibleName(tr("AI快捷设置"));
}

AiShortcutDialog::~AiShortcutDialog() = default;

void AiShortcutDialog::OnEnsure() {
    ParseInputText();
    accept();
}

void AiShortcutDialog::OnCancel() {
    reject();
}

void AiShortcutDialog::ParseInputText() {
    input_text_ = ui_->info_input_->toPlainText();
    const auto text = [](QString* member) { return [member](const QString& value) { *member = value; }; };
    const auto utf8 = [](std::string* member) {
        return [member](const QString& value) { *member = value.toStdString(); };
    };
    // In the order they are tried: the first key a line starts with wins.
    const std::pair<const QString&, std::function<void(const QString&)>> keys[] = {
        {SHORTCUT_KEY_ENGINE, utf8(&engine_)},      {SHORTCUT_KEY_META0, utf8(&meta0_)},
        {SHORTCUT_KEY_META1, utf8(&meta1_)},        {SHORTCUT_KEY_SINGER, text(&singer_)},
        {SHORTCUT_KEY_PHONE_ID, text(&phone_id_)},  {SHORTCUT_KEY_PITCH_ID, text(&pitch_id_)},
        {SHORTCUT_KEY_ENERGY_ID, text(&energy_id_)}, {SHORTCUT_KEY_POWER_ID, text(&power_id_)},
        {SHORTCUT_KEY_WAVE_ID, text(&wave_id_)},
    };
    const QTextDocument* document = ui_->info_input_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        for (const auto& [key, store] : keys) {
            if (line.startsWith(key, Qt::CaseInsensitive)) {
                // The one character after the key separates it from the value.
                store(line.mid(key.size() + 1).trimmed());
                break;
            }
        }
    }
}

}  // namespace vynoa
