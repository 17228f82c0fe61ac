#pragma once
// A developer's dialog with one text box: lines of a key, one separator
// character (any) and a value, for the keys "engine", "meta0", "meta1",
// "singer", "phoneid", "pitchid", "energyid", "powerid" and "waveid"
// (SHORTCUT_KEY_* of common/Constants.h). "确认" reads the lines into the
// dialog's values and accepts; "取消" rejects. Keys match at the start of a
// line without regard to case, in that order; the value is the rest of the
// line after the separator, trimmed; a later line wins, and a key no line
// names keeps its earlier value. The values stay readable after exec().
//
// An ordinary framed dialog, kept after closing (its owner deletes it).
// Nothing in the program opens it. UI thread.

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

namespace Ui {
class AiShortcutDialog;
}

namespace vynoa {

class AiShortcutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AiShortcutDialog(QWidget* parent = nullptr);
    ~AiShortcutDialog() override;

    // Reads the box's lines into the values below.
    void ParseInputText();

    QString GetSinger() const { return singer_; }
    QString GetPitchId() const { return pitch_id_; }
    QString GetPhoneId() const { return phone_id_; }
    QString GetEnergyId() const { return energy_id_; }
    QString GetPowerId() const { return power_id_; }
    QString GetWaveId() const { return wave_id_; }
    // UTF-8.
    std::string GetMeta0() const { return meta0_; }
    std::string GetMeta1() const { return meta1_; }
    std::string GetEngine() const { return engine_; }
    // The box's whole text at the last confirmation.
    QString GetInputText() const { return input_text_; }

private slots:
    void OnEnsure();
    void OnCancel();

private:
    std::unique_ptr<::Ui::AiShortcutDialog> ui_;
    QString singer_;
    QString pitch_id_;
    QString phone_id_;
    QString energy_id_;
    QString power_id_;
    QString wave_id_;
    std::string meta0_;
    std::string meta1_;
    std::string engine_;
    QString input_text_;
};

}  // namespace vynoa
