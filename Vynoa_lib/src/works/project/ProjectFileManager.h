#pragma once
// Reads and writes project files (".vynp3": one serialized vynoa.proto.AppModel),
// upgrades works written by format 3.0.0, and builds the audio tracks of
// template works.

#include "works/bean/WorkLimits.h"
#include "works/project/WorksParseError.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace google::protobuf {
template <typename Element>
class RepeatedPtrField;
}  // namespace google::protobuf

namespace vynoa {

namespace proto {
class LineParamNode;
class SingingPattern;
}  // namespace proto

class SingPattern;
class Work;
struct EditStamp;

// Holds no state: create one where needed. Runs on the caller's thread (the
// works centre calls it from jobs on Qt's global thread pool). A loaded work
// is new and unshared until it is returned; the caller must not change a work
// while it is being saved.
//
// Everything read from a file is checked against WorkLimits before it is
// used (tempo and time signatures, positions and lengths, curve sizes, finite
// numbers); a file that fails a check is refused as a whole, never partly
// loaded, but for a tempo, time-signature or key mark out of range: that one
// mark is dropped, and the work tells it (Work::TakeLoadNotice).
class ProjectFileManager {
public:
    // A path ending in ".vynp" (case-sensitive) goes to the legacy import and
    // leaves `error` untouched; any other path to LoadCurrentProjectFile.
    std::shared_ptr<Work> LoadProjectFile(const QString& path, WorksParseError* error) const;
    // Null on failure. When `error` is given it receives the failure's code,
    // or 0 on success. Only a regular file is read (a FIFO, a device or a
    // folder gives code 2), and one larger than WorkLimits::kMaxFileBytes is
    // refused (code 5) before it is read. A file whose tempo marks are all
    // out of range gives code 7.
    std::shared_ptr<Work> LoadCurrentProjectFile(const QString& path, WorksParseError* error) const;
    // The bytes of a project file already in memory; `path` becomes the work's
    // project file path. Same results as LoadCurrentProjectFile from step
    // "parse" on (codes 5 to 8).
    std::shared_ptr<Work> LoadProjectData(const QByteArray& data, const QString& path,
                                          WorksParseError* error) const;
    // A legacy ".vynp" file as a new, unsaved work (no path, no version);
    // null, with a debug line, when it cannot be read or holds values a work
    // cannot (LegacyProjectImporter). Reports no WorksParseError.
    std::shared_ptr<Work> LoadLegacyProjectFile(const QString& path) const;
    // The same from the bytes of a legacy file already in memory.
    std::shared_ptr<Work> LoadLegacyProjectData(const QByteArray& data) const;

    // Writes the work as version 3.0.1 through AtomicFileWriter: a temporary
    // file beside `path` replaces the target only once every byte is on the
    // disk, so a failed save leaves any previous file intact. False (with a
    // warning line) when the file cannot be written; `reason`, when given,
    // then receives what the system said, for the user
    // (AtomicFileWriter::Reason; empty when it said nothing). A work past
    // WorkLimits is not written at all (false; `breach`, when given, says
    // which limit, else it gets kNone), nor a file larger than
    // WorkLimits::kMaxFileBytes: a save never writes what the loader refuses.
    // The song length and the loop, which the views set outside any edit,
    // are written clamped to 0..kMaxTick.
    bool SaveProjectFile(const std::shared_ptr<Work>& work, const QString& path,
                         WorkLimits::Breach* breach = nullptr, QString* reason = nullptr) const;
    // The bytes SaveProjectFile writes for `path`; empty when the message
    // cannot be serialized or the work may not be saved.
    QByteArray SerializeProject(const std::shared_ptr<Work>& work, const QString& path) const;

    // Which state of a work a project file holds (EditStamp), read without
    // loading it: only the top level of the message is walked, the tracks
    // are skipped over, so a large file costs a few small reads. A file
    // without a stamp (an older program's) gives the empty stamp. False when
    // the file is not a regular file (a FIFO is never waited on), is past
    // WorkLimits::kMaxFileBytes or is not well formed at its top level.
    static bool ReadEditStamp(const QString& path, EditStamp* out);
    static bool ReadEditStamp(const QByteArray& data, EditStamp* out);

    // The 3.0.0 upgrade: rescales volume and power curves and bakes each
    // note's vibrato into the pitch curve. Nothing for a null work or another
    // version.
    void MigrateProjectV300(const std::shared_ptr<Work>& work) const;

    // Writes a saved point list (ascending song ticks) into curve `curve`
    // (0 pitch, 1 power, 2 volume) of the pattern: each point's own value at
    // its tick unless it is an end-of-run marker (-1), linear interpolation
    // between two points that are not markers, nothing across a marker.
    void ApplyProjectParamLines(const google::protobuf::RepeatedPtrField<proto::LineParamNode>& points,
                                const std::shared_ptr<SingPattern>& pattern, int curve) const;
    // Appends the pattern's three curves to the point lists of `out`, whose
    // real_pos must be set: every edited tick, and an end-of-run marker after
    // each run that ends before the last tick.
    void WriteProjectParamLines(const std::shared_ptr<SingPattern>& pattern, proto::SingingPattern* out) const;

    // Adds one audio track with one pattern for the audio file of a template
    // work; false (nothing added) when the file is missing or not decodable.
    bool BuildTemplateAudioTracks(const std::shared_ptr<Work>& work, const QString& audio_file_path) const;
};

}  // namespace vynoa
