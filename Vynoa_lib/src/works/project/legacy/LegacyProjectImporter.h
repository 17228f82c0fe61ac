#pragma once
// Opens a legacy ".vynp" project (the older editor's format) as a new work.
//
// The file is three .NET remoting binary streams in a row: the magic "VYNP",
// the version text, then the model object (LegacyModelMapper). The model is
// checked as a whole before anything is converted; a file that fails is
// refused with one debug line for its stage ("Failed to load file", "Failed
// to read version", "Failed to parse content") and gives null.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace vynoa {

class Work;

namespace legacy {
struct VNAppModel;
}

// Holds no state. Runs on the caller's thread; reads the process-wide
// pronunciation dictionary (lyrics to pinyin) and advances the track colour
// palette.
class LegacyProjectImporter {
public:
    // Largest legacy file that is read at all.
    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;
    // The singer of every imported track, and the key of the imported song.
    static const char kSingerId[];
    static const char kKey[];

    // Only a regular file is read (a FIFO or a device is refused at once,
    // never waited on).
    std::shared_ptr<Work> ImportFile(const QString& path) const;
    // The same from the file's bytes.
    std::shared_ptr<Work> ImportData(const QByteArray& data) const;

private:
    // Checks every value the conversion relies on; false for a file to refuse.
    bool IsConvertible(const legacy::VNAppModel& model) const;
    std::shared_ptr<Work> Convert(const legacy::VNAppModel& model) const;
};

}  // namespace vynoa
