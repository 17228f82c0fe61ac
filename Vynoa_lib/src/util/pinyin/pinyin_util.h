#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "util/pinyin/phone_map.h"

namespace vynoa {

namespace Pdy {
class PdyChDictionary;
}

// Loads the embedded pronunciation dictionary (":dict/ZhCNDictFile") into a
// new dictionary and makes it the process-wide one. Always true; a missing or
// corrupt resource is logged and leaves the dictionary empty or partly filled.
// Called once during start-up, after LoadPhoneMap and LoadPhoneSet.
bool LoadPinyinDictionary();

// The process-wide dictionary; null before LoadPinyinDictionary. Safe to call
// from any thread.
std::shared_ptr<const Pdy::PdyChDictionary> PinyinDictionary();

// Toneless pinyin of every character of the lyric, one element per code point
// ("" for a character without a reading), word readings taking precedence:
// 行业 gives "hang", "ye". Any thread; needs the loaded dictionary.
std::vector<std::string> LyricToPinyinList(const QString& lyric);

// Toneless pinyin of the lyric's first character, read in the context of the
// characters after it; "" for an empty lyric or a character without a reading.
std::string LyricToPinyin(const QString& lyric);

// Phone ids of the lyric's first character (0, 0, 0 when it has none).
PhoneIds LyricToPhoneIds(const QString& lyric);

// Phone ids of a toneless pinyin syllable typed by the user ("la"); a toned or
// upper-case syllable is no key and gives 0, 0, 0.
PhoneIds PinyinToPhoneIds(const QString& pinyin);

}  // namespace vynoa
