#pragma once
// Lists the tracks of a MIDI file for import (one ItemImportMidi row per
// SimpleMidiTrack record, which the rows' boxes write) and asks whether the
// tempo marks and the lyrics come along. The track view opens it modally
// after ImportMidiFile and reads the records' `selected` flags on
// ConfirmImport. Frameless, deletes itself when closed. UI thread only.
//
// Keys: Tab goes through the rows' check boxes (Space ticks one), the two
// boxes under the list and the buttons; Return anywhere but on "取消" is
// "确认", the dialog's default.

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace vynoa {

class SimpleMidiTrack;

class ImportMidiDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportMidiDialog(QWidget* parent = nullptr);

    // Appends one row per record, in order.
    void SetMidiTracks(const QList<std::shared_ptr<SimpleMidiTrack>>& tracks);

signals:
    // The user confirmed: replace the work's tempo marks with the file's
    // (`isAddBpm`); keep the file's lyrics (`isAddLyric`, else every note
    // sings "啦"/"la").
    void ConfirmImport(bool isAddBpm, bool isAddLyric);

public slots:
    void onPost();
    void onCancel();

private:
    QListWidget* list_view_ = nullptr;
    QCheckBox* import_bpm_cb_ = nullptr;
    QCheckBox* impot_lrc_cb_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* post_button_ = nullptr;
};

}  // namespace vynoa
