#pragma once
// The object graph of one .NET remoting binary stream: every object the
// stream holds, with its member or element values, and the stream's root.
// Built by NrbfReader; read by the legacy model mapping.

#include "works/project/legacy/NrbfFormat.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace vynoa::legacy {

// One member or array element: null, a primitive, or an object of the graph
// (by index into NrbfGraph's objects; references are resolved when the stream
// ends, so a graph holds no dangling reference).
struct NrbfValue {
    enum class Kind : quint8 { kNull, kPrimitive, kObject };

    Kind kind = Kind::kNull;
    NrbfPrimitive type = NrbfPrimitive::kNone;  // kPrimitive only
    union {
        qint64 integer = 0;  // integers, Boolean (0/1), Char (code point), TimeSpan and DateTime ticks; object index
        double real;         // Double and Single
    };

    bool IsNull() const { return kind == Kind::kNull; }
    bool IsObject() const { return kind == Kind::kObject; }
    bool Is(NrbfPrimitive t) const { return kind == Kind::kPrimitive && type == t; }
    qsizetype ObjectIndex() const { return static_cast<qsizetype>(integer); }
};

// The member layout of a class, shared by every object that reuses it.
struct NrbfClass {
    std::string name;
    std::vector<std::string> member_names;
};

struct NrbfObject {
    enum class Kind : quint8 {
        kClass,           // member values in slots [first, first + count)
        kString,          // UTF-8 text at bytes [first, first + count) of the stream data
        kArray,           // element values in slots [first, first + count), row-major
        kPrimitiveArray,  // `count` elements of `element_type` from byte `first` (Char and Decimal: variable size)
    };

    Kind kind = Kind::kClass;
    NrbfPrimitive element_type = NrbfPrimitive::kNone;
    qint32 id = 0;
    qint32 class_index = -1;  // kClass only
    qsizetype first = 0;
    qsizetype count = 0;
};

// Read-only once built; copies share the stream's bytes.
class NrbfGraph {
public:
    const QByteArray& Data() const { return data_; }
    qsizetype RootIndex() const { return root_; }
    qsizetype ObjectCount() const { return static_cast<qsizetype>(objects_.size()); }
    const NrbfObject& Object(qsizetype index) const { return objects_[static_cast<size_t>(index)]; }
    const NrbfClass& ClassOf(const NrbfObject& object) const {
        return classes_[static_cast<size_t>(object.class_index)];
    }
    qsizetype SlotCount() const { return static_cast<qsizetype>(slots_.size()); }
    NrbfValue Slot(qsizetype slot) const;
    // Total UTF-8 bytes of all string objects.
    qsizetype StringBytes() const { return string_bytes_; }

    // The index of the object with this id, or -1.
    qsizetype IndexOfId(qint32 id) const;
    // A string object's text.
    QString Text(const NrbfObject& string) const;
    // A class object's member by name (its slot), or -1.
    qsizetype MemberSlot(const NrbfObject& object, const char* name) const;
    // Element `i` of a primitive array of a fixed-size type, widened like a
    // member value; a null value for Char and Decimal arrays.
    NrbfValue PrimitiveElement(const NrbfObject& array, qsizetype i) const;

    // The wire size of a fixed-size primitive; 0 for Char and Decimal
    // (variable) and for Null and String (no value type).
    static int FixedSize(NrbfPrimitive type);
    // The value of a fixed-size primitive from its FixedSize(type) bytes.
    static NrbfValue DecodeFixed(NrbfPrimitive type, const char* bytes);

private:
    friend class NrbfReader;

    // Records `index` under `id`; false when the id is taken.
    bool AddId(qint32 id, qsizetype index);

    QByteArray data_;
    std::vector<NrbfObject> objects_;
    std::vector<NrbfClass> classes_;
    // Four bytes a slot keep the largest arrays small. A slot is 0 for null,
    // an object index + 1, kInlineSlot with the type and a small integer
    // (most values: positions, keys, flags), or kPrimitiveSlot with an index
    // into primitives_ for the other primitives.
    static constexpr quint32 kPrimitiveSlot = quint32(1) << 31;
    static constexpr quint32 kInlineSlot = quint32(3) << 30;
    static constexpr int kInlineValueBits = 25;  // signed; the type takes bits 25 to 29
    static constexpr qsizetype kMaxObjects = (qsizetype(1) << 31) - 1;
    static constexpr qsizetype kMaxPrimitives = qsizetype(1) << 30;
    // The slot for a primitive, when it fits in one.
    static bool EncodeInline(const NrbfValue& value, quint32* slot);
    std::vector<quint32> slots_;
    std::vector<NrbfValue> primitives_;
    // Ids are small and dense in a stream a serializer writes: those below a
    // bound tied to the stream's size live in a table, others in a hash.
    std::vector<qint32> dense_ids_;  // index + 1, 0 for none
    QHash<qint32, qsizetype> sparse_ids_;
    qsizetype root_ = -1;
    qsizetype string_bytes_ = 0;
};

}  // namespace vynoa::legacy
