#pragma once
// Writes .NET remoting binary records, one call per record (or per untyped
// value), for tests that need streams in every shape the format allows,
// damaged ones included. It checks nothing: the caller decides what the bytes
// say.

#include "works/project/legacy/NrbfFormat.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>
#include <vector>

namespace vynoa::test {

namespace Nrbf = legacy::NrbfWire;
using Prim = legacy::NrbfPrimitive;

// The declared type of one member (or of an array's elements).
struct NrbfType {
    quint8 binary = Nrbf::kTypeObject;
    Prim primitive = Prim::kNone;  // kTypePrimitive and kTypePrimitiveArray
    std::string class_name;        // kTypeSystemClass and kTypeClass
    qint32 library = 0;            // kTypeClass

    static NrbfType Primitive(Prim primitive) { return {Nrbf::kTypePrimitive, primitive, {}, 0}; }
    static NrbfType PrimitiveArray(Prim primitive) { return {Nrbf::kTypePrimitiveArray, primitive, {}, 0}; }
    static NrbfType Of(quint8 binary) { return {binary, Prim::kNone, {}, 0}; }
    static NrbfType String() { return Of(Nrbf::kTypeString); }
    static NrbfType Object() { return Of(Nrbf::kTypeObject); }
    static NrbfType ObjectArray() { return Of(Nrbf::kTypeObjectArray); }
    static NrbfType StringArray() { return Of(Nrbf::kTypeStringArray); }
    static NrbfType SystemClass(std::string name) { return {Nrbf::kTypeSystemClass, Prim::kNone, std::move(name), 0}; }
    static NrbfType Class(std::string name, qint32 library) {
        return {Nrbf::kTypeClass, Prim::kNone, std::move(name), library};
    }
};

struct NrbfMember {
    std::string name;
    NrbfType type;
};

class NrbfWriter {
public:
    const QByteArray& Bytes() const { return bytes_; }

    void Header(qint32 root_id, qint32 major = 1, qint32 minor = 0);
    void MessageEnd() { Byte(Nrbf::kMessageEnd); }
    void Library(qint32 id, const std::string& name);

    // Class records: with member types (system or of a library) and without.
    void ClassWithTypes(qint32 id, const std::string& name, const std::vector<NrbfMember>& members,
                        qint32 library);
    void SystemClassWithTypes(qint32 id, const std::string& name, const std::vector<NrbfMember>& members);
    void ClassWithoutTypes(qint32 id, const std::string& name, const std::vector<std::string>& members,
                           qint32 library);
    void SystemClassWithoutTypes(qint32 id, const std::string& name, const std::vector<std::string>& members);
    void ClassWithId(qint32 id, qint32 metadata_id);

    void String(qint32 id, const std::string& utf8);
    void Reference(qint32 id);
    void Null() { Byte(Nrbf::kObjectNull); }
    // A run of nulls in an array: the short form up to 255, else the long one.
    void Nulls(qint32 count);
    // A typed primitive record; its untyped value follows.
    void Typed(Prim primitive) {
        Byte(Nrbf::kMemberPrimitiveTyped);
        Byte(static_cast<quint8>(primitive));
    }

    void ArraySingleObject(qint32 id, qint32 length);
    void ArraySingleString(qint32 id, qint32 length);
    void ArraySinglePrimitive(qint32 id, Prim primitive, qint32 length);  // values follow
    void BinaryArray(qint32 id, quint8 shape, const std::vector<qint32>& lengths, const NrbfType& element);

    // Untyped values and raw bytes.
    void Byte(quint8 value) { bytes_.append(static_cast<char>(value)); }
    void Int16(qint16 value);
    void Int32(qint32 value);
    void Int64(qint64 value);
    void Float(float value);
    void Double(double value);
    void Bool(bool value) { Byte(value ? 1 : 0); }
    // A length-prefixed UTF-8 string (the length in 7-bit groups).
    void LengthPrefixed(const std::string& utf8);
    void Raw(const QByteArray& bytes) { bytes_.append(bytes); }

private:
    void ClassInfo(qint32 id, const std::string& name, const std::vector<std::string>& members);
    void MemberTypes(const std::vector<NrbfMember>& members);
    void TypeInfo(const NrbfType& type);

    QByteArray bytes_;
};

// A stream whose root is one string (the layout of the file's magic and
// version streams).
QByteArray NrbfStringStream(const std::string& utf8);

}  // namespace vynoa::test
