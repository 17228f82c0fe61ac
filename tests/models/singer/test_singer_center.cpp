// Singer catalogue: singers built from the login data, favourites, the avatar
// cache and its downloads, lookups (also the snapshot of the rendering
// thread) while loads run on another thread.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include "common/FileUtils.h"
#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"
#include "models/singer/SingerMetadata.h"
#include "works/bean/pattern/SingPattern.h"

using namespace vynoa;

namespace {

// JSON written with single quotes, for readable tables.
QJsonValue Json(const QString& text) {
    // Every single quote becomes a double one, so a table text cannot hold an apostrophe.
    const QJsonDocument document = QJsonDocument::fromJson(QString(text).replace('\'', '"').toUtf8());
    // Text that does not parse gives a null document, which comes out of here as an empty object
    // and so loads as no singer.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// The name is the id with one character added, so it differs from both id and font and a test can
// tell which one a lookup returned. Without a picture name the address key is left out altogether;
// with one, that name is the last part of the address.
QJsonObject SingerJson(const QString& id, const QString& font, const QString& picture_name = QString()) {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("font"), font}, {QStringLiteral("name"), id + "名"}};
    if (!picture_name.isEmpty()) {
        object.insert(QStringLiteral("track_image_url"), QStringLiteral("https://cdn.example/img/") + picture_name);
    }
    return object;
}

// A short write counts as a failure. The file is closed when the function returns, so the bytes
// are there for the next reader. QFile makes no folders: the folder of the path must exist
// already.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives 32 lower-case hex digits; a test that needs the other letter case converts the result
// itself.
QString Md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// One download request as the catalogue sent it.
struct Download {
    QString url;
    QString path;
    // Kept as a number, the way the tests compare it, with the enum value cast to int.
    int type;
    // For an avatar this is the id of the singer the picture belongs to, not the MD5 of the
    // picture.
    QString hash_id;
};

}  // namespace

// Each test, and each row of a table, works on its own hub, cache and catalogue, made by init()
// and dropped by cleanup(). A test feeds login data to the catalogue and then looks at three
// results: the catalogue's own list, the snapshot in the cache and the download requests collected
// in downloads_. No network is needed, since requests end in that list and replies are emitted by
// the test itself.
class TestSingerCenter : public QObject {
    Q_OBJECT

private:
    // One folder serves all tests of the class, so a setting stored by one test could reach the
    // next; init() empties the favourites for this reason.
    QTemporaryDir config_dir_;
    std::unique_ptr<ModelProvider> hub_;
    std::unique_ptr<SingerListCache> cache_;
    // Holds plain pointers to the hub and the cache, so it has to go before them. The order of
    // these members ensures that on destruction, and cleanup() follows the same order.
    std::unique_ptr<SingerCenter> center_;
    QList<Download> downloads_;

private slots:
    void init() {
        hub_ = std::make_unique<ModelProvider>();
        hub_->Init({test::SettingsIn(config_dir_.path())});
        // Done before the catalogue is built, so that it starts without favourites even after
        // favouritesAreMarked has stored some.
        hub_->SetValue("singer", "singer_collect", QStringList());
        cache_ = std::make_unique<SingerListCache>();
        center_ = std::make_unique<SingerCenter>(hub_.get(), cache_.get());
        downloads_.clear();
        // Direct: requests are recorded on whichever thread loads.
        connect(
            hub_.get(), &ModelProvider::SnReqDownloadFileByNet, this,
            [this](QString url, QString path, NetworkProvider::DOWNLOAD_TYPE type, QString hash_id) {
                // The list has no lock. That holds because the one test that loads on another
                // thread uses singers without a picture address, which cause no request.
                downloads_ << Download{url, path, int(type), hash_id};
            },
            Qt::DirectConnection);
        // The rows of cachedPictures use the same pictures. The "md5" row ends with the missing
        // picture stored as its MD5 plus ".png"; were it still there for the "md5.png" row, that
        // row would see one request instead of two.
        QDir(FileUtils::GetHeadImgDir()).removeRecursively();
    }

    // Runs after each row, also a failed one. The catalogue goes first because it points at the
    // other two, and the providers are released while the hub still exists.
    void cleanup() {
        center_.reset();
        cache_.reset();
        QVERIFY(test::ReleaseProviders(*hub_));
        hub_.reset();
    }

    // Only id and font are required. Gender is 0 for "Male", 1 for "Female" and 2 for anything
    // else, a missing key included. Where is_singer is false the remaining columns are fillers,
    // since the test returns before it reads them.
    void singerElements_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("is_singer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("age");
        QTest::addColumn<float>("volume");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("sample");

        QTest::newRow("id and font only") << "{'id':'s1','font':'f1'}" << true << "" << 2 << 0 << 0.0f
                                          << QStringList() << "";
        // Volume and tags come from the nested metadata object, the other values from the element
        // itself. The row after next but two checks the reverse: age or gender placed inside
        // metadata has no effect.
        QTest::newRow("every key") << "{'id':'s1','font':'f1','name':'小雨','gender':'Female','age':21, 'sample_audio_url':'https://a/s.mp3','track_image_url':'https://a/b/c', 'metadata':{'tags':['甜美','流行'],'volume':-3.5}}"
                                   << true << "小雨" << 1 << 21 << -3.5f << QStringList{"甜美", "流行"}
                                   << "https://a/s.mp3";
        QTest::newRow("male") << "{'id':'s1','font':'f1','gender':'Male'}" << true << "" << 0 << 0 << 0.0f
                              << QStringList() << "";
        QTest::newRow("lower-case female") << "{'id':'s1','font':'f1','gender':'female'}" << true << "" << 2
                                           << 0 << 0.0f << QStringList() << "";
        QTest::newRow("gender not a text") << "{'id':'s1','font':'f1','gender':1}" << true << "" << 2 << 0
                                           << 0.0f << QStringList() << "";
        QTest::newRow("keys inside metadata are not read")
            << "{'id':'s1','font':'f1','metadata':{'age':30,'gender':'Male','sample_audio_url':'x'}}" << true
            << "" << 2 << 0 << 0.0f << QStringList() << "";
        // No conversion is tried: the age '21' is a text and gives 0, not 21, and a single text
        // for the tags gives an empty list.
        QTest::newRow("wrong types give defaults")
            << "{'id':'s1','font':'f1','name':5,'age':'21','metadata':{'volume':'loud','tags':'a'}}" << true
            << "" << 2 << 0 << 0.0f << QStringList() << "";
        QTest::newRow("no font") << "{'id':'s1','name':'x'}" << false << "" << 0 << 0 << 0.0f
                                 << QStringList() << "";
        QTest::newRow("no id") << "{'font':'f1'}" << false << "" << 0 << 0 << 0.0f << QStringList() << "";
        // The element is itself an array inside the login array. The singer in it is not searched
        // for.
        QTest::newRow("an array") << "[{'id':'s1','font':'f1'}]" << false << "" << 0 << 0 << 0.0f
                                  << QStringList() << "";
    }

    void singerElements() {
        QFETCH(QString, element);
        QFETCH(bool, is_singer);
        const QJsonValue value = Json(element);
        QVERIFY(!value.isUndefined());

        // Non-objects mixed in around the element are skipped too.
        center_->LoadSingerByUserJsonData(QJsonArray{42, QStringLiteral("x"), QJsonValue(), value});
        // Four entries go in, but the number, the text and the null add nothing, so the count
        // depends on the element alone. Catalogue and snapshot must agree after a load.
        QCOMPARE(center_->GetSingers().size(), is_singer ? 1 : 0);
        QCOMPARE(cache_->Snapshot()->size(), is_singer ? 1 : 0);
        // The list is empty here, and first() must not be called on an empty list.
        if (!is_singer) {
            return;
        }
        const auto singer = center_->GetSingers().first();
        QCOMPARE(singer->GetId(), QStringLiteral("s1"));
        QCOMPARE(singer->GetFont(), QStringLiteral("f1"));
        QTEST(singer->GetName(), "name");
        QTEST(singer->GetGender(), "gender");
        QTEST(singer->GetAge(), "age");
        QVERIFY(singer->GetMetadata());
        QTEST(singer->GetMetadata()->GetVolume(), "volume");
        QTEST(singer->GetMetadata()->GetTags(), "tags");
        QTEST(singer->GetSampleAudioUrl(), "sample");
        QVERIFY(!singer->IsCollected());
        QCOMPARE(singer->thread(), center_->thread());
    }

    void favouritesAreMarked() {
        // Stored after init() built the catalogue with no favourites, so the marks below show that
        // the list is read later than construction.
        hub_->SetValue("singer", "singer_collect", QStringList{"b", "C"});
        center_->LoadSingerByUserJsonData(
            QJsonArray{SingerJson("a", "fa"), SingerJson("b", "fb"), SingerJson("c", "fc")});
        const auto singers = center_->GetSingers();
        QCOMPARE(singers.size(), 3);
        QVERIFY(!singers[0]->IsCollected());
        QVERIFY(singers[1]->IsCollected());
        QVERIFY(!singers[2]->IsCollected());  // ids compare case-sensitively

        auto added = std::make_shared<AISinger>();
        added->SetId(QStringLiteral("b"));
        added->SetFont(QStringLiteral("dev-font"));
        // Adds the singer although "b" is already listed: the three loaded ones become four, with
        // the very object passed in at the end, now marked as a favourite.
        center_->UpdateCollectSinger(added);
        QVERIFY(added->IsCollected());
        QCOMPARE(center_->GetSingers().size(), 4);
        QCOMPARE(center_->GetSingers().last(), added);
        QCOMPARE(cache_->Snapshot()->size(), 3);  // the snapshot is not refreshed
        QVERIFY(downloads_.isEmpty());
    }

    // A picture's name is its MD5, as the address ends: with ".png" after it
    // (in any letter case) or without; either way it is fetched into the
    // cache under the MD5 with ".png", and a cached one is used.
    void cachedPictures_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("md5") << QString();
        QTest::newRow("md5.png") << QStringLiteral(".png");
        QTest::newRow("md5.PNG") << QStringLiteral(".PNG");
    }

    void cachedPictures() {
        QFETCH(QString, suffix);
        const QByteArray picture("PNG picture bytes");
        const QString good = Md5(picture);
        // The name is in upper case while a computed digest is usually written in lower case, so
        // this picture counts as cached only if the comparison ignores letter case.
        const QString upper = Md5("another picture").toUpper();
        const QString stale = Md5("an older picture");
        const QString missing = Md5("not downloaded yet");
        const QDir head_dir(FileUtils::GetHeadImgDir());
        // Where a picture is expected in the cache. A bare MD5 gets ".png"; a suffix in the
        // address is kept as written, so the ".PNG" row looks for a file ending in ".PNG".
        const auto cached = [&](const QString& md5) {
            return head_dir.filePath(md5 + (suffix.isEmpty() ? QStringLiteral(".png") : suffix));
        };
        QVERIFY(WriteFile(cached(good), picture));
        QVERIFY(WriteFile(cached(upper), "another picture"));  // digits in either case
        QVERIFY(WriteFile(cached(stale), picture));  // damaged: other bytes

        center_->LoadSingerByUserJsonData(QJsonArray{
            SingerJson("good", "f", good + suffix),
            SingerJson("upper", "f", upper + suffix),
            SingerJson("stale", "f", stale + suffix),
            SingerJson("missing", "f", missing + suffix),
        });
        // "good" and "upper" match their names and cause no request. "stale" has a file with the
        // wrong bytes and "missing" has none, so these two are requested, in the order of the
        // login data.
        QCOMPARE(downloads_.size(), 2);
        QCOMPARE(downloads_[0].hash_id, QStringLiteral("stale"));
        QCOMPARE(downloads_[0].url, QStringLiteral("https://cdn.example/img/") + stale + suffix);
        QCOMPARE(downloads_[0].path, cached(stale));
        QCOMPARE(downloads_[0].type, int(NetworkProvider::DOWNLOAD_SINGER_AVATAR));
        QVERIFY(!QFile::exists(downloads_[0].path));  // the damaged file is gone
        QCOMPARE(downloads_[1].hash_id, QStringLiteral("missing"));
        QCOMPARE(downloads_[1].url, QStringLiteral("https://cdn.example/img/") + missing + suffix);
        QCOMPARE(downloads_[1].path, cached(missing));

        QCOMPARE(center_->GetSingerAvatarPath("good"), cached(good));
        QCOMPARE(center_->GetSingerAvatarPath("upper"), cached(upper));
        // With the damaged file removed and no reply yet, the singer shows the default picture
        // rather than a path to nothing.
        QCOMPARE(center_->GetSingerAvatarPath("stale"), SingerCenter::GetSingerImagePath());
        QCOMPARE(center_->GetSingerAvatarPath("nobody"), QStringLiteral(":/img/singer/default_normal"));

        // Once fetched, it is used and not fetched again.
        QVERIFY(WriteFile(downloads_[1].path, "not downloaded yet"));
        // Drops the two earlier requests, so that the check below sees only those of the second
        // load.
        downloads_.clear();
        center_->LoadSingerByUserJsonData(QJsonArray{SingerJson("missing", "f", missing + suffix)});
        QVERIFY(downloads_.isEmpty());
        QCOMPARE(center_->GetSingerAvatarPath("missing"), cached(missing));
    }

    void badPictureNamesStayDefault_data() {
        // The valid form is 32 hex digits, alone or with one ".png". "31 digits" is one short, and
        // "not hex" has the right length but ends in "g".
        QTest::addColumn<QString>("url");
        QTest::newRow("traversal") << "https://cdn.example/img/..";
        QTest::newRow("path in the query") << "https://cdn.example/x?f=../../../etc/passwd";
        QTest::newRow("another suffix") << "https://cdn.example/img/0123456789abcdef0123456789abcdef.jpg";
        QTest::newRow("suffix alone") << "https://cdn.example/img/.png";
        QTest::newRow("suffix twice") << "https://cdn.example/img/0123456789abcdef0123456789abcdef.png.png";
        QTest::newRow("31 digits") << "https://cdn.example/img/0123456789abcdef0123456789abcde";
        QTest::newRow("not hex") << "https://cdn.example/img/0123456789abcdef0123456789abcdeg";
        QTest::newRow("trailing slash") << "https://cdn.example/img/";
        QTest::newRow("no address") << "";
    }

    void badPictureNamesStayDefault() {
        QFETCH(QString, url);
        QJsonObject element = SingerJson("s", "f");
        // Inserted here rather than through SingerJson, so the whole address is free and the "no
        // address" row has the key with an empty text.
        element.insert(QStringLiteral("track_image_url"), url);
        center_->LoadSingerByUserJsonData(QJsonArray{element});
        // A bad picture name costs the singer only the picture: it is still listed and keeps its
        // address unchanged, but it has no local path and nothing is requested.
        QCOMPARE(center_->GetSingers().size(), 1);
        const auto singer = center_->GetSingers().first();
        QCOMPARE(singer->GetTrackImageUrl(), url);
        QVERIFY(!singer->HasCacheableImage());
        QVERIFY(singer->GetLocalImagePath().isEmpty());
        QVERIFY(downloads_.isEmpty());
        QCOMPARE(center_->GetSingerAvatarPath("s"), SingerCenter::GetSingerImagePath());
    }

    void downloadReplies() {
        QSignalSpy prepared(center_.get(), &SingerCenter::SnPreparedSingerAvatarSuccess);
        // The hub's reply signals carry downloads of several kinds. Those of the other kinds must
        // not be announced as a singer's avatar.
        for (auto type : {NetworkProvider::DOWNLOAD_USER_AVATAR, NetworkProvider::DOWNLOAD_CHATTER_AVATAR,
                          NetworkProvider::DOWNLOAD_UPDATE_PACKAGE}) {
            emit hub_->SnRepDownloadSuccessByNet("u", "f", type, "other");
            emit hub_->SnRepDownloadFailByNet("u", "boom", type, "other");  // no warning either
        }
        emit hub_->SnRepDownloadSuccessByNet("u", "f", NetworkProvider::DOWNLOAD_SINGER_AVATAR, "s1");
        // Exactly one also proves that the three successes emitted in the loop were passed over.
        QCOMPARE(prepared.size(), 1);
        QCOMPARE(prepared[0][0].toString(), QStringLiteral("s1"));

        // Has to be set before the emit. The test fails if the warning does not come, so this is a
        // check as well as a filter; the pattern ends with the reason given in the reply.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[LOG_CAT_NETWORK\\].*下载歌手头像失败：timeout$"));
        emit hub_->SnRepDownloadFailByNet("u", "timeout", NetworkProvider::DOWNLOAD_SINGER_AVATAR, "s1");
        QCOMPARE(prepared.size(), 1);
    }

    void lookups() {
        center_->LoadSingerByUserJsonData(QJsonArray{SingerJson("a", "font-a"), SingerJson("b", "font-b")});
        QCOMPARE(center_->GetSingerById("b")->GetFont(), QStringLiteral("font-b"));
        // The lookup of "A" must miss, as ids are case-sensitive, and must log exactly this text.
        QTest::ignoreMessage(QtDebugMsg, "vynoa::SingerCenter::GetSingerById, id A, AISinger is nullptr");
        QVERIFY(!center_->GetSingerById("A"));
        QCOMPARE(center_->GetSingerNameById("a"), QStringLiteral("font-a"));  // the font, not the name
        QCOMPARE(center_->GetSingerNameById("zz"), QStringLiteral("zz"));
        QCOMPARE(center_->GetSingerList(), center_->GetSingers());

        // This is the object the cache's snapshot holds too, so the ids set below show up in
        // cache_ without another load.
        auto singer = center_->GetSingerById("a");
        QCOMPARE(cache_->GetPitchFontId("a"), QStringLiteral("font-a"));  // empty stage id: the font
        singer->SetPitchFontId(QStringLiteral("pitch-a"));
        singer->SetPhoneAlignFontId(QStringLiteral("align-a"));
        singer->SetPowerFontId(QStringLiteral("power-a"));
        singer->SetWaveFontId(QStringLiteral("wave-a"));
        singer->SetEnergyFontId(QStringLiteral("energy-a"));
        QCOMPARE(cache_->GetPitchFontId("a"), QStringLiteral("pitch-a"));
        QCOMPARE(cache_->GetPhoneAlignFontId("a"), QStringLiteral("align-a"));
        QCOMPARE(cache_->GetPowerFontId("a"), QStringLiteral("power-a"));
        QCOMPARE(cache_->GetWaveFontId("a"), QStringLiteral("wave-a"));
        // Each stage falls back in two steps: a singer without an id for the stage gives its font,
        // and an unknown singer gives the id that was asked for.
        QCOMPARE(cache_->GetWaveFontId("b"), QStringLiteral("font-b"));
        QCOMPARE(cache_->GetWaveFontId("unknown"), QStringLiteral("unknown"));
        QCOMPARE(cache_->FindSinger("b"), center_->GetSingerById("b"));
        QVERIFY(!cache_->FindSinger("unknown"));
    }

    void secondLoadAppends() {
        const QJsonArray singers{SingerJson("a", "font-1"), SingerJson("b", "font-b")};
        center_->LoadSingerByUserJsonData(singers);
        const auto first = center_->GetSingerById("a");
        QJsonArray again = singers;
        // Same id, new font: whichever of the two a lookup finds can be told by its font.
        again.replace(0, SingerJson("a", "font-2"));
        center_->LoadSingerByUserJsonData(again);
        QCOMPARE(center_->GetSingers().size(), 4);
        QCOMPARE(cache_->Snapshot()->size(), 4);
        QCOMPARE(center_->GetSingerById("a"), first);  // lookups keep finding the first
        QCOMPARE(cache_->GetPitchFontId("a"), QStringLiteral("font-1"));
    }

    void loadsOnTheNetworkThreadWhileOthersRead() {
        // Held across all the loads, to check at the end that they build new snapshots and leave
        // this one empty.
        const auto snapshot_before = cache_->Snapshot();
        // True before the thread starts, so the readers cannot leave their loop before the first
        // load.
        std::atomic<bool> loading{true};
        std::atomic<bool> torn{false};
        std::unique_ptr<QThread> network(QThread::create([this, &loading] {
            for (int round = 0; round < 40; ++round) {
                QJsonArray singers;
                for (int i = 0; i < 10; ++i) {
                    // The font names singer and round: "f3-0" is singer s3 from the first load,
                    // "f3-39" the same id from the last.
                    singers.append(
                        SingerJson(QStringLiteral("s%1").arg(i), QStringLiteral("f%1-%2").arg(i).arg(round)));
                }
                center_->LoadSingerByUserJsonData(singers);
            }
            loading = false;
        }));
        network->start();
        const bool readers_ended = test::RunConcurrently(2, [&](int reader) {
            while (loading) {
                if (reader == 0) {
                    // One reader walks the catalogue's own list, the other the cache's snapshot,
                    // so both ways of reading meet the running loads.
                    for (const auto& singer : center_->GetSingers()) {
                        torn = torn || singer->GetFont().isEmpty();
                    }
                    center_->GetSingerNameById(QStringLiteral("s3"));
                } else {
                    // Each load adds ten singers, so a size such as 13 would mean a snapshot taken
                    // in the middle of one.
                    torn = torn || cache_->Snapshot()->size() % 10 != 0;  // whole loads only
                    cache_->GetPitchFontId(QStringLiteral("s7"));
                }
            }
        });
        QVERIFY(readers_ended);
        // The readers stop as soon as the flag drops, which can be just before the thread has
        // ended. The counts below need it finished, and the thread object may not be destroyed
        // while it runs.
        QVERIFY(network->wait(120000));
        QVERIFY(!torn);
        // 40 rounds of 10 singers: ids that repeat are appended, not replaced.
        QCOMPARE(center_->GetSingers().size(), 400);
        QCOMPARE(cache_->Snapshot()->size(), 400);
        QVERIFY(snapshot_before->isEmpty());  // an old snapshot is never changed
        for (const auto& singer : center_->GetSingers()) {
            // The singers were created on the network thread, which has ended by now; they must
            // belong to the catalogue's thread.
            QCOMPARE(singer->thread(), center_->thread());
        }
        QCOMPARE(center_->GetSingerNameById("s3"), QStringLiteral("f3-0"));
    }

    void processCatalogueAnswersThePatternsModelIds() {
        // The program's catalogue installs the singing patterns' lookup.
        SingerCenter* program = SingerCenter::GetInstance();
        // The call itself matters, not only the pointer: it puts the lookup in place that the
        // pattern uses below.
        QVERIFY(program);
        auto singer = std::make_shared<AISinger>();
        singer->SetId(QStringLiteral("voice"));
        singer->SetFont(QStringLiteral("voice-font"));
        singer->SetPowerFontId(QStringLiteral("voice-power"));
        // Goes into the process-wide cache, not the fixture's cache_, as that is where the
        // pattern's lookup reads.
        SingerListCache::GetInstance()->Assign({singer});
        SingPattern pattern(0, 480);
        pattern.SetSingerId(QStringLiteral("voice"));
        // Only the power id was set, so pitch falls back to the font while power gives its own id.
        QCOMPARE(pattern.GetSingerPitchFontId(), std::string("voice-font"));
        QCOMPARE(pattern.GetSingerPowerFontId(), std::string("voice-power"));
        pattern.SetSingerId(QStringLiteral("stranger"));
        QCOMPARE(pattern.GetSingerWaveFontId(), std::string("stranger"));
        // The process-wide cache outlives this test, so its singer is taken out again.
        SingerListCache::GetInstance()->Assign({});
    }
};

QTEST_MAIN(TestSingerCenter)
#include "test_singer_center.moc"
