#pragma once
// The numbers on the wire of the .NET remoting binary format: record types,
// member types, array shapes and primitive types.

#include <QtGlobal>

namespace vynoa::legacy {

namespace NrbfWire {

// The first byte of every record.
enum Record : quint8 {
    kStreamHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
    kMethodCall = 21,
    kMethodReturn = 22,
};

// How a class member (or an array's elements) is typed.
enum BinaryType : quint8 {
    kTypePrimitive = 0,
    kTypeString = 1,
    kTypeObject = 2,
    kTypeSystemClass = 3,
    kTypeClass = 4,
    kTypeObjectArray = 5,
    kTypeStringArray = 6,
    kTypePrimitiveArray = 7,
};

// The shape of a binary array; the offset shapes also write lower bounds.
enum ArrayShape : quint8 {
    kShapeSingle = 0,
    kShapeJagged = 1,
    kShapeRectangular = 2,
    kShapeSingleOffset = 3,
    kShapeJaggedOffset = 4,
    kShapeRectangularOffset = 5,
};

}  // namespace NrbfWire

enum class NrbfPrimitive : quint8 {
    kNone = 0,
    kBoolean = 1,
    kByte = 2,
    kChar = 3,
    kDecimal = 5,
    kDouble = 6,
    kInt16 = 7,
    kInt32 = 8,
    kInt64 = 9,
    kSByte = 10,
    kSingle = 11,
    kTimeSpan = 12,
    kDateTime = 13,
    kUInt16 = 14,
    kUInt32 = 15,
    kUInt64 = 16,
    kNull = 17,    // types no value
    kString = 18,  // types no value (strings are objects)
};

}  // namespace vynoa::legacy
