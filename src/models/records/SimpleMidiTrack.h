#pragma once
// One track offered by the MIDI import. Made with std::make_shared.

#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class SimpleMidiTrack {
public:
    SimpleMidiTrack(const QString& name, const QString& note_count) : name_(name), note_count_(note_count) {}

    VYNOA_FIELD(QString, Name, name_, {});
    VYNOA_FIELD(QString, NoteCount, note_count_, {});  // decimal number of notes
    VYNOA_FLAG(Selected, selected_, true);
};

}  // namespace vynoa
