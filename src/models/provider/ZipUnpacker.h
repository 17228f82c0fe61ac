#pragma once
// Unpacks a ZIP archive into a folder, refusing any entry that could land
// outside it.

#include <QString>

#include <functional>

class QIODevice;

namespace vynoa {

class ZipUnpacker {
public:
    // Why Unpack failed.
    enum class Result {
        kOk,
        kUnreadable,  // not a ZIP archive, or its directory is damaged
        kUnsafeName,  // an entry name is empty or absolute, or has a ".." component
        kBadEntry,    // an entry's data is damaged (read error, CRC mismatch)
        kWriteFailed, // a folder or file could not be written
    };

    // Writes every entry of the archive read from `archive` (open for
    // reading, seekable) under the existing folder `target`. Names are
    // decoded as UTF-8. Every name is checked before anything is written, so
    // an unsafe name leaves `target` untouched. Entries become folders and
    // regular files only (never links). On a later failure the entries
    // written so far stay under `target`; the caller removes it.
    // `before_entry`, when given, is called with each entry's name before
    // it is written.
    static Result Unpack(QIODevice* archive, const QString& target,
                         const std::function<void(const QString& name)>& before_entry = {});

    // True when `name`, taken as a path below a folder, stays inside it: not
    // empty, no leading separator or drive letter, no ".." component
    // ("/" and "\" both count as separators).
    static bool IsSafeEntryName(const QString& name);
};

}  // namespace vynoa
