/*
 * Appends record bytes to a single growing buffer, in call order, so the sequence of calls is the
 * stream's layout. Record methods write a tag byte followed by their fixed fields; the values or
 * elements that a class or array record announces must come from further calls by the caller.
 * Class records share ClassInfo, MemberTypes and TypeInfo for their descriptions, and multi-byte
 * numbers pass through the little-endian integer writers. No method tracks ids, counts or open
 * records, which lets a test leave a stream inconsistent or unterminated. NrbfStringStream shows
 * the shortest complete sequence: header, one record, end marker.
 */
#include "NrbfWriter.h"

#include <QtEndian>

#include <cstring>

namespace vynoa::test {

void NrbfWriter::Header(qint32 root_id, qint32 major, qint32 minor) {
    Byte(Nrbf::kStreamHeader);
    Int32(root_id);
    // The header id sits between the root id and the version pair; callers cannot vary it.
    Int32(-1);
    Int32(major);
    Int32(minor);
}

void NrbfWriter::Library(qint32 id, const std::string& name) {
    Byte(Nrbf::kLibrary);
    Int32(id);
    LengthPrefixed(name);
}

void NrbfWriter::ClassWithTypes(qint32 id, const std::string& name, const std::vector<NrbfMember>& members,
                                qint32 library) {
    Byte(Nrbf::kClassWithMembersAndTypes);
    std::vector<std::string> names;
    // ClassInfo takes bare names because the types do not sit beside them in the stream: they
    // follow after the complete name list.
    for (const auto& member : members) {
        names.push_back(member.name);
    }
    ClassInfo(id, name, names);
    MemberTypes(members);
    Int32(library);
}

void NrbfWriter::SystemClassWithTypes(qint32 id, const std::string& name, const std::vector<NrbfMember>& members) {
    Byte(Nrbf::kSystemClassWithMembersAndTypes);
    std::vector<std::string> names;
    for (const auto& member : members) {
        names.push_back(member.name);
    }
    ClassInfo(id, name, names);
    MemberTypes(members);
}

void NrbfWriter::ClassWithoutTypes(qint32 id, const std::string& name, const std::vector<std::string>& members,
                                   qint32 library) {
    Byte(Nrbf::kClassWithMembers);
    ClassInfo(id, name, members);
    Int32(library);
}

void NrbfWriter::SystemClassWithoutTypes(qint32 id, const std::string& name,
                                         const std::vector<std::string>& members) {
    Byte(Nrbf::kSystemClassWithMembers);
    ClassInfo(id, name, members);
}

// Repeats neither names nor types: metadata_id must be the id of an earlier class record, whose
// member order the following values have to match.
void NrbfWriter::ClassWithId(qint32 id, qint32 metadata_id) {
    Byte(Nrbf::kClassWithId);
    Int32(id);
    Int32(metadata_id);
}

void NrbfWriter::String(qint32 id, const std::string& utf8) {
    Byte(Nrbf::kObjectString);
    Int32(id);
    LengthPrefixed(utf8);
}

void NrbfWriter::Reference(qint32 id) {
    Byte(Nrbf::kMemberReference);
    Int32(id);
}

// Writes nothing for zero or a negative count. A count of 255 still fits the one-byte form, while
// 256 takes the form with a four-byte count.
void NrbfWriter::Nulls(qint32 count) {
    if (count == 1) {
        Null();
    } else if (count > 1 && count < 256) {
        Byte(Nrbf::kObjectNullMultiple256);
        Byte(static_cast<quint8>(count));
    } else if (count > 0) {
        Byte(Nrbf::kObjectNullMultiple);
        Int32(count);
    }
}

void NrbfWriter::ArraySingleObject(qint32 id, qint32 length) {
    Byte(Nrbf::kArraySingleObject);
    Int32(id);
    Int32(length);
}

void NrbfWriter::ArraySingleString(qint32 id, qint32 length) {
    Byte(Nrbf::kArraySingleString);
    Int32(id);
    Int32(length);
}

void NrbfWriter::ArraySinglePrimitive(qint32 id, Prim primitive, qint32 length) {
    Byte(Nrbf::kArraySinglePrimitive);
    Int32(id);
    Int32(length);
    Byte(static_cast<quint8>(primitive));
}

void NrbfWriter::BinaryArray(qint32 id, quint8 shape, const std::vector<qint32>& lengths, const NrbfType& element) {
    Byte(Nrbf::kBinaryArray);
    Int32(id);
    Byte(shape);
    // The rank is taken from the number of lengths, so the two cannot disagree even in a
    // deliberately odd stream.
    Int32(static_cast<qint32>(lengths.size()));
    for (qint32 length : lengths) {
        Int32(length);
    }
    // Shapes from this value up carry one lower bound per dimension between the lengths and the
    // element type. They are written as zero, but must be present or the type byte would be read
    // as part of a bound.
    if (shape >= Nrbf::kShapeSingleOffset) {
        for (size_t i = 0; i < lengths.size(); ++i) {
            Int32(0);
        }
    }
    Byte(element.binary);
    TypeInfo(element);
}

void NrbfWriter::Int16(qint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    bytes_.append(bytes, 2);
}

void NrbfWriter::Int32(qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    bytes_.append(bytes, 4);
}

void NrbfWriter::Int64(qint64 value) {
    char bytes[8];
    qToLittleEndian(value, bytes);
    bytes_.append(bytes, 8);
}

void NrbfWriter::Float(float value) {
    // Copying the bit pattern, rather than converting the number, lets Int32 handle the byte order
    // and keeps NaN and infinity intact.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Int32(static_cast<qint32>(bits));
}

void NrbfWriter::Double(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Int64(static_cast<qint64>(bits));
}

// The prefix counts bytes, not characters, lowest seven bits first, with the high bit set while
// more groups follow. A length of 200 gives 0xC8 then 0x01. The loop runs at least once, so an
// empty string still gets its single zero byte.
void NrbfWriter::LengthPrefixed(const std::string& utf8) {
    quint32 length = static_cast<quint32>(utf8.size());
    do {
        quint8 group = length & 0x7f;
        length >>= 7;
        Byte(length != 0 ? (group | 0x80) : group);
    } while (length != 0);
    bytes_.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void NrbfWriter::ClassInfo(qint32 id, const std::string& name, const std::vector<std::string>& members) {
    Int32(id);
    LengthPrefixed(name);
    Int32(static_cast<qint32>(members.size()));
    for (const auto& member : members) {
        LengthPrefixed(member);
    }
}

// Two passes are needed: the type bytes of the whole member list come first, then the extra
// details of those types that have some, in the same order.
void NrbfWriter::MemberTypes(const std::vector<NrbfMember>& members) {
    for (const auto& member : members) {
        Byte(member.type.binary);
    }
    for (const auto& member : members) {
        TypeInfo(member.type);
    }
}

void NrbfWriter::TypeInfo(const NrbfType& type) {
    switch (type.binary) {
    case Nrbf::kTypePrimitive:
    case Nrbf::kTypePrimitiveArray:
        Byte(static_cast<quint8>(type.primitive));
        break;
    case Nrbf::kTypeSystemClass:
        LengthPrefixed(type.class_name);
        break;
    case Nrbf::kTypeClass:
        LengthPrefixed(type.class_name);
        Int32(type.library);
        break;
    // The remaining types are fully described by their type byte, so adding anything here would
    // shift the rest of the record.
    default:
        break;
    }
}

QByteArray NrbfStringStream(const std::string& utf8) {
    NrbfWriter writer;
    writer.Header(1);
    writer.String(1, utf8);
    writer.MessageEnd();
    return writer.Bytes();
}

}  // namespace vynoa::test
