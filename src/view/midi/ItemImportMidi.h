#pragma once
// One row of the MIDI import list: a check box, the track's name and its
// note count. The box writes the record's `selected` flag. UI thread only.

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace vynoa {

class SimpleMidiTrack;

class ItemImportMidi : public QWidget {
    Q_OBJECT
public:
    ItemImportMidi(std::shared_ptr<SimpleMidiTrack> track, QWidget* parent);

    const std::shared_ptr<SimpleMidiTrack>& Track() const { return track_; }
    // The row's check box, the part of it that Tab reaches (named after the
    // track for screen readers).
    QCheckBox* Box() const { return item_cb_; }

public slots:
    // Stores the box's state in the record.
    void check(int state);

private:
    std::shared_ptr<SimpleMidiTrack> track_;
    QCheckBox* item_cb_ = nullptr;
};

}  // namespace vynoa
