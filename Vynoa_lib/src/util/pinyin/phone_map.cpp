#include "util/pinyin/phone_map.h"

#include <QDomDocument>
#include <QFileDevice>
#include <QIODevice>

#include <gflags/gflags.h>
#include <glog/logging.h>

// Source-tree paths of the three tables, for tools that read them from disk.
// The loaders always read the embedded resources.
DEFINE_string(id_file_path, "src/resources/dict/phone_set.xml", "Pinyin phone id");
DEFINE_string(phone_file_path, "src/resources/dict/sr_phone2tts.xml", "Pinyin phone mapping");
DEFINE_string(pinyin_file_path, "src/resources/dict/ZhCNDictFile", "Pinyin dict data");

namespace vynoa {
namespace {

std::map<std::string, int32_t>& MutablePhoneSet() {
    static std::map<std::string, int32_t> phone_set;
    return phone_set;
}

std::map<std::string, PhoneNames>& MutablePhoneMap() {
    static std::map<std::string, PhoneNames> phone_map;
    return phone_map;
}

// Both maps exist from static initialisation on, so that no reader ever races
// with the construction of a function-local static.
const bool kMapsConstructed = (MutablePhoneSet(), MutablePhoneMap(), true);

// Reads the whole device into a DOM document; closes the device again when it
// was opened here.
bool ReadDocument(QIODevice* device, QDomDocument* document) {
    if (!device) {
        LOG(ERROR) << "Open (no device) fail";
        return false;
    }
    const bool opened_here = !device->isOpen();
    if (opened_here && !device->open(QIODevice::ReadOnly)) {
        auto* file = qobject_cast<QFileDevice*>(device);
        LOG(ERROR) << "Open " << (file ? file->fileName().toStdString() : std::string()) << " fail";
        return false;
    }
    const QByteArray bytes = device->readAll();
    if (opened_here) device->close();
    QString error;
    int line = 0;
    int column = 0;
    if (!document->setContent(bytes, &error, &line, &column)) {
        VLOG(1) << "phone table does not parse: " << error.toStdString() << " at " << line << ":" << column;
        return false;
    }
    return true;
}

bool IsToneless(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

}  // namespace

const std::map<std::string, int32_t>& PhoneSet() {
    return MutablePhoneSet();
}

const std::map<std::string, PhoneNames>& PhoneMap() {
    return MutablePhoneMap();
}

bool LoadPhoneSet(QIODevice* device) {
    QDomDocument document;
    if (!ReadDocument(device, &document)) return false;
    auto& phone_set = MutablePhoneSet();
    // The first child element describes the syllable structure; every
    // following element is a phone.
    const QDomElement structure = document.documentElement().firstChildElement();
    for (QDomElement phone = structure.nextSiblingElement(); !phone.isNull();
         phone = phone.nextSiblingElement()) {
        const std::string name = phone.attribute(QStringLiteral("name")).toStdString();
        bool ok = false;
        const int id = phone.attribute(QStringLiteral("id")).toInt(&ok, 10);
        if (name.empty() || !ok) {
            LOG(WARNING) << "phone set: skipped element at line " << phone.lineNumber()
                         << " (no name or no decimal id)";
            continue;
        }
        phone_set.emplace(name, id);
    }
    return true;
}

bool LoadPhoneMap(QIODevice* device) {
    QDomDocument document;
    if (!ReadDocument(device, &document)) return false;
    auto& phone_map = MutablePhoneMap();
    for (QDomElement item = document.documentElement().firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        // to: "zh uang t1" -> key "zhuang" (the tone token goes);
        // from: "zhu aa_h ng_h" -> the three phone names.
        const QString to = item.attribute(QStringLiteral("to"));
        const QString from = item.attribute(QStringLiteral("from"));
        const int tone_blank = to.lastIndexOf(QLatin1Char(' '));
        QString syllable = tone_blank < 0 ? to : to.left(tone_blank);
        const std::string key = syllable.remove(QLatin1Char(' ')).toStdString();
        const QStringList names = from.split(QLatin1Char(' '));
        if (!IsToneless(key) || names.size() != 3 || names.contains(QString())) {
            LOG(WARNING) << "phone map: skipped item at line " << item.lineNumber() << " (to=\""
                         << to.toStdString() << "\" from=\"" << from.toStdString() << "\")";
            continue;
        }
        phone_map.emplace(key, PhoneNames{names[0].toStdString(), names[1].toStdString(),
                                          names[2].toStdString()});
    }
    return true;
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
