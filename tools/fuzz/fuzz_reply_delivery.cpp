// Feeds arbitrary synthesis replies to the delivery of one fragment: the
// bytes are cut into a base reply, an addition reply (both serialized
// MetadataReply messages, possibly malformed) and the wave bytes, put in the
// reply cache and read into a fragment of a small work, which writes the
// predicted pitch, consonant lengths and power into the work and hands the
// wave to a stand-in engine. Nothing may crash or read out of bounds, a
// wave reaches the engine only with samples in it, and a wave that does not
// decode is dropped so that the fragment is requested again.
//
// Layout: [2-byte length of the base reply][base][2-byte length of the
// addition reply][addition][wave bytes...]. An empty corpus works; the
// fuzzer finds the layout.
//   build-fuzz/tools/fuzz/fuzz_reply_delivery -max_total_time=180 corpus/replies

#include "ai/data/FragmentFeature.h"
#include "ai/engine/score_util.h"
#include "ai/engine/split_util.h"
#include "audio/ai/Fragment.h"
#include "fastspeech_singing.pb.h"
#include "models/rendering/FragmentHash.h"
#include "models/rendering/ReplyCache.h"
#include "models/rendering/WorkRenderingProvider.h"
#include "models/rendering/plugins/wr_cached_plugin.h"
#include "util/pinyin/phone_map.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtGlobal>

#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Song {
    std::shared_ptr<vynoa::Work> work = std::make_shared<vynoa::Work>();
    vynoa::FragmentPtr fragment;

    Song() {
        work->AddTempo(0, 120.0f);
        auto track = std::make_shared<vynoa::SingTrack>(QString(), QStringLiteral("singer"));
        work->AddTrack(track);
        auto pattern = std::make_shared<vynoa::SingPattern>(480, 4800);
        for (int n = 0; n < 4; ++n) {
            auto note = std::make_shared<vynoa::Note>(n * 480, 480, 60 + n);
            note->SetLyric(QStringLiteral("啦"));
            note->SetPronouncing(QStringLiteral("la"));
            note->SetStatus(vynoa::Note::kOk);
            pattern->AddNote(note);
        }
        track->AddPattern(pattern);
        work->SetDuration(6000);
        work->ResetParams();
        const auto score = vynoa::QuantifySingPattern(work, pattern);
        fragment = vynoa::SplitToFragmentFeatures(score, vynoa::SplitQuantifiedScore(score)).value(0);
        if (!fragment) {
            std::abort();
        }
        vynoa::StampFragmentHashes(*fragment, 44100);
        fragment->SetHeadFade(fragment->GetStartTime(), fragment->GetStartTime() + 0.05);
        fragment->SetTailFade(fragment->GetStartTime() + 0.5, fragment->GetStartTime() + 0.55);
    }
};

std::string Take(const uint8_t*& data, size_t& size) {
    if (size < 2) {
        size = 0;
        return {};
    }
    const size_t length = std::min<size_t>((size_t(data[0]) << 8) | data[1], size - 2);
    std::string part(reinterpret_cast<const char*>(data + 2), length);
    data += 2 + length;
    size -= 2 + length;
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Song* song = [] {
        qInstallMessageHandler(DropMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("vynoa.rendering.debug=false"));
        FLAGS_minloglevel = google::GLOG_FATAL;
        QFile map_file(QStringLiteral(":/dict/sr_phone2tts.xml"));
        QFile set_file(QStringLiteral(":/dict/phone_set.xml"));
        if (!vynoa::LoadPhoneMap(&map_file) || !vynoa::LoadPhoneSet(&set_file) || !vynoa::LoadPinyinDictionary()) {
            std::abort();
        }
        return new Song();
    }();

    auto base = std::make_shared<ZR::Singing::MetadataReply>();
    auto addition = std::make_shared<ZR::Singing::MetadataReply>();
    auto wave = std::make_shared<ZR::Singing::WaveReply>();
    base->ParseFromString(Take(data, size));
    addition->ParseFromString(Take(data, size));
    wave->set_wavedata(std::string(reinterpret_cast<const char*>(data), size));

    bool added_empty = false;
    vynoa::RenderingServices services;
    services.current_work = [] { return song->work; };
    services.sample_rate = [] { return 44100; };
    services.add_fragment = [&](int, qint64, std::shared_ptr<audio::Fragment> fragment) {
        added_empty = added_empty || !fragment || fragment->sampleCount <= 0 || fragment->samples == nullptr;
        return qint64(1);
    };
    const vynoa::WRPluginRegistry plugins = vynoa::WorkRenderingProvider::CreatePlugins(services);

    vynoa::ReplyCache cache;
    const quint64 id = song->fragment->GetScoreHash();
    cache.Put(vynoa::ReplyCache::Key(id, vynoa::ReplyCache::kBaseReply), base);
    cache.Put(vynoa::ReplyCache::Key(id, vynoa::ReplyCache::kAdditionReply), addition);
    cache.Put(vynoa::ReplyCache::Key(id, vynoa::ReplyCache::kWaveReply), wave);

    auto fragment = std::make_shared<vynoa::FragmentFeature>(*song->fragment);
    int error = 0;
    vynoa::FindPluginAs<vynoa::WRCachedPlugin>(plugins)->ReadCacheToFragment(cache, fragment, id, error,
                                                                               song->work.get());
    // A delivered wave has samples; a failed delivery leaves the fragment
    // unfinished; a wave that neither decodes nor fails is dropped, so the
    // fragment is asked for again.
    const bool failed = error != 0;
    const bool done = fragment->IsWaveDone();
    const bool dropped = !failed && !done && fragment->wave_reply_ == nullptr;
    if (added_empty || (failed && done) || (!failed && !done && !dropped && fragment->base_reply_ &&
                                            fragment->addition_reply_)) {
        std::abort();
    }
    return 0;
}
