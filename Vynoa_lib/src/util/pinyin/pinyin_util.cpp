#include "util/pinyin/pinyin_util.h"

#include <cstring>
#include <mutex>

#include <QResource>

#include <glog/logging.h>

#include "util/pinyin/PdyChDictionary.h"
#include "util/pinyin/WorkerLoad.h"

namespace vynoa {
namespace {

const char kDictionaryResource[] = ":/dict/ZhCNDictFile";

// The process-wide dictionary, under `mutex`, and its worker. A reader waits
// for a running worker, then takes the mutex once per call, a small part of
// any lookup.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<const Pdy::PdyChDictionary> dictionary;
    // Last: destroyed first, so a worker still reading at exit ends while
    // the dictionary it stores to exists.
    WorkerLoad load;
};

Shared& Instance() {
    static Shared shared;
    return shared;
}

const bool kInstanceConstructed = (Instance(), true);

std::shared_ptr<const Pdy::PdyChDictionary> ReadDictionary() {
    auto dictionary = std::make_shared<Pdy::PdyChDictionary>();
    // Read straight from the embedded image (stored uncompressed, so this is
    // no copy); the loader never reads outside it.
    QResource resource(QString::fromLatin1(kDictionaryResource));
    if (!resource.isValid()) {
        LOG(ERROR) << "Open " << kDictionaryResource << " fail";
    } else {
        const QByteArray image = resource.uncompressedData();
        if (dictionary->Load(image.constData(), static_cast<std::size_t>(image.size())) != 0) {
            LOG(ERROR) << kDictionaryResource << " is corrupt; its readings are incomplete";
        }
    }
    return dictionary;
}

void Publish(Shared& shared, std::shared_ptr<const Pdy::PdyChDictionary> dictionary) {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.dictionary = std::move(dictionary);
}

}  // namespace

bool LoadPinyinDictionary() {
    std::shared_ptr<const Pdy::PdyChDictionary> dictionary = ReadDictionary();
    Shared& shared = Instance();
    // A worker still running would store its copy after this one.
    shared.load.Wait();
    Publish(shared, std::move(dictionary));
    return true;
}

void StartLoadingPinyinDictionary(std::function<void()> before_publish) {
    Shared& shared = Instance();
    shared.load.Start(
        [&shared, before_publish = std::move(before_publish)] {
            std::shared_ptr<const Pdy::PdyChDictionary> dictionary = ReadDictionary();
            if (before_publish) {
                before_publish();
            }
            Publish(shared, std::move(dictionary));
        },
        "pronunciation dictionary");
}

std::shared_ptr<const Pdy::PdyChDictionary> PinyinDictionary() {
    Shared& shared = Instance();
    shared.load.Wait();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.dictionary;
}

std::vector<std::string> LyricToPinyinList(const QString& lyric) {
    std::shared_ptr<const Pdy::PdyChDictionary> dictionary = PinyinDictionary();
    if (!dictionary) {
        // Not loaded yet: an empty dictionary still keeps one element per
        // character.
        static const auto empty = std::make_shared<const Pdy::PdyChDictionary>();
        dictionary = empty;
    }
    const std::vector<const char*> readings = dictionary->Lookup(lyric.toStdString());
    std::vector<std::string> pinyin;
    pinyin.reserve(readings.size());
    for (const char* reading : readings) {
        const std::size_t length = reading ? std::strlen(reading) : 0;
        // "la5" -> "la": the last character is the tone digit
        pinyin.emplace_back(length > 0 ? std::string(reading, length - 1) : std::string());
    }
    return pinyin;
}

std::string LyricToPinyin(const QString& lyric) {
    if (lyric.isEmpty()) return std::string();
    std::vector<std::string> pinyin = LyricToPinyinList(lyric);
    return pinyin.empty() ? std::string() : std::move(pinyin.front());
}

PhoneIds LyricToPhoneIds(const QString& lyric) {
    return PhoneNamesToIds(PinyinToPhoneNames(LyricToPinyin(lyric)));
}

PhoneIds PinyinToPhoneIds(const QString& pinyin) {
    return PhoneNamesToIds(PinyinToPhoneNames(pinyin.toStdString()));
}

}  // namespace vynoa
