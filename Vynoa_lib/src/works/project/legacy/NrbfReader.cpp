/*
 * Parses one stream at a time from a byte buffer into a graph, in a single forward pass. A record
 * first registers its object and reserves zeroed slots, then ReadValues fills those slots from a
 * stack of frames, so nesting in the input does not deepen the call stack. References are only
 * noted on the way and are resolved after the end record, when the ids are known. Bad input throws
 * a Fault, which ReadStream turns into an error text. The read position and the array element
 * budget carry over from one stream to the next.
 */
#include "works/project/legacy/NrbfReader.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace vynoa::legacy {
namespace {

using namespace NrbfWire;

// The runtime's own limit on array dimensions.
constexpr qint32 kMaxRank = 32;
// Objects nested inline in other objects' values; a serializer nests only
// value types, a few levels at most.
constexpr size_t kMaxNesting = 256;

// Thrown by Refuse and caught in ReadStream. The text must be a string literal, since error_ keeps
// the bare pointer after the exception is gone.
struct Fault {
    const char* what;
};

[[noreturn]] void Refuse(const char* what) {
    throw Fault{what};
}

// A primitive type number that may type a value (not Null, not String).
NrbfPrimitive ValueType(quint8 number) {
    const auto type = static_cast<NrbfPrimitive>(number);
    // FixedSize also returns 0 for numbers it does not know, so those are refused here along with
    // Null and String.
    if (NrbfGraph::FixedSize(type) == 0 && type != NrbfPrimitive::kChar && type != NrbfPrimitive::kDecimal) {
        Refuse("not a primitive value type");
    }
    return type;
}

// Bytes of the UTF-8 sequence that a lead byte opens; 0 when it opens none.
int Utf8SequenceLength(quint8 lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0x80 to 0xc1 open nothing: they are continuation bytes, or leads of two-byte forms for
    // characters that fit in one byte.
    if (lead >= 0xc2 && lead <= 0xdf) {
        return 2;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        return 3;
    }
    // Leads above 0xf4 would encode code points past U+10FFFF.
    if (lead >= 0xf0 && lead <= 0xf4) {
        return 4;
    }
    return 0;
}

}  // namespace

NrbfReader::NrbfReader(QByteArray data, qint64 max_array_elements)
    : data_(std::move(data)), array_elements_left_(max_array_elements) {}

// Each pass of the loop reads one top-level object and everything nested in it, so the frame stack
// is empty again before the next record type is read. On failure the graph may be left partly
// filled and must not be used.
bool NrbfReader::ReadStream(NrbfGraph* graph) {
    error_ = nullptr;
    try {
        StartStream(graph);
        const qint32 root_id = ReadHeader();
        while (true) {
            const quint8 type = Byte();
            // Only accepted between top-level objects. Inside a value the same byte reaches
            // ReadObjectRecord and is refused.
            if (type == kMessageEnd) {
                break;
            }
            if (type == kLibrary) {
                ReadLibrary();
                continue;
            }
            ReadObjectRecord(type);
            ReadValues();
        }
        ResolveReferences();
        graph->root_ = graph->IndexOfId(root_id);
        if (graph->root_ < 0) {
            Refuse("no root object");
        }
    } catch (const Fault& fault) {
        error_ = fault.what;
    } catch (const std::bad_alloc&) {
        error_ = "out of memory";
    }
    // Reached on success and failure alike, so the reader keeps no pointer to the caller's graph.
    // position_ and array_elements_left_ are deliberately not reset here.
    graph_ = nullptr;
    frames_.clear();
    layouts_.clear();
    references_.clear();
    libraries_.clear();
    open_member_slots_ = 0;
    return error_ == nullptr;
}

void NrbfReader::StartStream(NrbfGraph* graph) {
    *graph = NrbfGraph();
    // The graph gets the whole buffer, not just this stream's part, so byte offsets taken from
    // position_ are valid in it for later streams too.
    graph->data_ = data_;
    graph_ = graph;
    frames_.clear();
    layouts_.clear();
    references_.clear();
    libraries_.clear();
    open_member_slots_ = 0;
}

// Consumes 17 bytes: the record type and four 32-bit numbers. The root id is only looked up once
// the stream has ended.
qint32 NrbfReader::ReadHeader() {
    if (Byte() != kStreamHeader) {
        Refuse("no stream header");
    }
    const qint32 root_id = Int32();
    Int32();  // header id: not used by object graphs
    const qint32 major = Int32();
    const qint32 minor = Int32();
    if (major != 1 || minor != 0) {
        Refuse("unknown format version");
    }
    return root_id;
}

void NrbfReader::ReadLibrary() {
    const qint32 id = Int32();
    // Class records check their library id against this set, so a library has to be declared
    // before the classes that name it.
    if (id <= 0 || libraries_.contains(id)) {
        Refuse("bad library id");
    }
    libraries_.insert(id);
    // Relies on the C++17 rule that the right side of += is evaluated first: StringLength moves
    // position_ past the prefix, and then the length is added to the moved position.
    position_ += StringLength();  // the library's name is not needed
}

// Fills the slots of the objects on the frame stack, depth first; objects
// written inline as values push frames of their own.
void NrbfReader::ReadValues() {
    // A reference to the vector itself, so it stays valid when a nested record makes the vector
    // reallocate; a reference to one slot would not.
    std::vector<quint32>& table = graph_->slots_;
    while (!frames_.empty()) {
        Frame& frame = frames_.back();
        // A finished inline object uncovers its parent, which goes on at its own next slot. This
        // matches the order of the values in the stream.
        if (frame.next == frame.end) {
            frames_.pop_back();
            continue;
        }
        const qsizetype slot = frame.next;
        const bool member = frame.layout >= 0;
        if (member) {
            // Counted down before the value is read, once per member, to balance what ReserveSlots
            // added.
            --open_member_slots_;
            const std::vector<NrbfPrimitive>& layout = layouts_[static_cast<size_t>(frame.layout)];
            // An empty layout means the class came without member types, so the value of each
            // member starts with a record type.
            if (!layout.empty()) {
                const NrbfPrimitive inline_type = layout[static_cast<size_t>(slot - frame.base)];
                if (inline_type != NrbfPrimitive::kNone) {
                    ReadPrimitiveSlot(inline_type, slot);
                    ++frame.next;
                    continue;
                }
            }
        }
        quint8 type = Byte();
        // Library records may stand before a value without filling a slot, and several may follow
        // one another.
        while (type == kLibrary) {
            ReadLibrary();
            type = Byte();
        }
        switch (type) {
        case kObjectNull:
            ++frame.next;
            break;
        case kObjectNullMultiple256:
        case kObjectNullMultiple: {
            const qint64 count = type == kObjectNullMultiple256 ? qint64(Byte()) : qint64(Int32());
            // With 10 slots and 3 filled, a run may cover 1 to 7 more. Members may not use runs:
            // the count of open member slots drops by one per step and assumes at least one byte
            // for each.
            if (member || count < 1 || count > frame.end - frame.next) {
                Refuse("bad run of nulls");
            }
            // Nothing is written, because reserved slots already hold 0, which is null.
            frame.next += static_cast<qsizetype>(count);
            break;
        }
        case kMemberReference:
            references_.emplace_back(slot, Id());  // resolved when the stream ends
            ++frame.next;
            break;
        case kMemberPrimitiveTyped:
            ReadPrimitiveSlot(ValueType(Byte()), slot);
            ++frame.next;
            break;
        default: {
            ++frame.next;  // before ReadObjectRecord pushes a frame: `frame` dangles afterwards
            // Checked before the record is read, so at this depth even a string, which would push
            // no frame, is refused.
            if (frames_.size() >= kMaxNesting) {
                Refuse("objects nested too deep");
            }
            const qsizetype object = ReadObjectRecord(type);
            // Index + 1 keeps 0 free for null. The slot is looked up afresh because
            // ReadObjectRecord may have grown the table.
            table[static_cast<size_t>(slot)] = static_cast<quint32>(object + 1);
            break;
        }
        }
    }
}

// Returns the index of the new object. Strings and primitive arrays are complete on return, while
// classes and object arrays may leave a frame that ReadValues must drain before the next top-level
// record.
qsizetype NrbfReader::ReadObjectRecord(quint8 type) {
    switch (type) {
    case kClassWithId:
        return ReadClassWithId();
    case kSystemClassWithMembers:
    case kClassWithMembers:
    case kSystemClassWithMembersAndTypes:
    case kClassWithMembersAndTypes:
        return ReadClassRecord(type);
    case kObjectString: {
        NrbfObject string;
        string.kind = NrbfObject::Kind::kString;
        string.id = Id();
        string.count = StringLength();
        // Has to follow StringLength, which leaves position_ at the first byte of the text.
        string.first = position_;
        position_ += string.count;
        graph_->string_bytes_ += string.count;
        return NewObject(string);
    }
    case kBinaryArray:
        return ReadBinaryArray();
    case kArraySinglePrimitive: {
        const qint32 id = Id();
        const qint32 length = Int32();
        return NewPrimitiveArray(id, ValueType(Byte()), length);
    }
    case kArraySingleObject:
    case kArraySingleString: {
        const qint32 id = Id();
        return NewObjectArray(id, Int32());
    }
    case kMethodCall:
    case kMethodReturn:
        Refuse("method call or return");
    default:
        Refuse("unexpected record");
    }
}

qsizetype NrbfReader::ReadClassRecord(quint8 type) {
    NrbfObject object;
    object.id = Id();
    NrbfClass cls;
    cls.name = ShortString();
    const qint32 member_count = Int32();
    // Every member takes at least one byte of name and one of value.
    if (member_count < 0 || member_count > Left()) {
        Refuse("bad member count");
    }
    cls.member_names.reserve(static_cast<size_t>(member_count));
    for (qint32 i = 0; i < member_count; ++i) {
        cls.member_names.push_back(ShortString());
    }

    std::vector<NrbfPrimitive> layout;
    // Type information comes in two runs: one kind byte for each member, then the extra details in
    // the same order. Kinds primitive, string, primitive are followed by just two type numbers,
    // and the layout could become Int32, kNone, Boolean.
    if (type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes) {
        if (member_count > Left()) {
            Refuse("bad member count");
        }
        const char* binary_types = Take(member_count);
        layout.assign(static_cast<size_t>(member_count), NrbfPrimitive::kNone);
        for (qint32 i = 0; i < member_count; ++i) {
            switch (static_cast<quint8>(binary_types[i])) {
            case kTypePrimitive:
                layout[static_cast<size_t>(i)] = ValueType(Byte());
                break;
            case kTypePrimitiveArray:
                // Read only to check it and step over it. The layout entry stays kNone, since the
                // array itself arrives as a record or reference.
                ValueType(Byte());
                break;
            case kTypeSystemClass:
                position_ += StringLength();
                break;
            case kTypeClass:
                position_ += StringLength();
                Int32();  // library of the member's class
                break;
            case kTypeString:
            case kTypeObject:
            case kTypeObjectArray:
            case kTypeStringArray:
                break;
            default:
                Refuse("unknown member type");
            }
        }
    }
    if (type == kClassWithMembers || type == kClassWithMembersAndTypes) {
        if (!libraries_.contains(Int32())) {
            Refuse("class of an unknown library");
        }
    }

    object.kind = NrbfObject::Kind::kClass;
    // classes_ and layouts_ grow together, so one index serves both. Adding to one alone would
    // pair later classes with the wrong member types.
    object.class_index = static_cast<qint32>(graph_->classes_.size());
    graph_->classes_.push_back(std::move(cls));
    layouts_.push_back(std::move(layout));
    // Must come before NewObject, which stores a copy: first and count set afterwards would not
    // reach the graph.
    ReserveSlots(object, member_count, object.class_index);
    return NewObject(object);
}

qsizetype NrbfReader::ReadClassWithId() {
    NrbfObject object;
    object.kind = NrbfObject::Kind::kClass;
    object.id = Id();
    // The id names an earlier object, not a class. That object may itself have borrowed its class,
    // or still be waiting for its values, as its id is registered before they are read.
    const qsizetype metadata = graph_->IndexOfId(Int32());
    if (metadata < 0 || graph_->Object(metadata).kind != NrbfObject::Kind::kClass) {
        Refuse("class metadata of no earlier object");
    }
    object.class_index = graph_->Object(metadata).class_index;
    ReserveSlots(object, static_cast<qint64>(graph_->ClassOf(object).member_names.size()), object.class_index);
    return NewObject(object);
}

qsizetype NrbfReader::ReadBinaryArray() {
    const qint32 id = Id();
    const quint8 array_type = Byte();
    const qint32 rank = Int32();
    if (array_type > kShapeRectangularOffset || rank < 1 || rank > kMaxRank) {
        Refuse("bad array shape");
    }
    // The element count is the product of the lengths; it is checked against
    // what the input can hold before anything is reserved.
    // Beyond 2^32 the product only has to stay too large.
    constexpr qint64 kCap = qint64(1) << 32;
    qint64 count = 1;
    bool empty = false;
    for (qint32 i = 0; i < rank; ++i) {
        const qint32 length = Int32();
        if (length < 0) {
            Refuse("bad array length");
        }
        empty = empty || length == 0;
        // Lengths 3 and 4 give 12, while 70000 by 70000 stops at 2^32. The product cannot
        // overflow, as count is at most 2^32 and a length is below 2^31. A zero length counts as 1
        // here and makes the total 0 afterwards.
        count = std::min(kCap, count * std::max<qint64>(length, 1));
    }
    count = empty ? 0 : count;
    // Depends on the shapes that carry lower bounds having the highest numbers.
    if (array_type >= kShapeSingleOffset) {
        for (qint32 i = 0; i < rank; ++i) {
            Int32();  // lower bounds: the elements are kept row-major from 0
        }
    }
    switch (Byte()) {
    case kTypePrimitive:
        return NewPrimitiveArray(id, ValueType(Byte()), count);
    case kTypePrimitiveArray:
        ValueType(Byte());
        break;
    case kTypeSystemClass:
        position_ += StringLength();
        break;
    case kTypeClass:
        position_ += StringLength();
        Int32();
        break;
    case kTypeString:
    case kTypeObject:
    case kTypeObjectArray:
    case kTypeStringArray:
        break;
    default:
        Refuse("unknown element type");
    }
    return NewObjectArray(id, count);
}

qsizetype NrbfReader::NewObject(NrbfObject object) {
    const qsizetype index = graph_->ObjectCount();
    // Keeps index + 1 below bit 31, which marks a primitive slot.
    if (index >= NrbfGraph::kMaxObjects) {
        Refuse("too many objects");
    }
    if (!graph_->AddId(object.id, index)) {
        Refuse("duplicate object id");
    }
    graph_->objects_.push_back(object);
    return index;
}

qsizetype NrbfReader::NewObjectArray(qint32 id, qint64 count) {
    if (count < 0) {
        Refuse("bad array length");
    }
    // Bytes left cannot bound this count, since a short run of nulls can stand for many elements.
    // The budget is spent across all streams of the reader instead.
    if (count > array_elements_left_) {
        Refuse("too many array elements");
    }
    array_elements_left_ -= count;
    NrbfObject array;
    array.kind = NrbfObject::Kind::kArray;
    array.id = id;
    ReserveSlots(array, count, -1);
    return NewObject(array);
}

qsizetype NrbfReader::NewPrimitiveArray(qint32 id, NrbfPrimitive type, qint64 count) {
    // A first bound of one byte per element; SkipPrimitives then applies the real size.
    if (count < 0 || count > Left()) {
        Refuse("bad array length");
    }
    NrbfObject array;
    array.kind = NrbfObject::Kind::kPrimitiveArray;
    array.element_type = type;
    array.id = id;
    // Taken before SkipPrimitives moves past the elements, which stay undecoded in the data.
    array.first = position_;
    array.count = static_cast<qsizetype>(count);
    SkipPrimitives(type, count);
    return NewObject(array);
}

void NrbfReader::ReserveSlots(NrbfObject& object, qint64 count, qint32 layout) {
    if (layout >= 0) {
        // Nested objects share the bytes left with their parents. With 50 member slots open and 70
        // bytes left, an object of 30 members is refused.
        if (open_member_slots_ + count > Left()) {
            Refuse("bad member count");
        }
        open_member_slots_ += count;
    }
    std::vector<quint32>& table = graph_->slots_;
    object.first = static_cast<qsizetype>(table.size());
    object.count = static_cast<qsizetype>(count);
    // An object's slots form one block, so objects nested in it get theirs after the block. The
    // zeros read as null until filled.
    table.resize(table.size() + static_cast<size_t>(count), 0);
    // An object without slots needs no frame.
    if (count > 0) {
        frames_.push_back(Frame{object.first, object.first + object.count, object.first, layout});
    }
}

void NrbfReader::ReadPrimitive(NrbfPrimitive type, NrbfValue* out) {
    const int size = NrbfGraph::FixedSize(type);
    if (size > 0) {
        *out = NrbfGraph::DecodeFixed(type, Take(size));
        return;
    }
    // A Decimal keeps its type but not its amount: integer stays 0.
    out->kind = NrbfValue::Kind::kPrimitive;
    out->type = type;
    out->integer = 0;
    if (type == NrbfPrimitive::kDecimal) {
        position_ += StringLength();  // kept as text on the wire; not needed
        return;
    }
    // Char: one character in UTF-8.
    const auto lead = static_cast<quint8>(*Take(1));
    const int length = Utf8SequenceLength(lead);
    if (length == 0) {
        Refuse("bad character");
    }
    // The mask drops the length bits of the lead byte. For e2 82 ac it leaves 2, then 2 * 64 + 2 =
    // 130 and 130 * 64 + 44 = 8364, which is U+20AC.
    char32_t code = length == 1 ? lead : (lead & (0xff >> (length + 1)));
    const char* rest = Take(length - 1);
    for (int i = 0; i < length - 1; ++i) {
        const auto byte = static_cast<quint8>(rest[i]);
        if ((byte & 0xc0) != 0x80) {
            Refuse("bad character");
        }
        code = (code << 6) | (byte & 0x3f);
    }
    out->integer = static_cast<qint64>(code);
}

void NrbfReader::ReadPrimitiveSlot(NrbfPrimitive type, qsizetype slot) {
    NrbfValue value;
    ReadPrimitive(type, &value);
    quint32& encoded = graph_->slots_[static_cast<size_t>(slot)];
    // An Int32 of 5 fits in the slot itself; a Double of 1.5 goes to primitives_ and the slot
    // holds its index.
    if (NrbfGraph::EncodeInline(value, &encoded)) {
        return;
    }
    std::vector<NrbfValue>& primitives = graph_->primitives_;
    // Indices below 2^30 leave bit 30 clear, so Slot cannot take such a slot for an inline one.
    if (static_cast<qsizetype>(primitives.size()) >= NrbfGraph::kMaxPrimitives) {
        Refuse("too many values");
    }
    encoded = NrbfGraph::kPrimitiveSlot | static_cast<quint32>(primitives.size());
    primitives.push_back(value);
}

void NrbfReader::SkipPrimitives(NrbfPrimitive type, qint64 count) {
    const int size = NrbfGraph::FixedSize(type);
    if (size > 0) {
        // Dividing avoids an overflow in count * size. With 10 bytes left, 10 / 4 = 2, so three
        // Int32 elements are refused.
        if (count > Left() / size) {
            Refuse("bad array length");
        }
        position_ += static_cast<qsizetype>(count) * size;
        return;
    }
    // Char and Decimal elements differ in size: each is read (at least one
    // byte apiece, and the count was checked against the bytes left).
    NrbfValue ignored;
    for (qint64 i = 0; i < count; ++i) {
        ReadPrimitive(type, &ignored);
    }
}

// Runs after the end record because a reference may point to an object that comes later in the
// stream.
void NrbfReader::ResolveReferences() {
    for (const auto& [slot, id] : references_) {
        const qsizetype index = graph_->IndexOfId(id);
        if (index < 0) {
            Refuse("reference to no object");
        }
        graph_->slots_[static_cast<size_t>(slot)] = static_cast<quint32>(index + 1);
    }
}

quint8 NrbfReader::Byte() {
    return static_cast<quint8>(*Take(1));
}

qint32 NrbfReader::Int32() {
    return qFromLittleEndian<qint32>(Take(4));
}

qint32 NrbfReader::Id() {
    const qint32 id = Int32();
    if (id <= 0) {
        Refuse("object id not positive");
    }
    return id;
}

// Checks before moving, so a refused read leaves position_ alone. The pointer leads into data_ and
// is not a copy.
const char* NrbfReader::Take(qsizetype bytes) {
    if (bytes < 0 || bytes > Left()) {
        Refuse("unexpected end of data");
    }
    const char* at = data_.constData() + position_;
    position_ += bytes;
    return at;
}

qsizetype NrbfReader::StringLength() {
    // Seven bits a byte, low bits first, at most five bytes (a 31-bit length).
    qint64 length = 0;
    for (int shift = 0;; shift += 7) {
        // A sixth byte is refused. Five bytes give at most 35 bits, which qint64 holds before the
        // range check below.
        if (shift == 35) {
            Refuse("bad string length");
        }
        const quint8 byte = Byte();
        // Bytes ac 02 give 44 + (2 << 7) = 300.
        length |= qint64(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    // Compared with the bytes after the prefix, so callers may add the result to position_ without
    // another check.
    if (length > std::numeric_limits<qint32>::max() || length > Left()) {
        Refuse("bad string length");
    }
    return static_cast<qsizetype>(length);
}

std::string NrbfReader::ShortString() {
    const qsizetype length = StringLength();
    const char* bytes = Take(length);
    return std::string(bytes, static_cast<size_t>(length));
}

}  // namespace vynoa::legacy
