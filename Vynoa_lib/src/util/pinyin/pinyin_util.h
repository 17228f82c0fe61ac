#pragma once

#include <functional>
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
// new dictionary and makes it the process-wide one, on the calling thread.
// Always true; a missing or corrupt resource is logged and leaves the
// dictionary empty or partly filled. A load already running on the worker
// thread (StartLoadingPinyinDictionary) ends first.
bool LoadPinyinDictionary();

// The same load on a worker thread of its own, so start-up goes on while it
// reads: returns at once. Until the worker has published the whole
// dictionary, PinyinDictionary() (and so every conversion below) waits for
// it, on whatever thread it is called. Nothing happens while a worker still
// runs. Call it once, early in start-up. `before_publish`, when given, runs
// on the worker after the read and before the dictionary is published (a
// test holds the worker there).
void StartLoadingPinyinDictionary(std::function<void()> before_publish = nullptr);

// The process-wide dictionary: null before any load was started; while the
// worker loads, waits until it has finished and returns its dictionary, never
// a partly loaded one. Safe to call from any thread.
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
