/*
 * Walks a decoded object graph from its root and copies tempos, beats and tracks into the plain
 * model. Scope enters an object, the typed readers fetch its members, and ForEach unwraps lists
 * for the callbacks in ReadModel and ReadTrack. One budget and one path of open objects serve the
 * whole walk. A mismatch throws a Fault, which Map turns into an error text and an emptied model,
 * so a caller never receives a partly filled one.
 */
#include "works/project/legacy/LegacyModelMapper.h"

#include "works/project/legacy/NrbfGraph.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace vynoa::legacy {
namespace {

namespace N = LegacyNames;

// Carries a refusal out of nested reads. Just the pointer is kept, and Map stores it in error_
// after the throw, so the text must be a string literal.
struct Fault {
    const char* what;
};

[[noreturn]] void Refuse(const char* what) {
    throw Fault{what};
}

// Each object entered costs one plus its slots, each string read its bytes.
// A graph read once costs about its own size; sharing (the same list in two
// tracks, one lyric string in many notes) is allowed up to this many times
// that, which keeps hostile sharing from multiplying the work.
constexpr qint64 kReadsPerGraphUnit = 4;
// Gives tiny graphs room beyond the multiple: 10 objects, 20 slots and 50 string bytes allow 4 x
// 80 + 4096 = 4416 units.
constexpr qint64 kReadSlack = 4096;

class Walk {
public:
    explicit Walk(const NrbfGraph& graph)
        : graph_(graph),
          budget_(kReadsPerGraphUnit * (qint64(graph.ObjectCount()) + graph.SlotCount() + graph.StringBytes()) +
                  kReadSlack) {}

    void ReadModel(VNAppModel* model) {
        const Scope root(*this, graph_.RootIndex());
        const NrbfObject& app = ClassNamed(root.object, N::kAppModel);
        ForEach(Member(app, N::kTempoList), [&](const NrbfValue& element) {
            const Scope tempo(*this, ObjectOf(element));
            const NrbfObject& o = ClassNamed(tempo.object, N::kTempo);
            // The braces fill the struct by position, so the order of these reads must match the
            // field order in LegacyModel.h.
            model->tempo_list.append(VNTempo{Int(o, N::kTempoPos), Int(o, N::kTempoValue)});
        });
        ForEach(Member(app, N::kBeatList), [&](const NrbfValue& element) {
            const Scope beat(*this, ObjectOf(element));
            const NrbfObject& o = ClassNamed(beat.object, N::kBeat);
            model->beat_list.append(
                VNBeat{Int(o, N::kBeatBar), Int(o, N::kBeatNumerator), Int(o, N::kBeatDenominator)});
        });
        ForEach(Member(app, N::kTrackList), [&](const NrbfValue& element) {
            model->track_list.append(ReadTrack(element));
        });
    }

private:
    // An object being read: entering checks depth, cycles and the budget.
    struct Scope {
        // If Enter throws, no Scope exists and its destructor does not run. Enter therefore pushes
        // onto the path as its last step, which keeps each push matched by one pop.
        Scope(Walk& walk, qsizetype index) : walk_(walk), object(walk.Enter(index)) {}
        ~Scope() { walk_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        Walk& walk_;
        const NrbfObject& object;
    };

    const NrbfObject& Enter(qsizetype index) {
        // Checked before the push, so 64 objects may be open and the 65th is refused. A note
        // normally sits seven deep: model, list, items array, track, list, items array, note.
        if (path_.size() >= static_cast<size_t>(LegacyModelMapper::kMaxDepth)) {
            Refuse("nested too deep");
        }
        // The path holds just the objects still open. Meeting an object again on another branch is
        // sharing and is allowed; meeting it beneath itself would recurse without end.
        if (std::find(path_.cbegin(), path_.cend(), index) != path_.cend()) {
            Refuse("cycle");
        }
        const NrbfObject& object = graph_.Object(index);
        // Strings are read through Text, which charges their bytes. One that arrives here is
        // refused by the caller as the wrong kind, so its length is not counted.
        Charge(1 + (object.kind == NrbfObject::Kind::kString ? 0 : object.count));
        path_.push_back(index);
        return object;
    }

    void Charge(qint64 cost) {
        budget_ -= cost;
        if (budget_ < 0) {
            Refuse("objects shared too often");
        }
    }

    static qsizetype ObjectOf(const NrbfValue& value) {
        if (!value.IsObject()) {
            Refuse("object expected");
        }
        return value.ObjectIndex();
    }

    const NrbfObject& ClassNamed(const NrbfObject& object, const char* name) const {
        // The kind is tested first because only a class object has a class to look up. The name
        // must match exactly.
        if (object.kind != NrbfObject::Kind::kClass || graph_.ClassOf(object).name != name) {
            Refuse("object of another class");
        }
        return object;
    }

    NrbfValue Member(const NrbfObject& object, const char* name) const {
        const qsizetype slot = graph_.MemberSlot(object, name);
        // Absence is refused here, but a null member is returned as a null value for the caller to
        // judge.
        if (slot < 0) {
            Refuse("member missing");
        }
        return graph_.Slot(slot);
    }

    qint32 Int(const NrbfObject& object, const char* name) const {
        const NrbfValue value = Member(object, name);
        // Nothing is widened or converted: another integer type is refused even when its value
        // would fit, and the cast below relies on that.
        if (!value.Is(NrbfPrimitive::kInt32)) {
            Refuse("Int32 expected");
        }
        return static_cast<qint32>(value.integer);
    }

    double Double(const NrbfObject& object, const char* name) const {
        const NrbfValue value = Member(object, name);
        if (!value.Is(NrbfPrimitive::kDouble)) {
            Refuse("Double expected");
        }
        return value.real;
    }

    bool Bool(const NrbfObject& object, const char* name) const {
        const NrbfValue value = Member(object, name);
        if (!value.Is(NrbfPrimitive::kBoolean)) {
            Refuse("Boolean expected");
        }
        return value.integer != 0;
    }

    // A string member; a null string reads as empty.
    QString Text(const NrbfObject& object, const char* name) {
        const NrbfValue value = Member(object, name);
        if (value.IsNull()) {
            return QString();
        }
        // A string has no children, so it is fetched without a Scope. It is charged on every read,
        // even when many notes share it.
        const NrbfObject& string = graph_.Object(ObjectOf(value));
        if (string.kind != NrbfObject::Kind::kString) {
            Refuse("string expected");
        }
        Charge(1 + string.count);
        return graph_.Text(string);
    }

    // Calls `visit` with each element of a list member: a generic list's
    // first `_size` items, or every element of a plain array. A null list is
    // empty.
    template <typename Visit>
    void ForEach(const NrbfValue& list, Visit visit) {
        if (list.IsNull()) {
            return;
        }
        // Stays open while the elements are visited, so a list that contains itself is caught as a
        // cycle.
        const Scope outer(*this, ObjectOf(list));
        if (outer.object.kind == NrbfObject::Kind::kArray) {
            VisitElements(outer.object, outer.object.count, visit);
            return;
        }
        if (outer.object.kind != NrbfObject::Kind::kClass) {
            Refuse("list expected");
        }
        const qint32 size = Int(outer.object, N::kListSize);
        const NrbfValue items = Member(outer.object, N::kListItems);
        if (items.IsNull()) {
            if (size != 0) {
                Refuse("list size beyond its items");
            }
            return;
        }
        const Scope array(*this, ObjectOf(items));
        // The array may be longer than the list: with `_size` 3 and four slots, the first three
        // are visited and the spare one is ignored.
        if (array.object.kind != NrbfObject::Kind::kArray || size < 0 || size > array.object.count) {
            Refuse("list size beyond its items");
        }
        VisitElements(array.object, size, visit);
    }

    template <typename Visit>
    void VisitElements(const NrbfObject& array, qsizetype count, Visit& visit) {
        for (qsizetype i = 0; i < count; ++i) {
            visit(graph_.Slot(array.first + i));
        }
    }

    std::shared_ptr<VNITrack> ReadTrack(const NrbfValue& element) {
        // A null element stays in the list as a null track, so positions match the file.
        if (element.IsNull()) {
            return nullptr;
        }
        const Scope scope(*this, ObjectOf(element));
        const NrbfObject& o = scope.object;
        if (o.kind != NrbfObject::Kind::kClass) {
            Refuse("track expected");
        }
        // The members of other track classes are not looked at, so their layout does not matter.
        if (graph_.ClassOf(o).name != N::kSingingTrack) {
            return std::make_shared<VNITrack>();
        }
        auto track = std::make_shared<VNSingingTrack>();
        track->volume = Double(o, N::kTrackVolume);
        track->pan = Double(o, N::kTrackPan);
        track->name = Text(o, N::kTrackName);
        track->mute = Bool(o, N::kTrackMute);
        track->solo = Bool(o, N::kTrackSolo);
        ForEach(Member(o, N::kTrackNotes), [&](const NrbfValue& value) {
            const Scope note(*this, ObjectOf(value));
            const NrbfObject& n = ClassNamed(note.object, N::kNote);
            track->notes.append(VNNote{Int(n, N::kNoteStart), Int(n, N::kNoteWidth), Int(n, N::kNoteKey),
                                       Text(n, N::kNoteLyric), Int(n, N::kNoteSkip)});
        });
        // Uses MemberSlot directly because Member would refuse a missing pitch line. An empty list
        // still sets has_pitch_line, unlike a null or absent one.
        const qsizetype pitch_slot = graph_.MemberSlot(o, N::kTrackPitchLine);
        if (pitch_slot >= 0 && !graph_.Slot(pitch_slot).IsNull()) {
            track->has_pitch_line = true;
            ForEach(graph_.Slot(pitch_slot), [&](const NrbfValue& value) {
                const Scope point(*this, ObjectOf(value));
                const NrbfObject& p = ClassNamed(point.object, N::kPitchPoint);
                track->pitch_line.append(VNPitchPoint{Int(p, N::kPitchPointPos), Int(p, N::kPitchPointValue)});
            });
        }
        return track;
    }

    const NrbfGraph& graph_;
    // Units left for the whole walk; exactly zero is still allowed.
    qint64 budget_;
    std::vector<qsizetype> path_;
};

}  // namespace

bool LegacyModelMapper::Map(VNAppModel* model) {
    error_ = nullptr;
    *model = VNAppModel();
    try {
        if (graph_.RootIndex() < 0) {
            Refuse("no root object");
        }
        // A new Walk for each call starts with a full budget and an empty path.
        Walk(graph_).ReadModel(model);
    } catch (const Fault& fault) {
        error_ = fault.what;
    } catch (const std::bad_alloc&) {
        error_ = "out of memory";
    }
    // ReadModel fills the model in place, so whatever was read before the failure is dropped here.
    if (error_) {
        *model = VNAppModel();
    }
    return error_ == nullptr;
}

}  // namespace vynoa::legacy
