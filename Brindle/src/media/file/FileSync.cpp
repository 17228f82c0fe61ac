#include "media/file/FileSync.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace media {
namespace {

// The folder part of `path`: "/" for a file at the root, "." without one.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int FileSync::syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINTR) {
            continue;
        }
        return errno == EINVAL ? 0 : errno;
    }
    return 0;
}

int FileSync::syncFolderOf(const std::string& path)
{
    return syncFolder(FolderOf(path));
}

int FileSync::syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder one may write into without reading it (mode -wx) cannot
        // be opened to be synced.
        return errno == EACCES ? 0 : errno;
    }
    const int error = syncFile(fd);
    ::close(fd);
    return error;
}

int FileSync::replace(const std::string& temporary, const std::string& target)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int synced = syncFile(fd);
    ::close(fd);
    if (synced != 0) {
        return synced;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return errno;
    }
    return syncFolderOf(target);
}

}  // namespace media
