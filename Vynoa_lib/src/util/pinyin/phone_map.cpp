#include "util/pinyin/phone_map.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QResource>
#include <QXmlStreamReader>

#include <gflags/gflags.h>
#include <glog/logging.h>

#include "util/pinyin/WorkerLoad.h"

#include <algorithm>
#include <utility>

// Source-tree paths of the three tables, for tools that read them from disk.
// The loaders always read the embedded resources.
DEFINE_string(id_file_path, "src/resources/dict/phone_set.xml", "Pinyin phone id");
DEFINE_string(phone_file_path, "src/resources/dict/sr_phone2tts.xml", "Pinyin phone mapping");
DEFINE_string(pinyin_file_path, "src/resources/dict/ZhCNDictFile", "Pinyin dict data");

namespace vynoa {
namespace {

const char kPhoneMapResource[] = ":/dict/sr_phone2tts.xml";
const char kPhoneSetResource[] = ":/dict/phone_set.xml";

std::map<std::string, int32_t>& MutablePhoneSet() {
    static std::map<std::string, int32_t> phone_set;
    return phone_set;
}

std::map<std::string, PhoneNames>& MutablePhoneMap() {
    static std::map<std::string, PhoneNames> phone_map;
    return phone_map;
}

// The worker of StartLoadingPhoneTables.
WorkerLoad& TheLoader() {
    static WorkerLoad loader;
    return loader;
}

// Both maps and the loader exist from static initialisation on, so that no
// reader ever races with the construction of a function-local static. The
// loader comes last: it is destroyed first, and joins its worker while the
// maps still exist.
const bool kMapsConstructed = (MutablePhoneSet(), MutablePhoneMap(), TheLoader(), true);

// Reads the whole device; closes it again when it was opened here. An
// embedded table is taken straight from the resource (inflated once), not
// inflated into the file object and copied out again.
bool ReadBytes(QIODevice* device, QByteArray* bytes) {
    if (!device) {
        LOG(ERROR) << "Open (no device) fail";
        return false;
    }
    if (auto* file = qobject_cast<QFile*>(device); file && !file->isOpen() && file->fileName().startsWith(u':')) {
        const QResource resource(file->fileName());
        if (resource.isValid()) {
            *bytes = resource.uncompressedData();
            if (!bytes->isNull()) {
                return true;
            }
        }
    }
    const bool opened_here = !device->isOpen();
    if (opened_here && !device->open(QIODevice::ReadOnly)) {
        auto* file = qobject_cast<QFileDevice*>(device);
        LOG(ERROR) << "Open " << (file ? file->fileName().toStdString() : std::string()) << " fail";
        return false;
    }
    *bytes = device->readAll();
    if (opened_here) device->close();
    return true;
}

// Streams the document once and hands every child element of the root
// element to `on_item`, in order (their own children are skipped). false when
// the document does not parse to its end; the caller then keeps nothing of
// what `on_item` saw.
template <typename OnItem>
bool ForEachItem(QIODevice* device, OnItem&& on_item) {
    QByteArray bytes;
    if (!ReadBytes(device, &bytes)) return false;
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth == 2) on_item(reader);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError()) {
        VLOG(1) << "phone table does not parse: " << reader.errorString().toStdString() << " at "
                << reader.lineNumber() << ":" << reader.columnNumber();
        return false;
    }
    return true;
}

// UTF-8 of an attribute's text without going through a QString; the tables
// are ASCII.
std::string Utf8(QStringView text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return text.toUtf8().toStdString();
        out += char(c.unicode());
    }
    return out;
}

// "a b c" as its three blank-separated parts; false unless there are
// exactly three, none of them empty.
bool SplitThree(QStringView text, QStringView (&parts)[3]) {
    const qsizetype first = text.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u' ', first + 1);
    if (second < 0 || text.indexOf(u' ', second + 1) >= 0) {
        return false;
    }
    parts[0] = text.left(first);
    parts[1] = text.mid(first + 1, second - first - 1);
    parts[2] = text.mid(second + 1);
    return !parts[0].isEmpty() && !parts[1].isEmpty() && !parts[2].isEmpty();
}

bool IsToneless(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

// The phones of a phone-set document; false when it does not parse.
bool ReadPhoneSet(QIODevice* device, std::map<std::string, int32_t>* out) {
    // The first item describes the syllable structure; every following item
    // is a phone.
    std::map<std::string, int32_t>& phones = *out;
    bool structure_seen = false;
    const bool parsed = ForEachItem(device, [&](const QXmlStreamReader& phone) {
        if (!structure_seen) {
            structure_seen = true;
            return;
        }
        const QXmlStreamAttributes attributes = phone.attributes();
        std::string name = Utf8(attributes.value(QLatin1String("name")));
        bool ok = false;
        const int id = attributes.value(QLatin1String("id")).toInt(&ok, 10);
        if (name.empty() || !ok) {
            LOG(WARNING) << "phone set: skipped element at line " << phone.lineNumber()
                         << " (no name or no decimal id)";
            return;
        }
        phones.emplace(std::move(name), id);
    });
    return parsed;
}

// The items of a phone-map document; false when it does not parse.
bool ReadPhoneMap(QIODevice* device, std::map<std::string, PhoneNames>* out) {
    std::map<std::string, PhoneNames>& items = *out;
    const bool parsed = ForEachItem(device, [&](const QXmlStreamReader& item) {
        // to: "zh uang t1" -> key "zhuang" (the tone token goes);
        // from: "zhu aa_h ng_h" -> the three phone names.
        const QXmlStreamAttributes attributes = item.attributes();
        const QStringView to = attributes.value(QLatin1String("to"));
        const QStringView from = attributes.value(QLatin1String("from"));
        const qsizetype tone_blank = to.lastIndexOf(u' ');
        std::string key;
        for (QChar c : tone_blank < 0 ? to : to.left(tone_blank)) {
            if (c != u' ') key += c.unicode() < 0x80 ? char(c.unicode()) : '\0';
        }
        QStringView names[3];
        const bool three_names = SplitThree(from, names);
        if (!IsToneless(key) || !three_names) {
            LOG(WARNING) << "phone map: skipped item at line " << item.lineNumber() << " (to=\""
                         << to.toString().toStdString() << "\" from=\"" << from.toString().toStdString() << "\")";
            return;
        }
        if (items.count(key) == 0) {  // the first occurrence wins
            items.emplace(std::move(key), PhoneNames{Utf8(names[0]), Utf8(names[1]), Utf8(names[2])});
        }
    });
    return parsed;
}

// A document read by `read` into a table of its own, then merged into
// `table`, whose entries already present are kept (the first occurrence
// wins).
template <typename Table>
bool LoadDocument(QIODevice* device, bool (*read)(QIODevice*, Table*), Table& table) {
    Table read_table;
    if (!read(device, &read_table)) return false;
    // A worker still running would merge its table after this one.
    TheLoader().Wait();
    table.merge(read_table);
    return true;
}

}  // namespace

const std::map<std::string, int32_t>& PhoneSet() {
    TheLoader().Wait();
    return MutablePhoneSet();
}

const std::map<std::string, PhoneNames>& PhoneMap() {
    TheLoader().Wait();
    return MutablePhoneMap();
}

bool LoadPhoneSet(QIODevice* device) {
    return LoadDocument(device, ReadPhoneSet, MutablePhoneSet());
}

bool LoadPhoneMap(QIODevice* device) {
    return LoadDocument(device, ReadPhoneMap, MutablePhoneMap());
}

void StartLoadingPhoneTables(std::function<void()> before_publish) {
    // Both documents are read into tables of their own, then merged while the
    // readers wait (the readers log their own failures; a document that does
    // not parse adds nothing).
    TheLoader().Start(
        [before_publish = std::move(before_publish)] {
            std::map<std::string, PhoneNames> items;
            std::map<std::string, int32_t> phones;
            QFile map_file(QString::fromLatin1(kPhoneMapResource));
            const bool map_read = ReadPhoneMap(&map_file, &items);
            QFile set_file(QString::fromLatin1(kPhoneSetResource));
            const bool set_read = ReadPhoneSet(&set_file, &phones);
            if (before_publish) {
                before_publish();
            }
            if (map_read) MutablePhoneMap().merge(items);
            if (set_read) MutablePhoneSet().merge(phones);
        },
        "phone tables");
}

PhoneNames PinyinToPhoneNames(const std::string& syllable) {
    const auto& phone_map = PhoneMap();
    auto it = phone_map.find(syllable);
    return it == phone_map.end() ? PhoneNames{} : it->second;
}

PhoneIds PhoneNamesToIds(const PhoneNames& names) {
    const auto& phone_set = PhoneSet();
    PhoneIds ids{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto it = phone_set.find(names[i]);
        ids[i] = it == phone_set.end() ? 0 : it->second;
    }
    return ids;
}

}  // namespace vynoa
