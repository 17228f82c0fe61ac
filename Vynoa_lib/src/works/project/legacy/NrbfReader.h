#pragma once
// Reads .NET remoting binary streams (the object graphs a .NET binary
// serializer writes) from bytes in memory, one stream after another.
//
// Every length and count in the input is checked against the bytes left
// before anything is allocated, and elements of object arrays are limited
// over all streams of one reader (a run of nulls is a few bytes however long),
// so time and memory grow linearly with the input. Method-call and
// method-return records are refused: only plain object graphs are read.

#include "works/project/legacy/NrbfGraph.h"

#include <QByteArray>
#include <QSet>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace vynoa::legacy {

class NrbfReader {
public:
    // Most object-array elements (including nulls) over all streams read.
    static constexpr qint64 kDefaultMaxArrayElements = qint64(1) << 24;

    explicit NrbfReader(QByteArray data, qint64 max_array_elements = kDefaultMaxArrayElements);

    // Reads the next stream, from its header to its end record, into `graph`.
    // False when the stream is damaged or not a plain object graph (see
    // Error()); the reader is then at an unspecified position.
    bool ReadStream(NrbfGraph* graph);

    // Bytes consumed so far.
    qsizetype Position() const { return position_; }
    // Why the last ReadStream failed (a fixed text), or null.
    const char* Error() const { return error_; }

private:
    // An object whose member or element values are still to be read.
    struct Frame {
        qsizetype next;    // next slot to fill
        qsizetype end;     // one past its last slot
        qsizetype base;    // its first slot
        qint32 layout;     // its class index (member types), -1 for an array
    };

    void StartStream(NrbfGraph* graph);
    qint32 ReadHeader();  // returns the root id
    void ReadLibrary();
    void ReadValues();
    qsizetype ReadObjectRecord(quint8 type);
    qsizetype ReadClassRecord(quint8 type);
    qsizetype ReadClassWithId();
    qsizetype ReadBinaryArray();
    qsizetype NewObject(NrbfObject object);
    qsizetype NewObjectArray(qint32 id, qint64 count);
    qsizetype NewPrimitiveArray(qint32 id, NrbfPrimitive type, qint64 count);
    void ReserveSlots(NrbfObject& object, qint64 count, qint32 layout);
    void ReadPrimitive(NrbfPrimitive type, NrbfValue* out);
    // Reads a primitive into `slot`.
    void ReadPrimitiveSlot(NrbfPrimitive type, qsizetype slot);
    void SkipPrimitives(NrbfPrimitive type, qint64 count);
    void ResolveReferences();

    quint8 Byte();
    qint32 Int32();
    qint32 Id();
    qsizetype Left() const { return data_.size() - position_; }
    const char* Take(qsizetype bytes);
    // A length-prefixed UTF-8 string: its offset in the data, and its length.
    qsizetype StringLength();
    std::string ShortString();

    QByteArray data_;
    qsizetype position_ = 0;
    qint64 array_elements_left_;
    const char* error_ = nullptr;

    // State of the stream being read.
    NrbfGraph* graph_ = nullptr;
    std::vector<Frame> frames_;
    // Per class: each member's primitive type when its value is written
    // inline without a record, else kNone; empty for a class without types.
    std::vector<std::vector<NrbfPrimitive>> layouts_;
    // Slots holding references, with the ids they refer to.
    std::vector<std::pair<qsizetype, qint32>> references_;
    // Member slots of the objects being read that are still empty: each needs
    // at least a byte more, so they may not outnumber the bytes left.
    qint64 open_member_slots_ = 0;
    QSet<qint32> libraries_;
};

}  // namespace vynoa::legacy
