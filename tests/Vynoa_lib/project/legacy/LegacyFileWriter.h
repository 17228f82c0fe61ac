#pragma once
// Legacy ".vynp" files built from a description of the legacy model, in
// several record shapes, so that one model can be written the ways a .NET
// serializer (or another writer of the format) may write it.

#include "works/project/legacy/LegacyModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

namespace vynoa::test {

enum class LegacyShape {
    // As the .NET binary serializer writes: libraries, class records with
    // member types, metadata reused by id, objects referenced and written
    // after their holder, repeated strings referenced by id, generic lists
    // with spare capacity as null runs (empty lists share one empty array),
    // and members the import does not read (Char, Decimal, TimeSpan,
    // DateTime, a primitive array).
    kSerializer,
    // Class records without member types (typed primitive records), every
    // object nested inline where it is used, plain arrays for the lists, a
    // library record between values, members in another order.
    kInline,
    // Class records with types, generic lists whose items are inline binary
    // arrays of inline objects, long null runs, large scattered ids, and
    // rectangular and jagged arrays among the unread members.
    kBinaryArrays,
};

const QList<LegacyShape>& AllLegacyShapes();
const char* LegacyShapeName(LegacyShape shape);

// The file's three streams: the magic, the version text and the model. A
// null QString (name, lyric) is written as a null reference.
QByteArray WriteLegacyFile(const legacy::VNAppModel& model, LegacyShape shape, const std::string& magic = "VYNP",
                           const std::string& version = "2.1.0");

// The magic and version streams of a valid file, for files whose model
// stream a test writes itself.
QByteArray LegacyFileHead();

// Building blocks of a description.
legacy::VNNote LegacyNote(int start, int width, int key, const QString& lyric, int skip = 0);
std::shared_ptr<legacy::VNSingingTrack> LegacySingingTrack(const QString& name, QList<legacy::VNNote> notes);
// 120 BPM at tick 0, 4/4 at bar 0, one singing track with two notes.
legacy::VNAppModel SmallLegacyModel();

}  // namespace vynoa::test
