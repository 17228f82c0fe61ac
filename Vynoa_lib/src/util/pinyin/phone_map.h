#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QIODevice;

namespace vynoa {

// Three phone names of one sung syllable: initial, first vowel part, second
// vowel part.
using PhoneNames = std::array<std::string, 3>;
// The ids of those phones, in the same order. 0 is no phone (a name or a
// syllable the tables do not hold); 3 is the silence "-sil-", 4 the short
// pause "-sp-".
using PhoneIds = std::array<int32_t, 3>;

constexpr int32_t kSilencePhoneId = 3;
constexpr int32_t kShortPausePhoneId = 4;

// The process-wide phone set (phone name -> id) and phone map (toneless
// syllable such as "zhuang" -> phone names). Empty until the loaders run during
// start-up, read-only afterwards: any thread may read them without a lock.
// While the worker of StartLoadingPhoneTables reads, both wait until it has
// published the two whole tables, on whatever thread they are called.
const std::map<std::string, int32_t>& PhoneSet();
const std::map<std::string, PhoneNames>& PhoneMap();

// Fill PhoneSet from the phone-set document (":/dict/phone_set.xml") and
// PhoneMap from the phone-map document (":/dict/sr_phone2tts.xml"). Open the
// device themselves when it is not open yet. true when the document was read;
// entries already present are kept (the first occurrence wins). A load running
// on the worker ends first. Start-up only: not safe while other threads read
// the maps.
bool LoadPhoneSet(QIODevice* device);
bool LoadPhoneMap(QIODevice* device);

// Both embedded tables read on a worker thread of their own, so start-up goes
// on while they parse: returns at once. Until the worker has published both
// whole tables, PhoneSet() and PhoneMap() (and so every conversion to phones)
// wait for it. Nothing happens while a worker still runs. Call it once, early
// in start-up, before anything reads the tables. `before_publish`, when given,
// runs on the worker after the read and before the tables are published (a
// test holds the worker there).
void StartLoadingPhoneTables(std::function<void()> before_publish = nullptr);

// The phone names of a toneless syllable; three empty names when it is no key
// (a toned "la1", an upper-case "LA" and "r" are none).
PhoneNames PinyinToPhoneNames(const std::string& syllable);
// Each name's id; 0 for a name that is not in the phone set (the empty name too).
PhoneIds PhoneNamesToIds(const PhoneNames& names);

}  // namespace vynoa
