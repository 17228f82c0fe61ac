// The .NET remoting binary reader on hand-written streams: every record kind
// becomes the graph it describes, and damaged or hostile streams are refused
// for the right reason before anything large is allocated.

#include "NrbfWriter.h"

#include "works/project/legacy/NrbfGraph.h"
#include "works/project/legacy/NrbfReader.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <string>

using namespace vynoa;
using namespace vynoa::legacy;
using test::NrbfMember;
using test::NrbfType;
using test::NrbfWriter;
namespace Nrbf = test::Nrbf;
using test::Prim;

namespace {

using Build = std::function<void(NrbfWriter&)>;

// A stream: header with root 1, the records `body` writes, the end record.
QByteArray Stream(const Build& body, qint32 root = 1) {
    // The end record is appended here, so a body must not write its own. It must define an object
    // with the id given as root, or the read ends with "no root object".
    NrbfWriter w;
    w.Header(root);
    body(w);
    w.MessageEnd();
    return w.Bytes();
}

// A class holding one object member, whose value `value` writes.
Build Holder(const Build& value) {
    // The lambda keeps its own copy of the value builder, because the returned Build runs later,
    // inside Stream(). The holder takes id 1, so a record with an id that the value builder writes
    // needs another one.
    return [value](NrbfWriter& w) {
        w.SystemClassWithTypes(1, "Holder", {{"Value", NrbfType::Object()}});
        value(w);
    };
}

// Follows a reference to the object it names. The value must hold a reference, not a null or a
// primitive, and the graph has to outlive the result.
const NrbfObject& Resolve(const NrbfGraph& graph, const NrbfValue& value) {
    return graph.Object(value.ObjectIndex());
}

}  // namespace

// Each test composes bytes with NrbfWriter, reads them with NrbfReader into an NrbfGraph and
// checks either the graph or the error text. Slots reach values: an object's members and an object
// array's elements lie at consecutive slots from its `first`, and a slot that holds a reference
// leads on to another object.
class TestNrbfReader : public QObject {
    Q_OBJECT

private slots:
    // One stream with every record kind the reader accepts; the graph holds
    // each value where the stream put it.
    void readsEveryRecordKind() {
        NrbfWriter w;
        w.Header(1);
        w.Library(2, "Lib, Version=1.0.0.0");
        // Member values follow the class record in the declared order and without names, so the
        // writes below must match this list one for one. The class names library 2, which has to
        // be declared before it.
        w.ClassWithTypes(1, "Ns.Everything",
                         {{"B", NrbfType::Primitive(Prim::kBoolean)},
                          {"U8", NrbfType::Primitive(Prim::kByte)},
                          {"C", NrbfType::Primitive(Prim::kChar)},
                          {"M", NrbfType::Primitive(Prim::kDecimal)},
                          {"D", NrbfType::Primitive(Prim::kDouble)},
                          {"I16", NrbfType::Primitive(Prim::kInt16)},
                          {"I32", NrbfType::Primitive(Prim::kInt32)},
                          {"I64", NrbfType::Primitive(Prim::kInt64)},
                          {"S8", NrbfType::Primitive(Prim::kSByte)},
                          {"F", NrbfType::Primitive(Prim::kSingle)},
                          {"Span", NrbfType::Primitive(Prim::kTimeSpan)},
                          {"Date", NrbfType::Primitive(Prim::kDateTime)},
                          {"U16", NrbfType::Primitive(Prim::kUInt16)},
                          {"U32", NrbfType::Primitive(Prim::kUInt32)},
                          {"U64", NrbfType::Primitive(Prim::kUInt64)},
                          {"Text", NrbfType::String()},
                          {"Again", NrbfType::String()},
                          {"Later", NrbfType::Class("Ns.Item", 2)},
                          {"Inline", NrbfType::Class("Ns.Item", 2)},
                          {"Boxed", NrbfType::Object()},
                          {"Objects", NrbfType::ObjectArray()},
                          {"Numbers", NrbfType::PrimitiveArray(Prim::kInt32)},
                          {"Grid", NrbfType::SystemClass("System.Double[,]")},
                          {"Names", NrbfType::StringArray()},
                          {"Nothing", NrbfType::Object()}},
                         2);
        w.Bool(true);
        w.Byte(200);
        // A char is written as UTF-8 but kept as its code: e4 bd a0 gives 0x4000 + 0xf40 + 0x20 =
        // 0x4f60.
        w.Raw(QByteArray("\xe4\xbd\xa0", 3));  // 你
        // A decimal travels as length-prefixed text, unlike the fixed-width numbers around it.
        w.LengthPrefixed("-12.5");
        w.Double(-0.25);
        w.Int16(-2);
        w.Int32(-70000);
        w.Int64(-(qint64(1) << 40));
        // The byte 0xfe must be read back with its sign, as -2; the byte 200 above must stay 200.
        w.Byte(0xfe);
        w.Float(1.5f);
        w.Int64(36000000000);
        w.Int64(637000000000000000);
        // The writer takes signed values, so the unsigned members are written through casts that
        // keep the bits. The reader has to widen them without a sign: 65534 here and 4294967294
        // below, not -2.
        w.Int16(qint16(0xfffe));
        w.Int32(qint32(0xfffffffe));
        w.Int64(-1);
        // The string record stands inline as the member's value and also gives the string id 3 for
        // later references.
        w.String(3, "行业");
        w.Reference(3);   // a string met before
        w.Reference(20);  // an object written later, at the top level
        // This class record carries member names but no types, so its value N must come as a typed
        // record that names its own primitive type.
        w.ClassWithoutTypes(4, "Ns.Item", {"N"}, 2);
        w.Typed(Prim::kInt32);
        w.Int32(41);
        // A member declared as Object can hold a bare primitive, which then brings its type along.
        w.Typed(Prim::kInt64);
        w.Int64(7);
        // Array 5 has six elements: one object, a run of three nulls, one reference and a single
        // null.
        w.ArraySingleObject(5, 6);
        w.ClassWithId(6, 4);  // reuses Ns.Item's members
        w.Typed(Prim::kInt32);
        w.Int32(42);
        w.Nulls(3);
        w.Reference(1);  // the holder itself
        w.Null();
        w.ArraySinglePrimitive(7, Prim::kInt32, 3);
        w.Int32(10);
        w.Int32(20);
        w.Int32(30);
        // Two dimensions of length 2 make four elements, written one after another with no row
        // marks.
        w.BinaryArray(8, Nrbf::kShapeRectangular, {2, 2}, NrbfType::Primitive(Prim::kDouble));
        for (double d : {1.0, 2.0, 3.0, 4.0}) {
            w.Double(d);
        }
        // Three elements follow: a new string, a reference to string 3 and a null. The second
        // Null() below is no longer part of the array but the value of the member "Nothing".
        w.ArraySingleString(9, 3);
        w.String(10, "a");
        w.Reference(3);
        w.Null();
        w.Null();
        // With the last member written, the root is complete and this record stands at the top
        // level. It supplies the object 20 that "Later" referred to in advance.
        w.ClassWithId(20, 4);
        w.Typed(Prim::kInt32);
        w.Int32(43);
        w.MessageEnd();

        NrbfReader reader(w.Bytes());
        NrbfGraph graph;
        QVERIFY2(reader.ReadStream(&graph), reader.Error());
        // The reader must stop right behind the end record, neither short of it nor past it.
        QCOMPARE(reader.Position(), w.Bytes().size());

        const NrbfObject& root = graph.Object(graph.RootIndex());
        QCOMPARE(graph.ClassOf(root).name, std::string("Ns.Everything"));
        // QVERIFY2 contains a return without a value, which a lambda returning NrbfValue cannot
        // hold, so the check sits in a void lambda of its own.
        const auto member = [&](const char* name) -> NrbfValue {
            const qsizetype slot = graph.MemberSlot(root, name);
            [&] { QVERIFY2(slot >= 0, name); }();
            return graph.Slot(slot);
        };
        QVERIFY(member("B").Is(NrbfPrimitive::kBoolean) && member("B").integer == 1);
        QCOMPARE(member("U8").integer, 200);
        QCOMPARE(member("C").integer, 0x4f60);
        QVERIFY(member("M").Is(NrbfPrimitive::kDecimal));
        QCOMPARE(member("D").real, -0.25);
        QCOMPARE(member("I16").integer, -2);
        QCOMPARE(member("I32").integer, -70000);
        QCOMPARE(member("I64").integer, -(qint64(1) << 40));
        QCOMPARE(member("S8").integer, -2);
        QCOMPARE(member("F").real, 1.5);
        QCOMPARE(member("Span").integer, 36000000000);
        QVERIFY(member("Date").Is(NrbfPrimitive::kDateTime));
        QCOMPARE(member("U16").integer, 0xfffe);
        QCOMPARE(member("U32").integer, qint64(0xfffffffe));
        // The graph keeps integers in a signed 64-bit field, so the largest unsigned value is
        // stored as -1 and has to be cast back.
        QCOMPARE(quint64(member("U64").integer), ~quint64(0));

        const NrbfObject& text = Resolve(graph, member("Text"));
        QCOMPARE(graph.Text(text), QStringLiteral("行业"));
        // A repeated string is one shared object, so both members carry the same index and not two
        // equal copies.
        QCOMPARE(member("Again").ObjectIndex(), member("Text").ObjectIndex());
        const NrbfObject& later = Resolve(graph, member("Later"));
        QCOMPARE(later.id, 20);
        QCOMPARE(graph.Slot(graph.MemberSlot(later, "N")).integer, 43);
        const NrbfObject& inline_item = Resolve(graph, member("Inline"));
        QCOMPARE(graph.Slot(graph.MemberSlot(inline_item, "N")).integer, 41);
        QVERIFY(member("Boxed").Is(NrbfPrimitive::kInt64));

        const NrbfObject& objects = Resolve(graph, member("Objects"));
        QCOMPARE(objects.kind, NrbfObject::Kind::kArray);
        QCOMPARE(objects.count, 6);
        // The element has no member list of its own in the stream; its class must come from the
        // earlier object 4.
        QCOMPARE(graph.ClassOf(Resolve(graph, graph.Slot(objects.first))).name, std::string("Ns.Item"));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(graph.Slot(objects.first + i).IsNull());
        }
        // The array points back to the object that holds it, so a graph may contain cycles and
        // code walking it cannot assume a tree.
        QCOMPARE(graph.Slot(objects.first + 4).ObjectIndex(), graph.RootIndex());
        QVERIFY(graph.Slot(objects.first + 5).IsNull());

        const NrbfObject& numbers = Resolve(graph, member("Numbers"));
        QCOMPARE(numbers.kind, NrbfObject::Kind::kPrimitiveArray);
        // Elements of primitive arrays are fetched by their position in the array, not through
        // Slot() as those of object and string arrays are.
        QCOMPARE(graph.PrimitiveElement(numbers, 2).integer, 30);
        const NrbfObject& grid = Resolve(graph, member("Grid"));
        // The count of a rectangular array is the product of its dimensions, 2 * 2, and element 3
        // is the last one.
        QCOMPARE(grid.count, 4);
        QCOMPARE(graph.PrimitiveElement(grid, 3).real, 4.0);
        const NrbfObject& names = Resolve(graph, member("Names"));
        QCOMPARE(graph.Text(Resolve(graph, graph.Slot(names.first))), QStringLiteral("a"));
        QCOMPARE(graph.Slot(names.first + 1).ObjectIndex(), member("Text").ObjectIndex());
        QVERIFY(graph.Slot(names.first + 2).IsNull());
        QVERIFY(member("Nothing").IsNull());
        QCOMPARE(graph.IndexOfId(20), member("Later").ObjectIndex());
        // An id the stream never defined gives -1, so a result must be checked before it is used
        // as an index.
        QCOMPARE(graph.IndexOfId(99), -1);
    }

    // Integers keep their exact values whether the graph holds them in the
    // slot (small ones) or apart from it.
    void keepsIntegerValues() {
        // The values sit on both sides of 2^24: 16777215 and 16777216, -16777216 and -16777217. An
        // error of one at the border between the two ways of storing would show here.
        const qint64 limit = qint64(1) << 24;
        const QList<qint64> values{0, 1, -1, limit - 1, limit, -limit, -limit - 1,
                                   std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::min()};
        NrbfWriter w;
        w.Header(1);
        std::vector<NrbfMember> members;
        for (int i = 0; i < values.size(); ++i) {
            members.push_back({"I" + std::to_string(i), NrbfType::Primitive(Prim::kInt32)});
        }
        // The 64-bit member comes last, so it also shows that the slots after separately kept
        // integers still line up.
        members.push_back({"Long", NrbfType::Primitive(Prim::kInt64)});
        w.SystemClassWithTypes(1, "Numbers", members);
        for (qint64 value : values) {
            w.Int32(static_cast<qint32>(value));
        }
        w.Int64(std::numeric_limits<qint64>::min());
        w.MessageEnd();
        NrbfReader reader(w.Bytes());
        NrbfGraph graph;
        QVERIFY2(reader.ReadStream(&graph), reader.Error());
        const NrbfObject& root = graph.Object(graph.RootIndex());
        for (int i = 0; i < values.size(); ++i) {
            // Members occupy slots in the order declared, so value i is at root.first + i and no
            // lookup by name is needed.
            const NrbfValue value = graph.Slot(root.first + i);
            QVERIFY(value.Is(NrbfPrimitive::kInt32));
            QCOMPARE(value.integer, values[i]);
        }
        QCOMPARE(graph.Slot(root.first + values.size()).integer, std::numeric_limits<qint64>::min());
    }

    // Streams follow one another; ids are per stream; ids far from the
    // dense range are found as well.
    void readsStreamsInSequence() {
        const QByteArray first = test::NrbfStringStream("VYNP");
        // The reference fills the holder's only member, and the string it names follows at the top
        // level. Its id is the largest a signed 32-bit field can hold, so a table indexed directly
        // by id would be enormous.
        const QByteArray second = Stream(
            Holder([](NrbfWriter& w) {
                w.Reference(2147483647);
                w.String(2147483647, "far");
            }),
            1);
        // One reader goes through the joined bytes; each ReadStream() call continues where the one
        // before stopped.
        NrbfReader reader(first + second + QByteArray("trailing"));
        NrbfGraph graph;
        QVERIFY2(reader.ReadStream(&graph), reader.Error());
        QCOMPARE(graph.Text(graph.Object(graph.RootIndex())), QStringLiteral("VYNP"));
        QCOMPARE(reader.Position(), first.size());
        // The same graph is passed again, and its root afterwards is that of the second stream.
        QVERIFY2(reader.ReadStream(&graph), reader.Error());
        const NrbfObject& holder = graph.Object(graph.RootIndex());
        QCOMPARE(graph.Text(Resolve(graph, graph.Slot(holder.first))), QStringLiteral("far"));
        QCOMPARE(reader.Position(), first.size() + second.size());
        QVERIFY(!reader.ReadStream(&graph));  // "trailing" is no stream
    }

    // Each row pairs a stream with the exact error text expected. A refusal for another reason
    // fails the row, so a stream should have just the one defect its name gives.
    void refusesDamagedStreams_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");

        const auto row = [](const char* name, const QByteArray& bytes, const char* reason) {
            QTest::newRow(name) << bytes << QString::fromLatin1(reason);
        };
        const auto in_holder = [](const Build& value) { return Stream(Holder(value)); };

        row("empty", QByteArray(), "unexpected end of data");
        // The header record is 17 bytes, a type byte and four 32-bit numbers. Cutting it off
        // leaves the string record in first place.
        row("no header", test::NrbfStringStream("x").mid(17), "no stream header");
        {
            NrbfWriter w;
            w.Header(1, 2, 0);
            row("format version 2.0", w.Bytes(), "unknown format version");
        }
        // The end record is a single byte, so dropping it leaves a complete object in a stream
        // that never ends.
        row("no end record", Stream([](NrbfWriter& w) { w.String(1, "x"); }).chopped(1), "unexpected end of data");
        row("no root", Stream([](NrbfWriter& w) { w.String(2, "x"); }), "no root object");
        // Method calls and returns are known record kinds of the format, so they get an error of
        // their own instead of "unexpected record".
        row("method call", Stream([](NrbfWriter& w) { w.Byte(Nrbf::kMethodCall); }), "method call or return");
        row("method return", Stream([](NrbfWriter& w) { w.Byte(Nrbf::kMethodReturn); }), "method call or return");
        row("unknown record", Stream([](NrbfWriter& w) { w.Byte(19); }), "unexpected record");
        // Nulls and references are values only. They may fill a member or an element, but at the
        // top level there is nothing for them to fill.
        row("null at the top level", Stream([](NrbfWriter& w) { w.Null(); }), "unexpected record");
        row("reference at the top level", Stream([](NrbfWriter& w) { w.Reference(1); }), "unexpected record");

        // The root id is set to the same bad number, so a missing root cannot be the reason for
        // the refusal.
        row("object id 0", Stream([](NrbfWriter& w) { w.String(0, "x"); }, 0), "object id not positive");
        row("negative object id", Stream([](NrbfWriter& w) { w.String(-5, "x"); }, -5), "object id not positive");
        row("duplicate object id", Stream([](NrbfWriter& w) {
                w.String(1, "x");
                w.String(1, "y");
            }),
            "duplicate object id");
        // The inline string takes id 1, which already belongs to the holder that is still being
        // read.
        row("duplicate id inline", in_holder([](NrbfWriter& w) { w.String(1, "x"); }), "duplicate object id");
        // References may point forward, so an unknown id is not wrong by itself; it becomes wrong
        // when the stream ends without defining 77.
        row("reference to no object", in_holder([](NrbfWriter& w) { w.Reference(77); }), "reference to no object");
        row("reference id 0", in_holder([](NrbfWriter& w) { w.Reference(0); }), "object id not positive");
        row("library id 0", Stream([](NrbfWriter& w) { w.Library(0, "L"); }), "bad library id");
        row("library id twice", Stream([](NrbfWriter& w) {
                w.Library(3, "L");
                w.Library(3, "M");
            }),
            "bad library id");
        row("class of an unknown library",
            Stream([](NrbfWriter& w) { w.ClassWithoutTypes(1, "C", {}, 4); }), "class of an unknown library");
        row("metadata of no object", Stream([](NrbfWriter& w) { w.ClassWithId(1, 9); }),
            "class metadata of no earlier object");
        // Id 2 exists, but a string has no member list that a later object could reuse.
        row("metadata of a string", Stream([](NrbfWriter& w) {
                w.String(2, "x");
                w.ClassWithId(1, 2);
            }),
            "class metadata of no earlier object");

        // Lengths and counts larger than the input could hold.
        {
            NrbfWriter w;
            w.Header(1);
            // The record is put together by hand because the length must disagree with the bytes
            // that follow.
            w.Byte(Nrbf::kObjectString);
            w.Int32(1);
            w.Raw(QByteArray("\xff\xff\xff\xff\x07", 5));  // 2^31 - 1 bytes
            row("string longer than the input", w.Bytes(), "bad string length");
        }
        {
            NrbfWriter w;
            w.Header(1);
            w.Byte(Nrbf::kObjectString);
            w.Int32(1);
            // Four groups of seven bits plus 0x0f << 28 give 2^32 - 1, which would turn into -1 in
            // a signed 32-bit length.
            w.Raw(QByteArray("\xff\xff\xff\xff\x0f", 5));  // a 32-bit length
            row("string length of 32 bits", w.Bytes(), "bad string length");
        }
        {
            NrbfWriter w;
            w.Header(1);
            w.Byte(Nrbf::kObjectString);
            w.Int32(1);
            // A 32-bit length needs at most five bytes of seven bits; a sixth is refused whatever
            // value it adds.
            w.Raw(QByteArray("\x80\x80\x80\x80\x80\x01", 6));
            row("string length of six bytes", w.Bytes(), "bad string length");
        }
        {
            NrbfWriter w;
            w.Header(1);
            w.Byte(Nrbf::kSystemClassWithMembers);
            w.Int32(1);
            w.LengthPrefixed("C");
            // No names follow the count, so it has to be refused before space for that many
            // members is set aside.
            w.Int32(0x7fffffff);
            row("member count beyond the input", w.Bytes(), "bad member count");
        }
        {
            NrbfWriter w;
            w.Header(1);
            // Nine members could just fit the nine bytes of the ClassWithId record behind them, a
            // type byte and two 32-bit ids. The reused class then has nothing left for its own
            // nine.
            w.SystemClassWithoutTypes(1, "C", {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
            w.ClassWithId(2, 1);  // nine values that are not there
            row("reused class beyond the input", w.Bytes(), "bad member count");
        }
        {
            // Each nested object alone fits the bytes left; their empty
            // members together do not.
            NrbfWriter w;
            w.Header(1);
            std::vector<std::string> names;
            for (int i = 0; i < 50; ++i) {
                names.push_back("m" + std::to_string(i));
            }
            // Objects 2, 3 and 4 each become the first member of the one before. Object 4 needs 50
            // values and its three holders 49 more each, 197 in all, but only 100 nulls and the
            // end record follow, 101 bytes.
            w.SystemClassWithoutTypes(1, "C", names);
            w.ClassWithId(2, 1);
            w.ClassWithId(3, 1);
            w.ClassWithId(4, 1);
            for (int i = 0; i < 100; ++i) {
                w.Null();
            }
            w.MessageEnd();
            row("nested members beyond the input", w.Bytes(), "bad member count");
        }
        row("primitive array beyond the input", Stream([](NrbfWriter& w) {
                // 2^28 elements of eight bytes are 2^31 bytes, a size that no longer fits a signed
                // 32-bit number.
                w.ArraySinglePrimitive(1, Prim::kInt64, 1 << 28);
            }),
            "bad array length");
        row("char array beyond the input", Stream([](NrbfWriter& w) {
                // Chars vary in width, so the bound has to use the one byte each takes at least;
                // here only the end record follows.
                w.ArraySinglePrimitive(1, Prim::kChar, 1000);
            }),
            "bad array length");
        row("negative array length", Stream([](NrbfWriter& w) { w.ArraySingleObject(1, -1); }), "bad array length");
        // The length is one above 2^24. The bytes left cannot bound an object array, since a few
        // bytes of null run may fill millions of elements, so a fixed limit does.
        row("object array over the element limit",
            Stream([](NrbfWriter& w) { w.ArraySingleObject(1, (1 << 24) + 1); }), "too many array elements");
        row("binary array over the element limit", Stream([](NrbfWriter& w) {
                // The product is 2^48; in 32 bits it would wrap to 0 and look like an empty array.
                w.BinaryArray(1, Nrbf::kShapeRectangular, {65536, 65536, 65536}, NrbfType::Object());
            }),
            "too many array elements");
        row("binary array of rank 0",
            Stream([](NrbfWriter& w) { w.BinaryArray(1, Nrbf::kShapeSingle, {}, NrbfType::Object()); }),
            "bad array shape");
        // All 33 lengths are 1, so the array has one element and only its rank is out of range.
        row("binary array of rank 33", Stream([](NrbfWriter& w) {
                w.BinaryArray(1, Nrbf::kShapeRectangular, std::vector<qint32>(33, 1), NrbfType::Object());
            }),
            "bad array shape");
        // The format numbers its array shapes 0 to 5.
        row("binary array of shape 6", Stream([](NrbfWriter& w) {
                w.BinaryArray(1, 6, {1}, NrbfType::Object());
            }),
            "bad array shape");
        row("binary array of negative length", Stream([](NrbfWriter& w) {
                w.BinaryArray(1, Nrbf::kShapeSingle, {-1}, NrbfType::Object());
            }),
            "bad array length");
        row("null run beyond the array", Stream([](NrbfWriter& w) {
                w.ArraySingleObject(1, 3);
                w.Nulls(4);
            }),
            "bad run of nulls");
        row("null run of 0", Stream([](NrbfWriter& w) {
                w.ArraySingleObject(1, 3);
                // The record is written byte by byte to get a count of 0, a run that fills no
                // element and so brings the array no further.
                w.Byte(Nrbf::kObjectNullMultiple256);
                w.Byte(0);
            }),
            "bad run of nulls");
        // A run may only cover elements of an array; a member takes exactly one value.
        row("null run among members", in_holder([](NrbfWriter& w) { w.Nulls(1000); }), "bad run of nulls");

        // The format numbers its member types 0 to 7, so 8 is the first unknown one.
        row("unknown member type", Stream([](NrbfWriter& w) {
                w.SystemClassWithTypes(1, "C", {{"X", NrbfType::Of(8)}});
            }),
            "unknown member type");
        row("member of primitive type Null", Stream([](NrbfWriter& w) {
                w.SystemClassWithTypes(1, "C", {{"X", NrbfType::Primitive(Prim::kNull)}});
            }),
            "not a primitive value type");
        // Strings have records of their own with an id, so a typed primitive record may not carry
        // one.
        row("typed value of type String", in_holder([](NrbfWriter& w) {
                w.Typed(Prim::kString);
                w.LengthPrefixed("x");
            }),
            "not a primitive value type");
        row("bad character", Stream([](NrbfWriter& w) {
                w.SystemClassWithTypes(1, "C", {{"X", NrbfType::Primitive(Prim::kChar)}});
                // No UTF-8 character starts with 0xff.
                w.Byte(0xff);
            }),
            "bad character");
        row("bad character continuation", Stream([](NrbfWriter& w) {
                w.SystemClassWithTypes(1, "C", {{"X", NrbfType::Primitive(Prim::kChar)}});
                // 0xe4 announces a character of three bytes, but 0x41 is not a continuation byte.
                // Enough bytes follow that the input does not end first.
                w.Byte(0xe4);
                w.Byte(0x41);
                w.Byte(0x41);
            }),
            "bad character");
        row("objects nested too deep", Stream([](NrbfWriter& w) {
                // Each array has a single element, the next array, so 300 objects are open at once
                // when the null arrives. Without a depth limit, input like this could exhaust the
                // stack of a recursive reader.
                for (int i = 0; i < 300; ++i) {
                    w.ArraySingleObject(i + 1, 1);
                }
                w.Null();
            }),
            "objects nested too deep");
    }

    void refusesDamagedStreams() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        NrbfReader reader(bytes);
        NrbfGraph graph;
        QVERIFY(!reader.ReadStream(&graph));
        QCOMPARE(QString::fromLatin1(reader.Error()), reason);
    }

    // Object-array elements count over every stream of one reader: null runs
    // are cheap to write but not to hold.
    void limitsArrayElementsOverAllStreams() {
        // Every stream counts `length` elements but takes only a few bytes, whatever the length.
        const auto array_stream = [](qint32 length) {
            return Stream([length](NrbfWriter& w) {
                w.ArraySingleObject(1, length);
                w.Nulls(length);
            });
        };
        {
            // The second argument is the element limit. 6 + 4 reaches it exactly and is still
            // accepted.
            NrbfReader reader(array_stream(6) + array_stream(4), 10);
            NrbfGraph graph;
            QVERIFY(reader.ReadStream(&graph));
            QVERIFY2(reader.ReadStream(&graph), reader.Error());
        }
        {
            // 6 + 5 is one too many although each array alone is below 10, so the count must carry
            // over from the first call.
            NrbfReader reader(array_stream(6) + array_stream(5), 10);
            NrbfGraph graph;
            QVERIFY(reader.ReadStream(&graph));
            QVERIFY(!reader.ReadStream(&graph));
            QCOMPARE(QString::fromLatin1(reader.Error()), QStringLiteral("too many array elements"));
        }
    }

    // A long run of nulls is read at once, not element by element.
    void readsLongNullRuns() {
        // The array is filled as 1 + (2^20 - 2) + 1 elements, with a real value at each end of the
        // run.
        const QByteArray bytes = Stream([](NrbfWriter& w) {
            w.ArraySingleObject(1, 1 << 20);
            w.String(2, "first");
            w.Nulls((1 << 20) - 2);
            w.Reference(2);
        });
        NrbfReader reader(bytes);
        NrbfGraph graph;
        QVERIFY2(reader.ReadStream(&graph), reader.Error());
        const NrbfObject& array = graph.Object(graph.RootIndex());
        QCOMPARE(array.count, 1 << 20);
        QVERIFY(graph.Slot(array.first + 1).IsNull());
        // The reference behind the run must land in the very last slot; a run counted wrongly by
        // one would shift it or leave the array unfilled.
        QCOMPARE(graph.Slot(array.first + array.count - 1).ObjectIndex(), graph.IndexOfId(2));
    }
};

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNrbfReader)
#include "test_nrbf_reader.moc"
