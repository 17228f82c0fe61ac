/*
 * Unpacks what NrbfReader stored and finds objects and members in it. A slot is one 32-bit word,
 * which EncodeInline or the reader packs and Slot expands, so both sides must agree on the bit
 * layout. Ids lead to object indices through a table, with a hash for ids outside it. Strings and
 * primitive arrays stay as raw bytes in data_ until Text or PrimitiveElement decodes them.
 */
#include "works/project/legacy/NrbfGraph.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vynoa::legacy {
namespace {

template <typename T>
T LoadLittle(const char* bytes) {
    return qFromLittleEndian<T>(bytes);
}

}  // namespace

int NrbfGraph::FixedSize(NrbfPrimitive type) {
    switch (type) {
    case NrbfPrimitive::kBoolean:
    case NrbfPrimitive::kByte:
    case NrbfPrimitive::kSByte:
        return 1;
    case NrbfPrimitive::kInt16:
    case NrbfPrimitive::kUInt16:
        return 2;
    case NrbfPrimitive::kInt32:
    case NrbfPrimitive::kUInt32:
    case NrbfPrimitive::kSingle:
        return 4;
    case NrbfPrimitive::kDouble:
    case NrbfPrimitive::kInt64:
    case NrbfPrimitive::kUInt64:
    case NrbfPrimitive::kTimeSpan:
    case NrbfPrimitive::kDateTime:
        return 8;
    default:
        // Zero tells callers there is no fixed stride: the reader then walks the elements one by
        // one or refuses the type.
        return 0;
    }
}

NrbfValue NrbfGraph::DecodeFixed(NrbfPrimitive type, const char* bytes) {
    NrbfValue value;
    value.kind = NrbfValue::Kind::kPrimitive;
    value.type = type;
    switch (type) {
    case NrbfPrimitive::kBoolean:
        value.integer = bytes[0] != 0 ? 1 : 0;
        break;
    case NrbfPrimitive::kByte:
        value.integer = static_cast<quint8>(bytes[0]);
        break;
    case NrbfPrimitive::kSByte:
        value.integer = static_cast<qint8>(bytes[0]);
        break;
    case NrbfPrimitive::kInt16:
        value.integer = LoadLittle<qint16>(bytes);
        break;
    case NrbfPrimitive::kUInt16:
        value.integer = LoadLittle<quint16>(bytes);
        break;
    case NrbfPrimitive::kInt32:
        value.integer = LoadLittle<qint32>(bytes);
        break;
    case NrbfPrimitive::kUInt32:
        value.integer = LoadLittle<quint32>(bytes);
        break;
    case NrbfPrimitive::kInt64:
    case NrbfPrimitive::kTimeSpan:
    case NrbfPrimitive::kDateTime:
        value.integer = LoadLittle<qint64>(bytes);
        break;
    case NrbfPrimitive::kUInt64:
        // Values from 2^63 up turn negative here: 2^64 - 1 is held as -1, and a caller has to cast
        // back to quint64.
        value.integer = static_cast<qint64>(LoadLittle<quint64>(bytes));
        break;
    case NrbfPrimitive::kSingle: {
        const quint32 bits = LoadLittle<quint32>(bytes);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        value.real = f;
        break;
    }
    case NrbfPrimitive::kDouble: {
        const quint64 bits = LoadLittle<quint64>(bytes);
        std::memcpy(&value.real, &bits, sizeof value.real);
        break;
    }
    default:
        // Kind and type were set before the switch, so the whole value has to be put back to null.
        value = NrbfValue();
        break;
    }
    return value;
}

qsizetype NrbfGraph::IndexOfId(qint32 id) const {
    if (id > 0 && static_cast<size_t>(id) < dense_ids_.size()) {
        // The table stores index + 1, so an unused entry of 0 comes out as -1.
        return static_cast<qsizetype>(dense_ids_[static_cast<size_t>(id)]) - 1;
    }
    return sparse_ids_.value(id, -1);
}

bool NrbfGraph::AddId(qint32 id, qsizetype index) {
    if (IndexOfId(id) >= 0) {
        return false;
    }
    // The table holds at most one entry per four bytes of the stream.
    const size_t dense_limit = static_cast<size_t>(data_.size() / 4) + 1024;
    // data_ must be set before the first id is added, because its size fixes the bound. With 4000
    // bytes the bound is 1000 + 1024 = 2024: id 2023 goes to the table, id 5000 to the hash. If
    // the bound moved, IndexOfId could look in the table for an id kept in the hash.
    const size_t slot = static_cast<size_t>(id);
    if (id > 0 && slot < dense_limit) {
        if (slot >= dense_ids_.size()) {
            dense_ids_.resize(std::min(dense_limit, std::max(slot + 1, dense_ids_.size() * 2)), 0);
        }
        dense_ids_[slot] = static_cast<qint32>(index + 1);
    } else {
        sparse_ids_.insert(id, index);
    }
    return true;
}

NrbfValue NrbfGraph::Slot(qsizetype slot) const {
    const quint32 encoded = slots_[static_cast<size_t>(slot)];
    NrbfValue value;
    if (encoded == 0) {
        return value;
    }
    // Tested before kPrimitiveSlot, because an inline slot has that bit set too.
    if ((encoded & kInlineSlot) == kInlineSlot) {
        value.kind = NrbfValue::Kind::kPrimitive;
        value.type = static_cast<NrbfPrimitive>((encoded >> kInlineValueBits) & 0x1f);
        // Sign-extend the low bits.
        const quint32 low = encoded & ((quint32(1) << kInlineValueBits) - 1);
        // -1 is stored as 2^25 - 1 with bit 24 set, so 33554431 - 33554432 gives -1 again.
        value.integer = qint64(low) - ((low >> (kInlineValueBits - 1)) ? (qint64(1) << kInlineValueBits) : 0);
        return value;
    }
    if (encoded & kPrimitiveSlot) {
        return primitives_[encoded & ~kPrimitiveSlot];
    }
    value.kind = NrbfValue::Kind::kObject;
    value.integer = qint64(encoded) - 1;
    return value;
}

bool NrbfGraph::EncodeInline(const NrbfValue& value, quint32* slot) {
    constexpr qint64 kLimit = qint64(1) << (kInlineValueBits - 1);
    // The signed 25 bits hold -16777216 to 16777215. Floating types are turned away first, as
    // their value is in the union's other member, real.
    if (value.type == NrbfPrimitive::kDouble || value.type == NrbfPrimitive::kSingle || value.integer < -kLimit ||
        value.integer >= kLimit) {
        return false;
    }
    const auto low = static_cast<quint32>(value.integer) & ((quint32(1) << kInlineValueBits) - 1);
    *slot = kInlineSlot | (quint32(value.type) << kInlineValueBits) | low;
    return true;
}

QString NrbfGraph::Text(const NrbfObject& string) const {
    return QString::fromUtf8(data_.constData() + string.first, string.count);
}

qsizetype NrbfGraph::MemberSlot(const NrbfObject& object, const char* name) const {
    if (object.kind != NrbfObject::Kind::kClass) {
        return -1;
    }
    const std::vector<std::string>& names = ClassOf(object).member_names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            // Slots run parallel to member_names, so the name's position is the offset; the first
            // of two equal names wins.
            return object.first + static_cast<qsizetype>(i);
        }
    }
    return -1;
}

NrbfValue NrbfGraph::PrimitiveElement(const NrbfObject& array, qsizetype i) const {
    const int size = FixedSize(array.element_type);
    if (array.kind != NrbfObject::Kind::kPrimitiveArray || size == 0 || i < 0 || i >= array.count) {
        return NrbfValue();
    }
    // For an Int32 array with first = 100, element 3 starts at byte 100 + 3 * 4 = 112.
    return DecodeFixed(array.element_type, data_.constData() + array.first + i * size);
}

}  // namespace vynoa::legacy
