#pragma once
// What makes a written file last through a power cut: its bytes synced to
// the disk before it takes its name, and the folder synced after the rename,
// so that the new name is on the disk too. Until the folder is synced, a file
// system may bring back the earlier file after a power cut (ext4 commits its
// journal every 5 seconds by default). Every writer that replaces a file
// commits through here: the application's AtomicFileWriter and the audio
// export's encoder.
//
// Each call returns 0 or the system's error number. A file or folder that
// cannot be synced at all (EINVAL: a special file system; a folder that may
// not be opened for reading) counts as synced: there is nothing more to do.

#include <string>

namespace media {

class FileSync {
public:
    // fsync(2) of an open file, retried when interrupted.
    static int syncFile(int fd);
    // Syncs the folder `folder` itself: its entries (names made, removed or
    // moved in it) are on the disk afterwards.
    static int syncFolder(const std::string& folder);
    // Syncs the folder holding `path` ("." for a name without one).
    static int syncFolderOf(const std::string& path);
    // Syncs the written and closed file `temporary`, renames it over
    // `target` and syncs their folder. On a failure before the rename the
    // temporary file stays for the caller to remove, and `target` is as it
    // was; a failed folder sync leaves the new file in place.
    static int replace(const std::string& temporary, const std::string& target);
};

}  // namespace media
