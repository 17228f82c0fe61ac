#pragma once
// Asks for the name and the folder of a MIDI export. The top toolbar opens
// it modally when the open work has notes to export (HasExportableNotes),
// builds the path with ExportPath from postSettingResult and calls
// ExportMidiFileLater. Frameless, deletes itself when closed. UI thread only.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vynoa {

class ExportMidiDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportMidiDialog(QWidget* parent = nullptr);

    // The file the export writes: the folder, the platform's separator, the
    // name and ".mid".
    static QString ExportPath(const QString& file_name, const QString& save_path);

    // What tests replace; the program's defaults are set at construction.
    struct Seams {
        // Asks for a folder (a directory dialog titled "选择导出目录",
        // starting from the folder the dialog shows); an empty answer when
        // the user cancels.
        std::function<QString(const QString& shown_folder)> choose_folder;
        // Shows a message (kind 0 information ... 3 error) on the program's
        // VnToast.
        std::function<void(int kind, const QString& text)> toast;
    };
    Seams seams;

    QString FileName() const;
    QString SavePath() const;

signals:
    // The accepted answer: the name (path separators and control characters
    // made "_") and the folder.
    void postSettingResult(const QString& fileName, const QString& savePath);

public slots:
    // Accepts and reports when both name and folder are given; otherwise
    // shows "路径或文件名不能为空哦" and stays open.
    void onPost();
    void onCancel();

private:
    void ChooseFolder();

    QLineEdit* file_name_edit_ = nullptr;
    QLabel* file_path_label_ = nullptr;
    QPushButton* file_save_bt_ = nullptr;
};

}  // namespace vynoa
