#include "util/pinyin/pinyin_util.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <QResource>

#include <glog/logging.h>

#include "util/pinyin/PdyChDictionary.h"

namespace vynoa {
namespace {

const char kDictionaryResource[] = ":/dict/ZhCNDictFile";

// The process-wide dictionary and its worker, all under `mutex`. `loading`
// is raised before the worker starts and lowered only together with the
// store of the finished dictionary: a reader that finds it low reads a whole
// dictionary, one that finds it high waits on `ready`. A reader takes the
// mutex once per call, a small part of any lookup.
struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    bool loading = false;
    std::shared_ptr<const Pdy::PdyChDictionary> dictionary;
    std::thread worker;

    // A program that quits while the worker reads waits for it here, so the
    // worker never outlives what it writes to.
    ~Shared() {
        if (worker.joinable()) {
            worker.join();
        }
    }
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

// Waits for a running worker; the caller holds `lock`.
void WaitForWorker(Shared& shared, std::unique_lock<std::mutex>& lock) {
    shared.ready.wait(lock, [&shared] { return !shared.loading; });
}

}  // namespace

bool LoadPinyinDictionary() {
    std::shared_ptr<const Pdy::PdyChDictionary> dictionary = ReadDictionary();
    Shared& shared = Instance();
    std::unique_lock<std::mutex> lock(shared.mutex);
    // A worker still running would store its copy after this one.
    WaitForWorker(shared, lock);
    shared.dictionary = std::move(dictionary);
    return true;
}

void StartLoadingPinyinDictionary(std::function<void()> before_publish) {
    Shared& shared = Instance();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.loading) {
        return;
    }
    if (shared.worker.joinable()) {
        shared.worker.join();  // an earlier worker, finished
    }
    shared.loading = true;
    try {
        shared.worker = std::thread([&shared, before_publish = std::move(before_publish)] {
            std::shared_ptr<const Pdy::PdyChDictionary> dictionary = ReadDictionary();
            if (before_publish) {
                before_publish();
            }
            {
                const std::lock_guard<std::mutex> guard(shared.mutex);
                shared.dictionary = std::move(dictionary);
                shared.loading = false;
            }
            shared.ready.notify_all();
        });
    } catch (const std::system_error& error) {
        // No thread to be had: the load runs here instead.
        LOG(ERROR) << "The pronunciation dictionary's loader thread could not start: " << error.what();
        shared.dictionary = ReadDictionary();
        shared.loading = false;
    }
}

std::shared_ptr<const Pdy::PdyChDictionary> PinyinDictionary() {
    Shared& shared = Instance();
    std::unique_lock<std::mutex> lock(shared.mutex);
    WaitForWorker(shared, lock);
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
