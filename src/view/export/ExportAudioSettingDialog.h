#pragma once
// The audio export's settings dialog: file name, folder, range (whole song
// or the loop region), one mixed file or one file per track, mono or
// stereo, format, bit rate or depth, and sample rate; "确认" starts an export
// and "取消" closes. It owns the export's progress window; its presenter
// (ExportAudioPresenter) holds the choices and the attempt's state.
//
// Open it with Open(parent): window-modal on the parent's window, deleted
// when it closes. Frameless and translucent. UI thread.
//
// Keys: Tab reaches every field; the format, bit-rate and sample-rate
// fields step through their choices with the arrows and open their list
// with Space; Return exports ("确认" is the default) unless the focus is on
// another button.

#include <QDialog>
#include <QPointer>

#include <functional>

#include "models/module/ScopedSeam.h"
#include "view/export/ExportAudioSettingViewInterface.h"

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vynoa {

class ExportAudioPresenter;
class ExportAudioProgressDialog;

class ExportAudioSettingDialog : public QDialog, public ExportAudioSettingViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::ExportAudioSettingViewInterface)
public:
    // How long the progress window shows "导出完成" after the dialog closed.
    static constexpr int kDoneShowMs = 1500;

    // The folder chooser, process-wide; `Functions{}` is the program's
    // (QFileDialog::getExistingDirectory). A test answers with a
    // `ExportAudioSettingDialog::Scoped`.
    struct Functions {
        // Asks for the export folder, starting from the one the dialog
        // shows; empty when the user cancelled.
        std::function<QString(const QString& shown_folder)> choose_folder = ProgramChooseFolder;

        static QString ProgramChooseFolder(const QString& shown_folder);
    };
    using Scoped = ScopedSeam<Functions>;

    // The entry of the editor's audio export: interrupts the rendering in
    // progress, then opens a new dialog window-modal on `parent` (QDialog::open).
    static ExportAudioSettingDialog* Open(QWidget* parent);

    explicit ExportAudioSettingDialog(QWidget* parent = nullptr);
    ~ExportAudioSettingDialog() override;

    ExportAudioPresenter* Presenter() const { return presenter_; }
    // The progress window while the dialog holds it (null once handed back).
    ExportAudioProgressDialog* ProgressDialog() const { return progress_; }

    // ---- BaseViewInterface ----
    void InitView() override;
    void InitConnect() override;

    // ---- ExportAudioSettingViewInterface ----
    void ShowSetting(const ExportAudioSetting& setting) override;
    void ShowProgressState(int state) override;
    void ShowProgress(int percent) override;
    void HideProgress() override;
    void FinishExport() override;
    void CloseDialog() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onNameChanged(const QString& str);
    void onCb1Check();
    void onCb2Check();
    void onCb3Check();
    void onCbox1Change(QAction* action);
    void onCbox2Change(QAction* action);
    void onCbox3Change(QAction* action);
    void onChooseFolder();
    void onPost();
    void onCancel();

private:
    QWidget* AddRow(QLayout* body, const QString& caption);
    QButtonGroup* AddChoiceRow(QLayout* body, const QString& caption, const char* group_name, const char* first_name,
                               const QString& first, const char* second_name, const QString& second);
    QWidget* AddMenuField(QLayout* body, const QString& caption, int index, QLabel** text_label);
    // The menu of `field`'s choices at `place` (global).
    void OpenMenu(QWidget* field, const QPoint& place);
    // The choice `step` entries after `field`'s (none past either end).
    void StepChoice(QWidget* field, int step);

    ExportAudioPresenter* presenter_ = nullptr;
    QPointer<ExportAudioProgressDialog> progress_;

    QLineEdit* name_edit_ = nullptr;
    QLabel* path_label_ = nullptr;
    QPushButton* folder_button_ = nullptr;
    QButtonGroup* range_group_ = nullptr;
    QButtonGroup* tracks_group_ = nullptr;
    QButtonGroup* channels_group_ = nullptr;
    QWidget* format_field_ = nullptr;
    QWidget* bit_field_ = nullptr;
    QWidget* sample_field_ = nullptr;
    QLabel* format_label_ = nullptr;
    QLabel* bit_label_ = nullptr;
    QLabel* sample_label_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* post_button_ = nullptr;
};

}  // namespace vynoa
