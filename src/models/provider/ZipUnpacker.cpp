/*
 * Unpacks a ZIP archive from a device into a target folder through QuaZip and reports the outcome
 * as a Result. Unpack walks the archive twice, first checking names only, then writing entry by
 * entry through WriteCurrentEntry. It stops at the first failure and leaves what was already
 * written, so the caller should give it a folder that can be thrown away.
 */
#include "models/provider/ZipUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace vynoa {
namespace {

bool IsFolderEntry(const QString& name) {
    return name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
}

// A walk over the entries stops the same way at the end and on an error; the code tells them
// apart, and reaching the end is no failure.
bool NoFailure(int zip_error) {
    return zip_error == UNZ_OK || zip_error == UNZ_END_OF_LIST_OF_FILE;
}

// Writes the entry the archive is currently positioned on, so the caller must not move it
// meanwhile. A failure can leave a partial file at `path`.
ZipUnpacker::Result WriteCurrentEntry(QuaZip* zip, const QString& path) {
    // An archive need not list a folder before the files in it, so the parents are created here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return ZipUnpacker::Result::kWriteFailed;
    }
    QuaZipFile in(zip);
    if (!in.open(QIODevice::ReadOnly)) {
        return ZipUnpacker::Result::kBadEntry;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return ZipUnpacker::Result::kWriteFailed;
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // An entry of 150000 bytes takes at least three reads, for example 65536, 65536 and 18928,
        // and then one that returns 0.
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0) {
            return ZipUnpacker::Result::kBadEntry;
        }
        if (count == 0) {
            break;
        }
        if (out.write(buffer.constData(), count) != count) {
            return ZipUnpacker::Result::kWriteFailed;
        }
    }
    // Closing the entry compares its CRC with the data read.
    in.close();
    if (in.getZipError() != UNZ_OK) {
        return ZipUnpacker::Result::kBadEntry;
    }
    // close() returns nothing, so buffered data is flushed first, where a full disk can still be
    // reported.
    if (!out.flush()) {
        return ZipUnpacker::Result::kWriteFailed;
    }
    out.close();
    return out.error() == QFileDevice::NoError ? ZipUnpacker::Result::kOk : ZipUnpacker::Result::kWriteFailed;
}

}  // namespace

bool ZipUnpacker::IsSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.contains(QChar(0)) || name.startsWith(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('\\'))) {
        return false;
    }
    // Refused on every platform: "C:x" fails, while "ab:c" passes this test.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter()) {
        return false;  // a drive letter
    }
    QString slashes = name;
    // Both separators count, so "a\..\b" is refused like "a/../b". Only a whole part is compared,
    // and "a..b" passes.
    slashes.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashes.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

ZipUnpacker::Result ZipUnpacker::Unpack(QIODevice* archive, const QString& target,
                                        const std::function<void(const QString& name)>& before_entry) {
    QuaZip zip(archive);
    zip.setFileNameCodec("UTF-8");
    if (!zip.open(QuaZip::mdUnzip)) {
        return Result::kUnreadable;
    }
    // Every name first: an archive with one unsafe name writes nothing.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (!IsSafeEntryName(zip.getCurrentFileName())) {
            return Result::kUnsafeName;
        }
    }
    if (!NoFailure(zip.getZipError())) {
        return Result::kUnreadable;
    }
    const QDir root(target);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        const QString path = root.filePath(name);
        // Called for folder entries too; an empty function must not be called, as that would
        // throw.
        if (before_entry) {
            before_entry(name);
        }
        if (IsFolderEntry(name)) {
            if (!QDir().mkpath(path)) {
                return Result::kWriteFailed;
            }
            continue;
        }
        const Result written = WriteCurrentEntry(&zip, path);
        if (written != Result::kOk) {
            return written;
        }
    }
    // The loop also ends when moving to the next entry fails, so the walk's error decides whether
    // every entry was reached.
    return NoFailure(zip.getZipError()) ? Result::kOk : Result::kUnreadable;
}

}  // namespace vynoa
