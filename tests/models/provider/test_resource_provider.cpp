// Template works: the provider over the embedded archive through the hub,
// then crafted lists and archives (unpacking is confined and all-or-nothing).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdlib>

#include "media/codec/FFmpegAudioDecoder.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/provider/ResourceProvider.h"
#include "models/provider/ZipUnpacker.h"
#include "models/records/TemplateWorkInfo.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;  // name, data (folders end with "/")

// Writes a ZIP archive with the entries in the given order, stored without
// compression.
bool WriteZip(const QString& path, const Entries& entries) {
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        return false;
    }
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        // Method 0 stores the data as it is, so the payload can be found and altered byte by byte
        // in failedUnpackKeepsOlderFolderAndRetries(). A short write counts as a failure.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), nullptr, 0, 0, 0) ||
            file.write(entry.second) != entry.second.size()) {
            return false;
        }
        // An archive has one entry open for writing at a time, so this one is finished before the
        // next begins.
        file.close();
    }
    zip.close();
    // Asked after close(), because closing writes the central directory and can itself fail.
    return zip.getZipError() == ZIP_OK;
}

// A minimal valid template archive: one template "a" and its list.
Entries SmallArchive() {
    // The project file holds plain text instead of a project: listing the templates needs the file
    // to exist but does not parse it. Tests that load projects use the embedded archive.
    return {
        {"template_projects_v1/", {}},
        {"template_projects_v1/template_projects_v1_config.json", R"([{"name": "a", "sort": 1}])"},
        {"template_projects_v1/a/", {}},
        {"template_projects_v1/a/a.vynp3", "not read by the list"},
    };
}

// File names without their folders, in reply order. `works` must hold a list, since it is
// dereferenced without a check.
QStringList FileNames(const std::optional<ResourceProvider::TemplateList>& works) {
    QStringList names;
    for (const auto& work : *works) {
        names << QFileInfo(work->GetFile()).fileName();
    }
    return names;
}

// Everything under `dir`, relative, sorted.
QStringList Tree(const QString& dir) {
    QStringList out;
    // Folders and hidden entries are included, so a leftover staging folder shows up whatever its
    // name. The iterator promises no order, hence the sort before lists are compared.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << QDir(dir).relativeFilePath(it.next());
    }
    out.sort();
    return out;
}

// Creates the folders above the file and replaces an existing file. A folder that could not be
// made shows up as a failed open, so the result covers both steps.
bool WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

// Cases reach the provider in two ways: Request() goes through a hub and its thread, to see
// whether a reply is sent, while the others call the provider directly and look at the returned
// optional. Each case works in temporary folders of its own, so no unpacked state passes from one
// to another.
class TestResourceProvider : public QObject {
    Q_OBJECT

private:
    // One request through a hub whose resource provider unpacks `archive`
    // into `dir`; the replies it got once the provider has handled it.
    QList<ResourceProvider::TemplateList> Request(const QString& dir, const QString& archive) {
        ModelProvider hub;
        // Filled by the factory below when the hub creates the provider. It serves only as the
        // target of the blocking call, and must not be used once the providers are released.
        ResourceProvider* provider = nullptr;
        hub.Init({{ModelProvider::PROVIDER_RESOURCE, true,
                   [&] { return provider = new ResourceProvider(dir, archive); }}});
        QList<ResourceProvider::TemplateList> replies;
        QList<QThread*> reply_threads;
        // With `this` as the context the handler runs on the test's thread, so the two lists need
        // no lock. A reply sent from the provider's thread is therefore queued and waits for
        // processEvents().
        connect(&hub, &ModelProvider::SnRepLoadTemplateWorksSuccessByResource, this,
                [&](const ResourceProvider::TemplateList& works) {
                    replies << works;
                    reply_threads << QThread::currentThread();
                });
        emit hub.SnReqLoadTemplateWorksByResource();
        // The request runs before anything queued after it on that thread.
        QMetaObject::invokeMethod(provider, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();  // deliver a queued reply
        for (QThread* thread : reply_threads) {
            // QCOMPARE leaves the enclosing function with a plain return, which a function with a
            // return value does not allow. The lambda takes that return; a mismatch is still
            // recorded as a failure, and Request() goes on.
            [&] { QCOMPARE(thread, QThread::currentThread()); }();
        }
        // The hub deletes the provider with its thread.
        [&] { QVERIFY(test::ReleaseProviders(hub, 30000)); }();
        return replies;
    }

private slots:
    // The real archive on an empty data folder: five templates, sorted, each
    // a loadable project; the two accompaniments decode and become tracks.
    void embeddedArchiveOnFreshFolder() {
        QTemporaryDir dir;
        const QList<ResourceProvider::TemplateList> replies =
            Request(dir.path(), ResourceProvider::kArchiveResource);
        QCOMPARE(replies.size(), 1);
        const ResourceProvider::TemplateList& works = replies.first();
        QCOMPARE(works.size(), 5);
        QVERIFY(QFileInfo(dir.filePath("template_projects_v1.zip")).isFile());
        QVERIFY(QFileInfo(dir.filePath("template_projects_v1")).isDir());
        // No staging folder left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"template_projects_v1", "template_projects_v1.zip"}));

        const ProjectFileManager manager;
        int accompaniments = 0;
        for (int i = 0; i < works.size(); ++i) {
            const auto& info = works[i];
            // The sort values run from 0 to 4 without a gap, so each equals its position in the
            // reply.
            QCOMPARE(info->GetSort(), i);
            QVERIFY(!info->GetSingers().isEmpty());
            QCOMPARE(info->GetKeyPoints().size(), 1);
            QVERIFY2(info->GetDuration() >= 43 && info->GetDuration() <= 156,
                     qPrintable(QString::number(info->GetDuration())));
            QVERIFY(QFileInfo(info->GetFile()).isAbsolute());
            QVERIFY(info->GetFile().startsWith(dir.filePath("template_projects_v1/")));

            // The project must really load, unlike in the crafted cases, where a file of one byte
            // is enough to be listed.
            WorksParseError error;
            const std::shared_ptr<Work> work = manager.LoadProjectFile(info->GetFile(), &error);
            QVERIFY2(work, qPrintable(info->GetFile()));
            QVERIFY(work->GetTrackCount() >= 1);
            QVERIFY(!work->GetAllSingPatterns().isEmpty());

            const QDir audio(QFileInfo(info->GetFile()).dir().filePath("audio"));
            QVERIFY(audio.exists());
            // Most templates may have nothing in this folder; the total checked at the end makes
            // sure the loop body has run.
            for (const QFileInfo& file : audio.entryInfoList(QDir::Files)) {
                media::FFmpegAudioDecoder decoder;
                QVERIFY(decoder.openFile(file.absoluteFilePath().toStdString()));
                float* samples = nullptr;
                const int64_t count = decoder.readAll(&samples);
                // The decoder allocates the buffer and the caller frees it. This happens before
                // the check, so a failed check does not leak it.
                std::free(samples);
                // The bound comes to 3528000 samples, which is 40 seconds of two-channel sound at
                // 44100 Hz.
                QVERIFY(count > 44100 * 2 * 40);
                // Read before the call: the new track is appended, so the old count is its index.
                // With 3 tracks before, the new one is track 3 and the count becomes 4.
                const int tracks = work->GetTrackCount();
                QVERIFY(manager.BuildTemplateAudioTracks(work, file.absoluteFilePath()));
                QCOMPARE(work->GetTrackCount(), tracks + 1);
                QCOMPARE(work->GetTrack(tracks)->GetType(), int(Track::kAudio));
                ++accompaniments;
            }
        }
        QCOMPARE(accompaniments, 2);
    }

    // Unpacking happens only while the archive copy or the folder is missing;
    // deleting either brings the folder back on the next request.
    void unpacksOnlyWhatIsMissing_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("nothing removed: folder kept as it is") << "" << false;
        QTest::newRow("folder removed") << "template_projects_v1" << true;
        QTest::newRow("archive copy removed") << "template_projects_v1.zip" << true;
    }

    void unpacksOnlyWhatIsMissing() {
        QFETCH(QString, removed);
        QFETCH(bool, refreshed);
        QTemporaryDir dir;
        const ResourceProvider provider(dir.path(), ResourceProvider::kArchiveResource);
        // The first call finds an empty folder and unpacks all five templates. What follows alters
        // that result to see whether a second call touches it.
        QCOMPARE(provider.LoadTemplateWorks()->size(), 5);
        const QString folder = dir.filePath("template_projects_v1");
        // A marker and a shorter list show whether the folder was replaced.
        const QString list = folder + "/template_projects_v1_config.json";
        QVERIFY(WriteFile(folder + "/marker", "x"));
        QVERIFY(QFile::remove(list));
        // The name has to be a folder of the embedded archive, because entries without a folder
        // are skipped and the untouched case expects one work.
        QVERIFY(WriteFile(list, R"([{"name": "晚风"}])"));
        if (!removed.isEmpty()) {
            const QString path = dir.filePath(removed);
            // Either path may be the one removed: the unpacked folder needs a recursive delete,
            // the archive copy a plain one.
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        }
        const auto works = provider.LoadTemplateWorks();
        QVERIFY(works);
        // Five works mean the list came fresh from the archive, one means the edited list was
        // read.
        QCOMPARE(works->size(), refreshed ? 5 : 1);
        // With only the archive copy removed, the folder and its marker are still there when the
        // second call starts. The marker must be gone afterwards, so the folder is replaced as a
        // whole and not written over.
        QCOMPARE(QFile::exists(folder + "/marker"), !refreshed);
        QVERIFY(QFile::exists(dir.filePath("template_projects_v1.zip")));
    }

    // Lists written by hand into an unpacked folder (the archive copy is
    // there, so nothing is unpacked): folders "a", "b" and "c" hold a project
    // file, "empty" holds none.
    void crafted_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("files");  // in reply order

        QTest::newRow("sorted by sort") << QByteArray(R"([{"name":"a","sort":3},{"name":"b","sort":1},
                                                         {"name":"c","sort":2}])")
                                        << true << QStringList{"b.vynp3", "c.vynp3", "a.vynp3"};
        // One element without a name spoils the whole list, although the two before it are usable.
        // A named template that cannot be found is merely left out, as the next rows show.
        QTest::newRow("third element without name")
            << QByteArray(R"([{"name":"a"},{"name":"b"},{"sort":1}])") << false << QStringList{};
        QTest::newRow("missing folder skipped")
            << QByteArray(R"([{"name":"a","sort":1},{"name":"gone"},{"name":"b","sort":2}])") << true
            << QStringList{"a.vynp3", "b.vynp3"};
        QTest::newRow("folder without project file skipped")
            << QByteArray(R"([{"name":"empty"},{"name":"c","sort":5}])") << true << QStringList{"c.vynp3"};
        // "b" has no sort and counts as 0, so it comes before "a" with 1 although it is listed
        // after it.
        QTest::newRow("no sort counts as 0") << QByteArray(R"([{"name":"a","sort":1},{"name":"b"}])") << true
                                             << QStringList{"b.vynp3", "a.vynp3"};
        QTest::newRow("object instead of array") << QByteArray(R"({"name":"a"})") << false << QStringList{};
        // An empty list is still an answer, unlike a list that cannot be read.
        QTest::newRow("empty array") << QByteArray("[]") << true << QStringList{};
        QTest::newRow("syntax error") << QByteArray(R"([{"name":"a"},)") << false << QStringList{};
        // The name itself is judged, not where it leads: "../outside" names a folder that exists
        // and holds a project file, and "a/../b" ends inside the unpacked folder, yet both are
        // skipped.
        QTest::newRow("names leaving the folder skipped")
            << QByteArray(R"([{"name":"../outside"},{"name":"/tmp"},{"name":"a/../b"},{"name":"a"}])") << true
            << QStringList{"a.vynp3"};
    }

    void crafted() {
        QFETCH(QByteArray, list);
        QFETCH(bool, answered);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString folder = dir.filePath("template_projects_v1");
        // Not a real archive. Its presence is enough to keep the provider from unpacking over the
        // crafted folder.
        QVERIFY(WriteFile(dir.filePath("template_projects_v1.zip"), "kept"));
        QVERIFY(WriteFile(folder + "/template_projects_v1_config.json", list));
        for (const char* name : {"a", "b", "c"}) {
            // The first project file by name, ignoring case, is taken.
            QVERIFY(WriteFile(QStringLiteral("%1/%2/%2.vynp3").arg(folder, name), "x"));
            // By character code "Z" sorts before "a", so an ordering that respects case would pick
            // Z.vynp3 in each folder.
            QVERIFY(WriteFile(QStringLiteral("%1/%2/Z.vynp3").arg(folder, name), "x"));
            // Sorts before the .vynp3 file of the same name, so the choice must also go by suffix.
            QVERIFY(WriteFile(QStringLiteral("%1/%2/%2.txt").arg(folder, name), "x"));
        }
        QVERIFY(WriteFile(folder + "/empty/notes.txt", "x"));
        // Gives the "../outside" row a real target, so that it is not skipped merely for a missing
        // folder.
        QVERIFY(WriteFile(dir.filePath("outside/outside.vynp3"), "x"));

        const auto works = ResourceProvider(dir.path(), ResourceProvider::kArchiveResource).LoadTemplateWorks();
        // Whether there is an answer is compared first; the files are looked at only when there is
        // one, since FileNames() needs a list.
        QCOMPARE(bool(works), answered);
        if (works) {
            QCOMPARE(FileNames(works), files);
        }
    }

    void fieldValues() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("template_projects_v1");
        QVERIFY(WriteFile(folder + "/a/a.vynp3", "x"));
        // The list is passed as text, so only the project file has to exist on disk. The same name
        // twice gives two works. They stay in list order, sort 2 before sort 0, so sorting is not
        // part of this step.
        const auto works = ResourceProvider::ParseTemplateList(
            R"([{"name":"a","duration":88,"sort":2,"singers":["甲",3,"乙"],"key_points":["三拍子"]},
                {"name":"a","duration":1.5,"sort":"x"}])",
            folder);
        QVERIFY(works);
        QCOMPARE(works->size(), 2);
        const auto& first = works->at(0);
        QCOMPARE(first->GetFile(), QFileInfo(folder + "/a/a.vynp3").absoluteFilePath());
        QCOMPARE(first->GetDuration(), 88);
        QCOMPARE(first->GetSort(), 2);
        // The number among the singers becomes an empty string and keeps its place, so the
        // positions of the others do not shift.
        QCOMPARE(first->GetSingers(), (QStringList{"甲", "", "乙"}));
        QCOMPARE(first->GetKeyPoints(), QStringList{"三拍子"});
        // 1.5 is not rounded or cut to 1: a number that is not whole gives 0, as does the text
        // given for sort.
        QCOMPARE(works->at(1)->GetDuration(), 0);  // not an integer
        QCOMPARE(works->at(1)->GetSort(), 0);
        QVERIFY(works->at(1)->GetSingers().isEmpty());
    }

    // A list that cannot be answered gets no reply at all.
    void noReplyForBadList() {
        // Two lists without an answer: first an object where an array is expected, then no list
        // file at all. The archive copy and the folder exist both times, so the missing list does
        // not cause a new unpacking.
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("template_projects_v1.zip"), "kept"));
        QVERIFY(WriteFile(dir.filePath("template_projects_v1/template_projects_v1_config.json"), "{}"));
        QVERIFY(Request(dir.path(), ResourceProvider::kArchiveResource).isEmpty());
        QVERIFY(QFile::remove(dir.filePath("template_projects_v1/template_projects_v1_config.json")));
        QVERIFY(Request(dir.path(), ResourceProvider::kArchiveResource).isEmpty());
    }

    // Archives that must not be unpacked: nothing is written outside the
    // staging folder, no folder appears, the staging folder and the archive
    // copy are gone, and no reply is sent.
    void refusedArchives_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("truncate");  // bytes kept, 0: all
        Entries escape = SmallArchive();
        // Begins with the expected top folder, so a check of the prefix would accept it. The first
        // ".." returns to the folder being unpacked into and the second leaves it. Coming last, it
        // also shows that the valid entries before it leave nothing behind.
        escape.append(qMakePair(QStringLiteral("template_projects_v1/../../escaped"), QByteArray("x")));
        QTest::newRow("../ entry, listed last") << escape << 0;
        Entries absolute = SmallArchive();
        // Listed first, so the refusal is also tried before any valid entry has been seen.
        absolute.prepend(qMakePair(QStringLiteral("/tmp/vynoa_absolute_entry"), QByteArray("x")));
        QTest::newRow("absolute entry") << absolute << 0;
        Entries backslash = SmallArchive();
        // The same way out written with backslashes, which are ordinary characters in a file name
        // on some systems and separators on others.
        backslash.append(qMakePair(QStringLiteral("template_projects_v1\\..\\..\\escaped"), QByteArray("x")));
        QTest::newRow("..\\ entry") << backslash << 0;
        // A ZIP archive has its central directory at the end, so keeping the first 150 bytes cuts
        // it off.
        QTest::newRow("truncated") << SmallArchive() << 150;
        // A readable archive with harmless names, refused only because the folder of templates is
        // not in it.
        QTest::newRow("no top folder") << Entries{{"other/x.json", "[]"}} << 0;
        // The negative value makes refusedArchives() write a file that is no archive; the entries
        // are not used.
        QTest::newRow("not an archive") << Entries{} << -1;
    }

    void refusedArchives() {
        QFETCH(Entries, entries);
        QFETCH(int, truncate);
        QTemporaryDir source;
        QTemporaryDir parent;
        // Two levels below the temporary folder, so an entry that climbs out still lands inside
        // `parent`, where the tree comparison sees it.
        const QString dir = parent.filePath("data/template_projects");  // made by the provider
        const QString archive = source.filePath("archive.zip");
        if (truncate < 0) {
            // Starts with the signature of a ZIP entry, so looking at the first bytes alone would
            // not reject it.
            QVERIFY(WriteFile(archive, "PK\x03\x04 not really"));
        } else {
            QVERIFY(WriteZip(archive, entries));
        }
        if (truncate > 0) {
            QFile file(archive);
            QVERIFY(file.resize(truncate));
        }
        QVERIFY(Request(dir, archive).isEmpty());
        // The whole tree is compared, from above the data folder: the provider has made its own
        // folder and left it empty.
        QCOMPARE(Tree(parent.path()), (QStringList{"data", "data/template_projects"}));
        // An absolute entry would land outside the temporary folder, where the tree comparison
        // cannot see it.
        QVERIFY(!QFile::exists("/tmp/vynoa_absolute_entry"));
    }

    // A damaged entry (CRC mismatch) fails the unpacking after files were
    // written: an older unpacked folder stays as it was, the archive copy is
    // removed, and a repaired archive is unpacked by the next request.
    void failedUnpackKeepsOlderFolderAndRetries() {
        QTemporaryDir dir;
        QTemporaryDir source;
        const QString archive = source.filePath("archive.zip");
        Entries entries = SmallArchive();
        // Comes after the valid entries and is long enough for the altered byte to lie well inside
        // its data.
        entries.append(qMakePair(QStringLiteral("template_projects_v1/a/payload.bin"), QByteArray(4000, 'z')));
        QVERIFY(WriteZip(archive, entries));
        QByteArray bytes;
        {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // Flip a byte of the stored payload: its local header's name, then
        // the extra field, then the data.
        const QByteArray name("template_projects_v1/a/payload.bin");
        // The first occurrence is the one in the entry's local header; the central directory at
        // the end of the archive repeats the name.
        const qsizetype name_at = bytes.indexOf(name);
        // The fixed part of a local header takes 30 bytes and the name follows it directly, so a
        // smaller position would mean this is not the header.
        QVERIFY(name_at >= 30);
        // The last two bytes before the name hold the length of the extra field, low byte first:
        // 0x1C 0x00 would give 28. The casts to uchar keep bytes above 127 from turning negative.
        const int extra = uchar(bytes[name_at - 2]) | (uchar(bytes[name_at - 1]) << 8);
        QByteArray damaged = bytes;
        // Byte 100 of the payload turns from 'z' to 'y'. All sizes stay the same, so the damage
        // shows only in the checksum once the data has been read.
        damaged[name_at + name.size() + extra + 100] = 'y';
        QVERIFY(WriteFile(archive, damaged));

        // An older unpacked folder with a template that the archive does not have, so the file
        // names tell which of the two answered.
        const QString folder = QDir(dir.path()).filePath("template_projects_v1");
        QVERIFY(WriteFile(folder + "/template_projects_v1_config.json", R"([{"name":"old"}])"));
        QVERIFY(WriteFile(folder + "/old/old.vynp3", "x"));
        const ResourceProvider provider(dir.path(), archive);
        // Only the archive copy is missing: the older folder answers.
        QCOMPARE(FileNames(provider.LoadTemplateWorks()), QStringList{"old.vynp3"});
        // No archive copy and no staging folder remain. The missing copy is what makes the next
        // request unpack again.
        QCOMPARE(Tree(dir.path()), (QStringList{"template_projects_v1", "template_projects_v1/old",
                                                "template_projects_v1/old/old.vynp3",
                                                "template_projects_v1/template_projects_v1_config.json"}));

        // The same provider object is used again, so the retry depends on what is on disk and not
        // on a remembered failure.
        QVERIFY(WriteFile(archive, bytes));
        QCOMPARE(FileNames(provider.LoadTemplateWorks()), QStringList{"a.vynp3"});
        QVERIFY(QFile::exists(folder + "/a/payload.bin"));
        // The new folder takes the place of the old one; the two are not merged.
        QVERIFY(!QFile::exists(folder + "/old"));
    }

    void entryNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a/b.txt" << true;
        QTest::newRow("folder") << "a/b/" << true;
        // Only a whole component ".." is a step upwards. "..." and "..c" are ordinary names
        // although they begin with two dots.
        QTest::newRow("dots in a name") << "a/...b/..c" << true;
        QTest::newRow("hidden") << ".DS_Store" << true;
        QTest::newRow("Chinese") << "模板/晚风.vynp3" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << "../a" << false;
        QTest::newRow("inner parent") << "a/../../b" << false;
        // Refused although it would end at the unpacking folder itself: a ".." component is not
        // accepted wherever it leads.
        QTest::newRow("trailing parent") << "a/.." << false;
        QTest::newRow("backslash parent") << "a\\..\\b" << false;
        QTest::newRow("absolute") << "/etc/x" << false;
        QTest::newRow("absolute backslash") << "\\x" << false;
        // Refused without any slash, because on Windows the colon after the letter already selects
        // a drive.
        QTest::newRow("drive letter") << "C:x" << false;
        // Joined from pieces, because a plain C string would end at the NUL and leave just "a",
        // which is an acceptable name.
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    }

    void entryNames() {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        // The check works on the name alone, so no archive is needed here; refusedArchives() shows
        // its effect on a whole unpacking.
        QCOMPARE(ZipUnpacker::IsSafeEntryName(name), safe);
    }
};

// Creates an application object without a GUI, which is enough for the queued replies and lets the
// test run without a display.
QTEST_GUILESS_MAIN(TestResourceProvider)
#include "test_resource_provider.moc"
