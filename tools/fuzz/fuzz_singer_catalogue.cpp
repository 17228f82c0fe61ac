// Feeds arbitrary bytes to the singer catalogue as the "singers" array of the
// login data (a JSON document; an object stands for a one-element array).
// Every element that is an object with "id" and "font" must give a singer,
// and a singer's cached picture, when it has one, must be a file named by 32
// hexadecimal digits directly inside the avatar cache folder, whatever the
// picture address says.
//
// Seed corpus: a few singer arrays, e.g.
//   mkdir -p corpus/singers && echo '[{"id":"a","font":"f","track_image_url":"https://x/0123456789abcdef0123456789abcdef"}]' > corpus/singers/one
//   build-fuzz/tools/fuzz/fuzz_singer_catalogue -max_total_time=180 corpus/singers

#include "common/FileUtils.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerListCache.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool IsSinger(const QJsonValue& element) {
    return element.isObject() && element.toObject().contains(QLatin1String("id")) &&
           element.toObject().contains(QLatin1String("font"));
}

void CheckPicture(const vynoa::AISinger& singer, const QString& cache_dir) {
    const QString path = singer.GetLocalImagePath();
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (info.absolutePath() != cache_dir || name.size() != 36 || !name.endsWith(QLatin1String(".png"))) {
        std::abort();
    }
    for (int i = 0; i < 32; ++i) {
        if (!isxdigit(name.at(i).toLatin1())) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString cache_dir = [] {
        qInstallMessageHandler(DropMessage);
        return QDir(vynoa::FileUtils::GetHeadImgDir()).absolutePath();
    }();

    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QJsonArray elements = document.isArray() ? document.array() : QJsonArray{document.object()};

    int expected = 0;
    for (const QJsonValue& element : elements) {
        const auto singer = vynoa::SingerCenter::ParseSinger(element);
        if (IsSinger(element) != (singer != nullptr)) {
            std::abort();
        }
        if (!singer) {
            continue;
        }
        ++expected;
        if (singer->GetGender() < 0 || singer->GetGender() > 2 || !singer->GetMetadata()) {
            std::abort();
        }
        CheckPicture(*singer, cache_dir);
    }

    // The whole load, on a catalogue of its own (the hub has no providers:
    // download requests reach nobody).
    vynoa::ModelProvider hub;
    vynoa::SingerListCache cache;
    vynoa::SingerCenter catalogue(&hub, &cache);
    catalogue.LoadSingerByUserJsonData(elements);
    if (catalogue.GetSingers().size() != expected || cache.Snapshot()->size() != expected) {
        std::abort();
    }
    return 0;
}
