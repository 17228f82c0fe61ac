/*
 * Turns a description of the legacy model into the bytes of a legacy file: a magic stream, a
 * version stream and one NRBF model stream. WriteLegacyFile writes the first two and hands the
 * model to one of three writer classes, which emit the same notes, tempos and beats in different
 * record layouts. The writers share a pattern: a class record is written first, then its member
 * values in exactly the declared order, and a map from class name to object id lets later objects
 * reuse the first record's metadata. A writer object serves one Write() call, since its ids, maps
 * and output are not reset.
 */
#include "LegacyFileWriter.h"

#include "NrbfWriter.h"

#include "works/project/legacy/LegacyModelMapper.h"

#include <deque>
#include <functional>
#include <map>

namespace vynoa::test {
namespace {

namespace N = legacy::LegacyNames;
using legacy::VNAppModel;
using legacy::VNBeat;
using legacy::VNITrack;
using legacy::VNNote;
using legacy::VNPitchPoint;
using legacy::VNSingingTrack;
using legacy::VNTempo;

// Written into the library record and, through ListClass, into the names of generic list classes,
// so a change here alters both.
constexpr char kLibraryName[] = "VynoaModel, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null";
// Used by InlineShape alone, which puts the track, note and pitch point classes in this second
// library; the other two shapes put them under kLibraryName.
constexpr char kTrackLibraryName[] = "VynoaTracks, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null";
constexpr char kTrackInterface[] = "Vynoa.Model.VNITrack";
constexpr char kAudioTrack[] = "Vynoa.Model.VNAudioTrack";

std::string Utf8(const QString& text) {
    // A null QString would come out as an empty string here, so callers that must keep null apart
    // from empty test isNull() first.
    return text.toStdString();
}

std::string ListClass(const std::string& element) {
    // The .NET name of a closed generic type: the element's class name and its assembly, comma
    // separated, inside double brackets. The name differs per element type, so the metadata maps
    // keep a separate entry for each kind of list.
    return "System.Collections.Generic.List`1[[" + element + ", " + kLibraryName + "]]";
}

// A string record, or a null one for a null QString.
void StringOrNull(NrbfWriter& w, qint32 id, const QString& text) {
    // isNull(), not isEmpty(): an empty but non-null text still becomes a string record of length
    // 0.
    if (text.isNull()) {
        w.Null();
    } else {
        w.String(id, Utf8(text));
    }
}

// Generic lists grow their capacity by doubling from 4.
qint32 Capacity(qsizetype size) {
    // Sizes 0 to 4 give 4, size 5 gives 8 and size 9 gives 16. The result is never below the size,
    // so capacity minus size is a valid null count.
    qint32 capacity = 4;
    while (capacity < size) {
        capacity *= 2;
    }
    return capacity;
}

NrbfType Int32Type() {
    return NrbfType::Primitive(Prim::kInt32);
}

// Writes array elements, turning consecutive nulls (and trailing spare
// capacity) into runs.
class ElementRun {
public:
    explicit ElementRun(NrbfWriter& writer) : writer_(writer) {}
    // Counts only; nothing reaches the stream until Flush(). A null entry at the end of a list
    // therefore merges with the spare capacity: one track and one null in a capacity of 4 give a
    // single run of 1 + 2 = 3 nulls.
    void Null(qint32 count = 1) { nulls_ += count; }
    // Must run before a non-null element is written and once after the last one, or the nulls
    // would land in the wrong slots or be lost. It is also called with nothing pending, so Nulls()
    // has to accept 0.
    void Flush() {
        writer_.Nulls(nulls_);
        nulls_ = 0;
    }

private:
    NrbfWriter& writer_;
    qint32 nulls_ = 0;
};

// ---------------------------------------------------------------------------
// The .NET serializer's shape: objects by reference, written breadth first.

class SerializerShape {
public:
    explicit SerializerShape(const VNAppModel& model) : model_(model) {}

    // The root is written directly, then the queue is drained in first-in, first-out order, which
    // yields the breadth-first layout. For SmallLegacyModel() the title takes id 3, the three
    // lists 4 to 6 and their item arrays 7 to 9, before any tempo, beat or track.
    QByteArray Write() {
        w_.Header(1);
        w_.Library(library_, kLibraryName);
        WriteAppModel(1);
        while (!queue_.empty()) {
            // The job is taken off the queue before it runs because running it usually appends the
            // jobs of the objects it refers to.
            const std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            job();
        }
        // The end record may only follow an empty queue; until then the stream holds references to
        // objects that are still unwritten.
        w_.MessageEnd();
        return w_.Bytes();
    }

private:
    using ObjectWriter = std::function<void(qint32 id)>;

    // Reserves an id and writes a reference to it now, while the object itself is queued for
    // later. Since the job runs after the caller has returned, `write` must own what it needs:
    // capture values or shared pointers, not references to locals.
    void Ref(ObjectWriter write) {
        const qint32 id = next_id_++;
        queue_.push_back([write = std::move(write), id] { write(id); });
        w_.Reference(id);
    }

    void StringValue(const QString& text) {
        // This test has to come before the lookup. A null and an empty QString compare equal, so a
        // null text would otherwise turn into a reference to an earlier empty string.
        if (text.isNull()) {
            w_.Null();
            return;
        }
        const auto seen = strings_.find(text);
        if (seen != strings_.end()) {
            w_.Reference(seen->second);
            return;
        }
        // The first use of a text writes the string in place, without queuing it, and records its
        // id; later uses write only a reference to that id.
        const qint32 id = next_id_++;
        strings_[text] = id;
        w_.String(id, Utf8(text));
    }

    // Writes the head of an object; the caller must follow it with the member values. Only the
    // first object of a class name carries `members`, and later ones point at that record, so
    // calls with the same name must pass the same list in the same order. System classes are
    // written without a library id.
    void ClassRecord(qint32 id, const std::string& name, const std::vector<NrbfMember>& members, bool system) {
        const auto known = metadata_.find(name);
        if (known != metadata_.end()) {
            w_.ClassWithId(id, known->second);
        } else if (system) {
            metadata_[name] = id;
            w_.SystemClassWithTypes(id, name, members);
        } else {
            metadata_[name] = id;
            w_.ClassWithTypes(id, name, members, library_);
        }
    }

    // Writes a generic list as two levels of references: the member refers to the list object, and
    // the list object refers to its item array. `write_element` gets the item and the ElementRun,
    // and must either add a null to the run or flush it and write one element.
    template <typename T, typename WriteElement>
    void ListValue(const std::string& element_class, const QList<T>& items, WriteElement write_element) {
        // Everything is captured by value because both nested jobs run after this call has
        // returned and the arguments are gone.
        Ref([this, element_class, items, write_element](qint32 id) {
            ClassRecord(id, ListClass(element_class),
                        {{N::kListItems, NrbfType::Class(element_class + "[]", library_)},
                         {N::kListSize, Int32Type()},
                         {"_version", Int32Type()}},
                        true);
            if (items.isEmpty()) {
                // Every empty list of one element type shares one empty array.
                auto empty = empty_arrays_.find(element_class);
                if (empty == empty_arrays_.end()) {
                    Ref([this, element_class](qint32 array_id) {
                        w_.BinaryArray(array_id, Nrbf::kShapeSingle, {0}, NrbfType::Class(element_class, library_));
                    });
                    // Ref() has just taken the id and advanced next_id_, so the array's id is one
                    // less: if next_id_ is now 13, the array is 12. Nothing may take an id between
                    // the two statements.
                    empty_arrays_[element_class] = next_id_ - 1;
                } else {
                    w_.Reference(empty->second);
                }
            } else {
                Ref([this, element_class, items, write_element](qint32 array_id) {
                    // Five items give a capacity of 8, so the array declares 8 elements and ends
                    // with a run of 3 nulls.
                    const qint32 capacity = Capacity(items.size());
                    w_.BinaryArray(array_id, Nrbf::kShapeSingle, {capacity}, NrbfType::Class(element_class, library_));
                    ElementRun run(w_);
                    for (const T& item : items) {
                        write_element(item, run);
                    }
                    run.Null(capacity - static_cast<qint32>(items.size()));
                    run.Flush();
                });
            }
            // Ref() wrote only a reference, so these two values directly follow it as the
            // remaining members. The size counts the items, null tracks included, and not the
            // spare capacity; it tells real entries from padding.
            w_.Int32(static_cast<qint32>(items.size()));
            w_.Int32(static_cast<qint32>(items.size()) * 3);
        });
    }

    void WriteAppModel(qint32 id) {
        // Title, SavedAt and Revision do not come from the model. The values written below must
        // keep the order and types of this list, because the stream carries no names next to them.
        ClassRecord(id, N::kAppModel,
                    {{"Title", NrbfType::String()},
                     {N::kTempoList, NrbfType::SystemClass(ListClass(N::kTempo))},
                     {N::kBeatList, NrbfType::SystemClass(ListClass(N::kBeat))},
                     {N::kTrackList, NrbfType::SystemClass(ListClass(kTrackInterface))},
                     {"SavedAt", NrbfType::Primitive(Prim::kDateTime)},
                     {"Revision", NrbfType::Primitive(Prim::kDecimal)}},
                    false);
        StringValue(QStringLiteral("旧工程"));
        ListValue(N::kTempo, model_.tempo_list, [this](const VNTempo& tempo, ElementRun& run) {
            run.Flush();
            Ref([this, tempo](qint32 tempo_id) {
                ClassRecord(tempo_id, N::kTempo,
                            {{"Id", Int32Type()}, {N::kTempoPos, Int32Type()}, {N::kTempoValue, Int32Type()}}, false);
                // The Id member repeats the object's own record id, so its value depends on the
                // order in which objects were queued.
                w_.Int32(tempo_id);
                w_.Int32(tempo.pos);
                w_.Int32(tempo.tempo);
            });
        });
        ListValue(N::kBeat, model_.beat_list, [this](const VNBeat& beat, ElementRun& run) {
            run.Flush();
            Ref([this, beat](qint32 beat_id) {
                ClassRecord(beat_id, N::kBeat,
                            {{"Id", Int32Type()},
                             {N::kBeatBar, Int32Type()},
                             {N::kBeatNumerator, Int32Type()},
                             {N::kBeatDenominator, Int32Type()}},
                            false);
                w_.Int32(beat_id);
                w_.Int32(beat.bar_index);
                w_.Int32(beat.numerator);
                w_.Int32(beat.denominator);
            });
        });
        // The list is declared with the interface as its element type, while each entry's own
        // record names the concrete track class. A null entry takes a slot in the array but gets
        // no id and no job.
        ListValue(kTrackInterface, model_.track_list, [this](const std::shared_ptr<VNITrack>& track, ElementRun& run) {
            if (!track) {
                run.Null();
                return;
            }
            run.Flush();
            // Capturing the shared pointer by value keeps the track alive until its job runs.
            Ref([this, track](qint32 track_id) { WriteTrack(track_id, track); });
        });
        w_.Int64(637000000000000000);  // SavedAt: ticks of a date
        // NRBF stores a Decimal as length-prefixed text, not as a fixed-size number.
        w_.LengthPrefixed("1.5");      // Revision
    }

    void WriteTrack(qint32 id, const std::shared_ptr<VNITrack>& entry) {
        // Null for an entry that is not a singing track; such an entry is written below as an
        // audio track with fixed values. The raw pointer is used only during this call, as
        // ListValue copies the lists into its jobs.
        const VNSingingTrack* track = legacy::AsSingingTrack(entry);
        if (!track) {
            ClassRecord(id, kAudioTrack, {{"Id", Int32Type()}, {"Name", NrbfType::String()}, {"Volume", NrbfType::Primitive(Prim::kDouble)}},
                        false);
            w_.Int32(id);
            StringValue(QStringLiteral("伴奏"));
            w_.Double(0.5);
            return;
        }
        ClassRecord(id, N::kSingingTrack,
                    {{"Id", Int32Type()},
                     {N::kTrackName, NrbfType::String()},
                     {N::kTrackVolume, NrbfType::Primitive(Prim::kDouble)},
                     {N::kTrackPan, NrbfType::Primitive(Prim::kDouble)},
                     {N::kTrackMute, NrbfType::Primitive(Prim::kBoolean)},
                     {N::kTrackSolo, NrbfType::Primitive(Prim::kBoolean)},
                     {"Color", NrbfType::String()},
                     {"Levels", NrbfType::PrimitiveArray(Prim::kSingle)},
                     {"Tag", NrbfType::Primitive(Prim::kChar)},
                     {N::kTrackNotes, NrbfType::SystemClass(ListClass(N::kNote))},
                     {N::kTrackPitchLine, NrbfType::SystemClass(ListClass(N::kPitchPoint))}},
                    false);
        w_.Int32(id);
        StringValue(track->name);
        w_.Double(track->volume);
        w_.Double(track->pan);
        w_.Bool(track->mute);
        w_.Bool(track->solo);
        StringValue(QStringLiteral("#3366ff"));
        Ref([this](qint32 levels_id) {
            // The elements of a primitive array carry no record of their own, so exactly three
            // floats must follow the declared length of 3.
            w_.ArraySinglePrimitive(levels_id, Prim::kSingle, 3);
            w_.Float(0.25f);
            w_.Float(0.5f);
            w_.Float(1.0f);
        });
        w_.Raw(QByteArray("\xc3\xa9", 2));  // Tag: one character, two bytes of UTF-8
        ListValue(N::kNote, track->notes, [this](const VNNote& note, ElementRun& run) {
            run.Flush();
            Ref([this, note](qint32 note_id) {
                ClassRecord(note_id, N::kNote,
                            {{N::kNoteStart, Int32Type()},
                             {N::kNoteWidth, Int32Type()},
                             {N::kNoteKey, Int32Type()},
                             {N::kNoteLyric, NrbfType::String()},
                             {N::kNoteSkip, Int32Type()},
                             {"Consonant", NrbfType::Primitive(Prim::kInt16)},
                             {"Length", NrbfType::Primitive(Prim::kTimeSpan)}},
                            false);
                w_.Int32(note.start);
                w_.Int32(note.width);
                w_.Int32(note.key);
                StringValue(note.lyric);
                w_.Int32(note.skip);
                w_.Int16(-3);
                // The cast comes before the multiplication so that it is done in 64 bits; in 32
                // bits, widths above 214748 would overflow. A width of 480 gives 4800000.
                w_.Int64(qint64(note.width) * 10000);
            });
        });
        // A missing pitch line is a null reference, whereas one that is present but empty goes
        // through ListValue and becomes a list of size 0.
        if (!track->has_pitch_line) {
            w_.Null();
            return;
        }
        ListValue(N::kPitchPoint, track->pitch_line, [this](const VNPitchPoint& point, ElementRun& run) {
            run.Flush();
            Ref([this, point](qint32 point_id) {
                ClassRecord(point_id, N::kPitchPoint, {{N::kPitchPointPos, Int32Type()}, {N::kPitchPointValue, Int32Type()}},
                            false);
                w_.Int32(point.pos);
                w_.Int32(point.value);
            });
        });
    }

    // Held by reference, so the model must outlive the writer.
    const VNAppModel& model_;
    NrbfWriter w_;
    const qint32 library_ = 2;
    // Ids 1 and 2 are taken by the root object and the library.
    qint32 next_id_ = 3;
    std::deque<std::function<void()>> queue_;
    std::map<QString, qint32> strings_;
    // Class name to the id of the first object written with that class, the record that holds the
    // member names and types.
    std::map<std::string, qint32> metadata_;
    // Element class to the id of the zero-length array that its empty lists share.
    std::map<std::string, qint32> empty_arrays_;
};

// ---------------------------------------------------------------------------
// Everything inline, class records without member types, plain arrays.

class InlineShape {
public:
    explicit InlineShape(const VNAppModel& model) : model_(model) {}

    QByteArray Write() {
        w_.Header(1);
        w_.Library(50, kLibraryName);
        // The root is written without Class() because its id is fixed at 1, the id given to the
        // header. Its values follow in this order, so the track list comes before beats and
        // tempos.
        w_.ClassWithoutTypes(1, N::kAppModel, {"Created", N::kTrackList, N::kBeatList, N::kTempoList, "Scale"}, 50);
        // The class record declares no member types, so a primitive value needs a typed record
        // that names its type before the raw bytes.
        w_.Typed(Prim::kDateTime);
        w_.Int64(637000000000000000);
        Array(model_.track_list, [this](const std::shared_ptr<VNITrack>& track) { Track(track); });
        Array(model_.beat_list, [this](const VNBeat& beat) {
            Class(N::kBeat, {N::kBeatDenominator, N::kBeatNumerator, N::kBeatBar, "Id"});
            Int(beat.denominator);
            Int(beat.numerator);
            Int(beat.bar_index);
            Int(7);
        });
        Array(model_.tempo_list, [this](const VNTempo& tempo) {
            Class(N::kTempo, {N::kTempoValue, N::kTempoPos, "Id"});
            Int(tempo.tempo);
            Int(tempo.pos);
            Int(9);
        });
        w_.Typed(Prim::kSingle);
        w_.Float(1.5f);
        w_.MessageEnd();
        return w_.Bytes();
    }

private:
    template <typename T, typename WriteElement>
    void Array(const QList<T>& items, WriteElement write_element) {
        // The array takes its id before its elements do: the track array is 2 and its first
        // non-null track 3. The length is the exact item count, with no spare capacity, so
        // `write_element` must write one value per item, a null record included.
        w_.ArraySingleObject(next_id_++, static_cast<qint32>(items.size()));
        for (const T& item : items) {
            write_element(item);
        }
    }

    // The first object of a class carries its member names, later ones reuse
    // them by id. Track classes come from a second library whose record is
    // written just before the first of them, among the values.
    void Class(const std::string& name, const std::vector<std::string>& members, bool track_library = false) {
        // Writes only the object's head; the caller must write the member values straight after
        // it, in the order of `members`. On later calls with the same name, `members` and
        // `track_library` have no effect.
        const qint32 id = next_id_++;
        const auto known = metadata_.find(name);
        if (known != metadata_.end()) {
            w_.ClassWithId(id, known->second);
            return;
        }
        if (track_library && !track_library_written_) {
            w_.Library(51, kTrackLibraryName);
            track_library_written_ = true;
        }
        metadata_[name] = id;
        w_.ClassWithoutTypes(id, name, members, track_library ? 51 : 50);
    }

    void Int(qint32 value) {
        w_.Typed(Prim::kInt32);
        w_.Int32(value);
    }

    // An id is used up even when the text is null and no string record is written, which leaves a
    // harmless gap in the numbering.
    void Text(const QString& text) { StringOrNull(w_, next_id_++, text); }

    void Track(const std::shared_ptr<VNITrack>& entry) {
        // The null record fills the slot of this entry, so the array's declared length still
        // holds.
        if (!entry) {
            w_.Null();
            return;
        }
        const VNSingingTrack* track = legacy::AsSingingTrack(entry);
        if (!track) {
            Class(kAudioTrack, {"Name"}, true);
            Text(QStringLiteral("伴奏"));
            return;
        }
        // Name and values are listed in the reverse of the order used by the other shapes. The
        // nested arrays are written in full before the flags and numbers that follow them.
        Class(N::kSingingTrack,
              {N::kTrackPitchLine, N::kTrackNotes, N::kTrackSolo, N::kTrackMute, N::kTrackPan, N::kTrackVolume,
               N::kTrackName},
              true);
        if (track->has_pitch_line) {
            Array(track->pitch_line, [this](const VNPitchPoint& point) {
                Class(N::kPitchPoint, {N::kPitchPointValue, N::kPitchPointPos}, true);
                Int(point.value);
                Int(point.pos);
            });
        } else {
            // Stands for a missing pitch line; an empty one is written above as an array of length
            // 0.
            w_.Null();
        }
        Array(track->notes, [this](const VNNote& note) {
            Class(N::kNote, {N::kNoteLyric, N::kNoteSkip, N::kNoteKey, N::kNoteWidth, N::kNoteStart}, true);
            Text(note.lyric);
            Int(note.skip);
            Int(note.key);
            Int(note.width);
            Int(note.start);
        });
        w_.Typed(Prim::kBoolean);
        w_.Bool(track->solo);
        w_.Typed(Prim::kBoolean);
        w_.Bool(track->mute);
        w_.Typed(Prim::kDouble);
        w_.Double(track->pan);
        w_.Typed(Prim::kDouble);
        w_.Double(track->volume);
        Text(track->name);
    }

    const VNAppModel& model_;
    NrbfWriter w_;
    qint32 next_id_ = 2;
    bool track_library_written_ = false;
    std::map<std::string, qint32> metadata_;
};

// ---------------------------------------------------------------------------
// Typed class records, generic lists over inline binary arrays, scattered ids.

class BinaryArrayShape {
public:
    explicit BinaryArrayShape(const VNAppModel& model) : model_(model) {}

    QByteArray Write() {
        // Taken before the header is written because the header has to name the root object's id.
        const qint32 root = NextId();
        w_.Header(root);
        w_.Library(kLibrary, kLibraryName);
        ClassRecord(root, N::kAppModel,
                    {{"Grid", NrbfType::SystemClass("System.Int32[,]")},
                     {N::kTrackList, NrbfType::SystemClass(ListClass(kTrackInterface))},
                     {N::kTempoList, NrbfType::SystemClass(ListClass(N::kTempo))},
                     {"Words", NrbfType::SystemClass("System.String[][]")},
                     {N::kBeatList, NrbfType::SystemClass(ListClass(N::kBeat))},
                     {"Offsets", NrbfType::SystemClass("System.Int16[*]")}},
                    false);
        // Grid: a 2 x 3 rectangular array of Int32.
        w_.BinaryArray(NextId(), Nrbf::kShapeRectangular, {2, 3}, NrbfType::Primitive(Prim::kInt32));
        // Six values for 2 x 3 elements: 0, 1, 4, 9, 16 and 25, written as bare Int32 without a
        // record for each.
        for (int i = 0; i < 6; ++i) {
            w_.Int32(i * i);
        }
        List(kTrackInterface, model_.track_list, [this](const std::shared_ptr<VNITrack>& track) { Track(track); });
        List(N::kTempo, model_.tempo_list, [this](const VNTempo& tempo) {
            ClassRecord(NextId(), N::kTempo, {{N::kTempoPos, Int32Type()}, {N::kTempoValue, Int32Type()}}, false);
            w_.Int32(tempo.pos);
            w_.Int32(tempo.tempo);
        });
        // Words: a jagged array holding one string array and a null.
        w_.BinaryArray(NextId(), Nrbf::kShapeJagged, {2}, NrbfType::StringArray());
        w_.ArraySingleString(NextId(), 2);
        w_.String(NextId(), "词");
        // This null is the second element of the inner string array; the next one is the second
        // element of the outer array.
        w_.Null();
        w_.Null();
        List(N::kBeat, model_.beat_list, [this](const VNBeat& beat) {
            ClassRecord(NextId(), N::kBeat,
                        {{N::kBeatBar, Int32Type()}, {N::kBeatNumerator, Int32Type()}, {N::kBeatDenominator, Int32Type()}},
                        false);
            w_.Int32(beat.bar_index);
            w_.Int32(beat.numerator);
            w_.Int32(beat.denominator);
        });
        // Offsets: a one-dimensional array with a lower bound.
        w_.BinaryArray(NextId(), Nrbf::kShapeSingleOffset, {2}, NrbfType::Primitive(Prim::kInt16));
        w_.Int16(-1);
        w_.Int16(1);
        w_.MessageEnd();
        return w_.Bytes();
    }

private:
    static constexpr qint32 kLibrary = 9;

    // Ids run 1000001, 1000008, 1000015 and so on, so they are unique but neither small nor
    // consecutive. They stay clear of the library id 9.
    qint32 NextId() {
        const qint32 id = next_id_;
        next_id_ += 7;
        return id;
    }

    // Same contract as in SerializerShape: the first record of a name defines the members, and
    // later objects refer to it by id, so `members` must not vary for one name.
    void ClassRecord(qint32 id, const std::string& name, const std::vector<NrbfMember>& members, bool system) {
        const auto known = metadata_.find(name);
        if (known != metadata_.end()) {
            w_.ClassWithId(id, known->second);
            return;
        }
        metadata_[name] = id;
        if (system) {
            w_.SystemClassWithTypes(id, name, members);
        } else {
            w_.ClassWithTypes(id, name, members, kLibrary);
        }
    }

    // A generic list written inline; an empty list has no items array.
    template <typename T, typename WriteElement>
    void List(const std::string& element_class, const QList<T>& items, WriteElement write_element) {
        // The members are in a different order than in SerializerShape: version, items, size. A
        // reader therefore meets the item array before it learns how many entries are real.
        ClassRecord(NextId(), ListClass(element_class),
                    {{"_version", Int32Type()},
                     {N::kListItems, NrbfType::Class(element_class + "[]", kLibrary)},
                     {N::kListSize, Int32Type()}},
                    true);
        w_.Int32(1);
        if (items.isEmpty()) {
            w_.Null();
        } else {
            // The extra slot guarantees at least one trailing null, so the run below is never of
            // length 0 even when the list fills its capacity. One item gives 4 + 1 = 5 slots and a
            // run of 4; four items give 5 slots and a run of 1.
            const qint32 capacity = Capacity(items.size()) + 1;
            w_.BinaryArray(NextId(), Nrbf::kShapeSingle, {capacity}, NrbfType::Class(element_class, kLibrary));
            for (const T& item : items) {
                write_element(item);
            }
            // The long form of a run, even for a short one.
            w_.Byte(Nrbf::kObjectNullMultiple);
            w_.Int32(capacity - static_cast<qint32>(items.size()));
        }
        w_.Int32(static_cast<qint32>(items.size()));
    }

    void Text(const QString& text) { StringOrNull(w_, NextId(), text); }

    void Track(const std::shared_ptr<VNITrack>& entry) {
        if (!entry) {
            w_.Null();
            return;
        }
        const VNSingingTrack* track = legacy::AsSingingTrack(entry);
        if (!track) {
            // The audio track has a single Boolean member here, unlike the member sets the other
            // two shapes give the same class.
            ClassRecord(NextId(), kAudioTrack, {{"Muted", NrbfType::Primitive(Prim::kBoolean)}}, false);
            w_.Bool(true);
            return;
        }
        ClassRecord(NextId(), N::kSingingTrack,
                    {{N::kTrackName, NrbfType::String()},
                     {N::kTrackVolume, NrbfType::Primitive(Prim::kDouble)},
                     {N::kTrackPan, NrbfType::Primitive(Prim::kDouble)},
                     {N::kTrackMute, NrbfType::Primitive(Prim::kBoolean)},
                     {N::kTrackSolo, NrbfType::Primitive(Prim::kBoolean)},
                     {N::kTrackNotes, NrbfType::SystemClass(ListClass(N::kNote))},
                     {N::kTrackPitchLine, NrbfType::SystemClass(ListClass(N::kPitchPoint))}},
                    false);
        // Strings are written in place with a new id at each use; this shape does not refer back
        // to repeated text as SerializerShape does.
        Text(track->name);
        w_.Double(track->volume);
        w_.Double(track->pan);
        w_.Bool(track->mute);
        w_.Bool(track->solo);
        List(N::kNote, track->notes, [this](const VNNote& note) {
            ClassRecord(NextId(), N::kNote,
                        {{N::kNoteLyric, NrbfType::String()},
                         {N::kNoteStart, Int32Type()},
                         {N::kNoteWidth, Int32Type()},
                         {N::kNoteKey, Int32Type()},
                         {N::kNoteSkip, Int32Type()}},
                        false);
            Text(note.lyric);
            w_.Int32(note.start);
            w_.Int32(note.width);
            w_.Int32(note.key);
            w_.Int32(note.skip);
        });
        // Null means no pitch line. An empty one is still a list object, with a null item array
        // and size 0.
        if (!track->has_pitch_line) {
            w_.Null();
            return;
        }
        List(N::kPitchPoint, track->pitch_line, [this](const VNPitchPoint& point) {
            ClassRecord(NextId(), N::kPitchPoint, {{N::kPitchPointPos, Int32Type()}, {N::kPitchPointValue, Int32Type()}},
                        false);
            w_.Int32(point.pos);
            w_.Int32(point.value);
        });
    }

    const VNAppModel& model_;
    NrbfWriter w_;
    qint32 next_id_ = 1000001;
    std::map<std::string, qint32> metadata_;
};

}  // namespace

// Kept by hand: a new LegacyShape value must be added here as well as to the switches in
// LegacyShapeName() and WriteLegacyFile(). The list is built on the first call and shared by later
// ones.
const QList<LegacyShape>& AllLegacyShapes() {
    static const QList<LegacyShape> shapes{LegacyShape::kSerializer, LegacyShape::kInline, LegacyShape::kBinaryArrays};
    return shapes;
}

const char* LegacyShapeName(LegacyShape shape) {
    switch (shape) {
    case LegacyShape::kSerializer:
        return "serializer";
    case LegacyShape::kInline:
        return "inline";
    case LegacyShape::kBinaryArrays:
        return "binary arrays";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

QByteArray WriteLegacyFile(const VNAppModel& model, LegacyShape shape, const std::string& magic,
                           const std::string& version) {
    // The magic and version are written as given, without a check, so a caller can also build a
    // file with other values.
    QByteArray bytes = NrbfStringStream(magic) + NrbfStringStream(version);
    switch (shape) {
    case LegacyShape::kSerializer:
        return bytes + SerializerShape(model).Write();
    case LegacyShape::kInline:
        return bytes + InlineShape(model).Write();
    case LegacyShape::kBinaryArrays:
        return bytes + BinaryArrayShape(model).Write();
    }
    // A shape outside the enumerators yields just the two head streams, with no model.
    return bytes;
}

QByteArray LegacyFileHead() {
    // The same strings as the default arguments of WriteLegacyFile(); change them together.
    return NrbfStringStream("VYNP") + NrbfStringStream("2.1.0");
}

VNNote LegacyNote(int start, int width, int key, const QString& lyric, int skip) {
    VNNote note;
    note.start = start;
    note.width = width;
    note.key = key;
    note.lyric = lyric;
    note.skip = skip;
    return note;
}

std::shared_ptr<VNSingingTrack> LegacySingingTrack(const QString& name, QList<VNNote> notes) {
    auto track = std::make_shared<VNSingingTrack>();
    track->name = name;
    // Volume and pan are fixed here. Mute, solo and the pitch line keep the defaults of
    // VNSingingTrack, so a test that needs others sets them on the returned track.
    track->volume = 0.8;
    track->pan = -0.25;
    track->notes = std::move(notes);
    return track;
}

VNAppModel SmallLegacyModel() {
    VNAppModel model;
    // The tempo is stored in hundredths of a BPM: 12000 / 100 = 120.
    model.tempo_list.append(VNTempo{0, 12000});
    model.beat_list.append(VNBeat{0, 4, 4});
    // The notes touch without overlapping: the first covers 0 to 480 and the second starts at 480.
    model.track_list.append(LegacySingingTrack(
        QStringLiteral("主唱"),
        {LegacyNote(0, 480, 72, QStringLiteral("你")), LegacyNote(480, 480, 74, QStringLiteral("好"))}));
    return model;
}

}  // namespace vynoa::test
