/*
 * Turns the embedded archive of template works into the sorted list that answers a template
 * request. A request arrives at SlLoadTemplateWorks, LoadTemplateWorks unpacks if needed and reads
 * the JSON list, and ParseTemplateList matches its elements against the folders on disk. What one
 * request leaves for the next is on disk only: the archive copy and the unpacked folder, which
 * together mean that no unpack is needed. Unpack therefore removes the copy whenever it fails, so
 * that the next request tries again. InitSn has to run first, since without a hub no reply is
 * sent.
 */
#include "models/provider/ResourceProvider.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

#include "common/FileUtils.h"
#include "models/log/AppLogLine.h"
#include "models/log/WarnInLog.h"
#include "models/provider/ModelProvider.h"
#include "models/provider/ZipUnpacker.h"

namespace vynoa {
namespace {

// Far more than the program's own archive and list take.
constexpr qint64 kMaxArchiveBytes = qint64(64) << 20;
constexpr qint64 kMaxListBytes = qint64(1) << 20;

// Anything but an array gives an empty list. An element that is not a string becomes an empty
// string, so the others keep their positions.
QStringList ToStringList(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& element : value.toArray()) {
        out.append(element.toString());
    }
    return out;
}

// The project file of one template folder: the first entry, by name ignoring
// case, whose name ends with ".vynp3". Empty when there is none.
QString FindProjectFile(const QString& folder) {
    // Folders are listed as well as files, so a project may be either. With "b.vynp3" and
    // "A.vynp3" present the sort puts "A.vynp3" first, and that one is taken.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().endsWith(QLatin1String(".vynp3"))) {
            return entry.absoluteFilePath();
        }
    }
    return QString();
}

// `has_folder` counts only for kOk: the archive unpacked without error, yet nothing was moved into
// place, and the flag tells which of the two remaining causes it was.
const char* FailureReason(ZipUnpacker::Result result, bool has_folder) {
    switch (result) {
    case ZipUnpacker::Result::kOk:
        return has_folder ? "the folder could not be moved into place" : "it has no template folder";
    case ZipUnpacker::Result::kUnreadable:
        return "it is not a readable ZIP archive";
    case ZipUnpacker::Result::kUnsafeName:
        return "an entry name points outside the folder";
    case ZipUnpacker::Result::kBadEntry:
        return "an entry is damaged";
    case ZipUnpacker::Result::kWriteFailed:
        return "a file could not be written";
    }
    return "of an unknown failure";
}

}  // namespace

const QString ResourceProvider::kArchiveResource = QStringLiteral(":/extra/template_projects_v1");
const QString ResourceProvider::kArchiveFileName = QStringLiteral("template_projects_v1.zip");
// Names two things that must agree: the top folder inside the archive, which Unpack looks for in
// its staging folder, and the final folder it is renamed to.
const QString ResourceProvider::kFolderName = QStringLiteral("template_projects_v1");
const QString ResourceProvider::kListFileName = QStringLiteral("template_projects_v1_config.json");

ResourceProvider::ResourceProvider(QObject* parent) : ResourceProvider(QString(), kArchiveResource, parent) {}

// The default Functions holds an empty before_entry, which the unpacker checks for and skips.
ResourceProvider::ResourceProvider(QString template_dir, QString archive, QObject* parent)
    : ResourceProvider(std::move(template_dir), std::move(archive), Functions(), parent) {}

ResourceProvider::ResourceProvider(QString template_dir, QString archive, Functions seams, QObject* parent)
    : ModelProviderInterface(parent),
      template_dir_(std::move(template_dir)),
      archive_(std::move(archive)),
      seams_(std::move(seams)) {}

// The hub pointer is stored before the provider's thread starts, so the slot can read it there
// without a lock.
void ResourceProvider::InitSn(ModelProvider* hub) {
    hub_ = hub;
    connect(hub, &ModelProvider::SnReqLoadTemplateWorksByResource, this, &ResourceProvider::SlLoadTemplateWorks);
}

// An empty list is still a reply; only a missing one (nullopt) keeps the hub silent.
void ResourceProvider::SlLoadTemplateWorks() {
    std::optional<TemplateList> works = LoadTemplateWorks();
    // No list, no reply: the home page then shows no templates.
    if (works && hub_) {
        emit hub_->SnRepLoadTemplateWorksSuccessByResource(*works);
    }
}

QString ResourceProvider::TemplateDir() const {
    return template_dir_.isEmpty() ? FileUtils::GetTemplateProjectsDir() : template_dir_;
}

std::optional<ResourceProvider::TemplateList> ResourceProvider::LoadTemplateWorks() const {
    const QDir root(TemplateDir());
    const QString folder = root.filePath(kFolderName);
    // Either one missing starts an unpack. An older folder without its archive copy is what a
    // failed attempt leaves, so the folder alone is not taken as finished.
    if (!QFileInfo::exists(root.filePath(kArchiveFileName)) || !QFileInfo(folder).isDir()) {
        // A failure leaves no folder, or the older one: the list read below
        // then is missing, or the older one.
        Unpack(root.path());
    }
    const QString list = QDir(folder).filePath(kListFileName);
    QByteArray data;
    QString why;
    if (FileUtils::ReadRegularFile(list, kMaxListBytes, &data, &why) != FileUtils::ReadResult::kRead) {
        WarnInLog(APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("template works: no list, \"%1\" not read: %2").arg(list, why)));
        return std::nullopt;
    }
    std::optional<TemplateList> works = ParseTemplateList(data, folder);
    if (works) {
        // The stable sort keeps the list's own order among equal values: a, b, c with sort 2, 1, 1
        // come out as b, c, a. An element without "sort" counts as 0 and so goes before the
        // positive ones.
        std::stable_sort(works->begin(), works->end(),
                         [](const auto& a, const auto& b) { return a->GetSort() < b->GetSort(); });
    }
    return works;
}

// Failures come in two grades. A document of the wrong shape, or an element without "name",
// rejects the whole list, while an element whose folder or project file cannot be found is dropped
// alone.
std::optional<ResourceProvider::TemplateList> ResourceProvider::ParseTemplateList(const QByteArray& data,
                                                                                 const QString& folder) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isNull() || !document.isArray()) {
        return std::nullopt;
    }
    TemplateList works;
    const QDir root(folder);
    for (const QJsonValue& value : document.array()) {
        // An element that is not an object becomes an empty object here, so it fails the "name"
        // test and rejects the list too.
        const QJsonObject element = value.toObject();
        if (!element.contains(QLatin1String("name"))) {
            return std::nullopt;
        }
        // A "name" that is not a string gives an empty string, which IsSafeEntryName refuses, so
        // only this element is skipped.
        const QString name = element.value(QLatin1String("name")).toString();
        // The list only names folders of the unpacked archive.
        if (!ZipUnpacker::IsSafeEntryName(name)) {
            continue;
        }
        const QString template_folder = root.filePath(name);
        if (!QFileInfo(template_folder).isDir()) {
            continue;
        }
        const QString file = FindProjectFile(template_folder);
        if (file.isEmpty()) {
            continue;
        }
        auto work = std::make_shared<TemplateWorkInfo>();
        work->SetFile(file);
        // toInt gives the default 0 for a missing value, for one that is not a number and for a
        // fraction such as 12.5.
        work->SetDuration(element.value(QLatin1String("duration")).toInt(0));
        work->SetSort(element.value(QLatin1String("sort")).toInt(0));
        work->SetSingers(ToStringList(element.value(QLatin1String("singers"))));
        work->SetKeyPoints(ToStringList(element.value(QLatin1String("key_points"))));
        works.append(work);
    }
    return works;
}

bool ResourceProvider::Unpack(const QString& template_dir) const {
    const QDir root(template_dir);
    if (!QDir().mkpath(root.path())) {
        qWarning().noquote() << "Template works: cannot create" << root.path();
        return false;
    }
    const QString archive_copy = root.filePath(kArchiveFileName);
    QString why;
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well;
    // otherwise such a link would pass for a missing copy and stay in the way of QFile::copy,
    // which does not overwrite.
    const bool copy_there = QFileInfo::exists(archive_copy) || QFileInfo(archive_copy).isSymLink();
    if (copy_there &&
        FileUtils::CheckRegularFile(archive_copy, kMaxArchiveBytes, &why) != FileUtils::ReadResult::kRead) {
        // Not an archive this program made (a FIFO would hold the unpack for
        // ever): made again from the program's own.
        WarnInLog(APP_LOG_LINE("LOG_CAT_APP", QStringLiteral("template works: the archive copy \"%1\" is made again, "
                                                             "the one there not read: %2")
                                                  .arg(archive_copy, why)));
        QFile::remove(archive_copy);
    }
    // Asked afresh, because the copy may just have been removed above.
    if (!QFileInfo::exists(archive_copy)) {
        // QFile::copy writes a temporary file and renames it: no half copy.
        if (!QFile::copy(archive_, archive_copy)) {
            qWarning().noquote() << "Template works: cannot copy" << archive_ << "to" << archive_copy;
            QFile::remove(archive_copy);
            return false;
        }
        // A copy of a resource is read-only; the user may replace it.
        QFile::setPermissions(archive_copy, QFile::permissions(archive_copy) | QFile::WriteOwner);
    }

    // Made inside the template folder so that the renames below stay in one directory tree and
    // need not copy files. The X characters are replaced to give a unique name.
    QTemporaryDir staging(root.filePath(kFolderName + QStringLiteral(".XXXXXX")));
    if (!staging.isValid()) {
        qWarning().noquote() << "Template works: cannot create a staging folder in" << root.path();
        QFile::remove(archive_copy);
        return false;
    }
    // Read whole through the careful reader (a few hundred kilobytes), then
    // unpacked from memory.
    QByteArray bytes;
    // Starts as a failure, so a copy that cannot be read takes the same clean-up path below as one
    // that cannot be unpacked.
    ZipUnpacker::Result result = ZipUnpacker::Result::kUnreadable;
    if (FileUtils::ReadRegularFile(archive_copy, kMaxArchiveBytes, &bytes, &why) == FileUtils::ReadResult::kRead) {
        // The buffer refers to `bytes` without copying it, so `bytes` must stay unchanged until
        // the unpack has returned.
        QBuffer archive(&bytes);
        archive.open(QIODevice::ReadOnly);
        result = ZipUnpacker::Unpack(&archive, staging.path(), seams_.before_entry);
    } else {
        WarnInLog(APP_LOG_LINE("LOG_CAT_APP",
                               QStringLiteral("template works: \"%1\" not read: %2").arg(archive_copy, why)));
    }
    const QDir staged(staging.path());
    const QString unpacked = staged.filePath(kFolderName);
    const QString folder = root.filePath(kFolderName);
    bool moved = false;
    // kOk alone is not enough: an archive can unpack without error and still lack the expected top
    // folder, and then an older folder must not be touched.
    if (result == ZipUnpacker::Result::kOk && QFileInfo(unpacked).isDir()) {
        // An older folder goes into the staging folder first (removed with
        // it), and comes back if the new one cannot take its place.
        const QString previous = staged.filePath(QStringLiteral("previous"));
        const bool had_previous = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
        // Without an older folder the rename is not attempted. If the older one cannot be moved
        // aside, `moved` stays false and it remains where it was.
        if (!had_previous || QDir().rename(folder, previous)) {
            moved = QDir().rename(unpacked, folder);
            if (!moved && had_previous) {
                QDir().rename(previous, folder);
            }
        }
    }
    if (!moved) {
        qWarning().noquote() << "Template works: cannot unpack" << archive_copy << "because"
                             << FailureReason(result, QFileInfo(unpacked).isDir());
        // Without the copy the next LoadTemplateWorks unpacks again, even when an older folder is
        // still in place.
        QFile::remove(archive_copy);
    }
    return moved;  // the staging folder is removed here in every case
}

}  // namespace vynoa
