#include "util/pinyin/pinyin_util.h"

#include <atomic>
#include <cstring>

#include <QResource>

#include <glog/logging.h>

#include "util/pinyin/PdyChDictionary.h"

namespace vynoa {
namespace {

const char kDictionaryResource[] = ":/dict/ZhCNDictFile";

std::shared_ptr<const Pdy::PdyChDictionary>& Instance() {
    static std::shared_ptr<const Pdy::PdyChDictionary> instance;
    return instance;
}

const bool kInstanceConstructed = (Instance(), true);

}  // namespace

bool LoadPinyinDictionary() {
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
    std::atomic_store(&Instance(), std::shared_ptr<const Pdy::PdyChDictionary>(std::move(dictionary)));
    return true;
}

std::shared_ptr<const Pdy::PdyChDictionary> PinyinDictionary() {
    return std::atomic_load(&Instance());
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
