/*
 * Answers the singing calls from the request's own score and lets tests script how each call
 * behaves. A served call is recorded by BeginCall, delayed or held by Wait, ended early by a
 * scripted status, then has its score parsed and checked before a reply is computed and perhaps
 * broken. Handlers may run on several gRPC threads at once, so scripts, records, releases and the
 * in-flight counts are guarded by mutex_. The control handlers change or read that state while
 * singing calls are still waiting.
 */
#include "FakeSynthesisService.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "FakeSynthesisScore.h"

namespace vynoa::fake {
namespace {

using ZR::Singing::MetadataReply;

// Ends a call's in-flight count however the handler returns.
class InFlight {
public:
    // Create it directly after BeginCall, whose increment it pairs with; a return between the two
    // would leave the count too high.
    explicit InFlight(std::function<void()> end) : end_(std::move(end)) {}
    ~InFlight() { end_(); }
    // A copy would run the end function a second time and count one call down twice.
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::function<void()> end_;
};

// Deterministic mode fixes the order of map entries, so equal requests give equal bytes within
// this program and hence the same noise seed in FetchWave. Trim hands the unused tail of the
// stream's buffer back, so the string ends where the message does.
std::string Deterministic(const google::protobuf::Message& message) {
    std::string bytes;
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
    coded.Trim();
    return bytes;
}

unsigned long long Fnv1a(const std::string& bytes) {
    unsigned long long hash = 1469598103934665603ull;
    // The unsigned char matters: a signed byte of 0x80 or above would be sign-extended and disturb
    // the high bits too. The product wraps, which is well defined for unsigned types.
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// Runs before the score is parsed, so it has to accept any shape, including no fragments at all.
// The -1 stands for "no first note" and keeps one entry per recorded call.
float FirstNote(const ZR::Singing::ScoreTemplate& score) {
    if (score.fragments_size() > 0 && score.fragments(0).syllables_size() > 0 &&
        score.fragments(0).syllables(0).notes_size() > 0) {
        return score.fragments(0).syllables(0).notes(0).startframeindex();
    }
    return -1.0f;
}

grpc::Status Invalid(const std::string& what) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, what);
}

// An OK metadata reply broken the way the script says.
void BreakMetadata(Malformed how, const FakeSynthesisScore& score, MetadataReply* reply) {
    // Each case changes only the field it names, EMPTY_MESSAGE aside. A base reply carries phones
    // and f0s and an addition reply carries pows, so a case aimed at a field the reply lacks does
    // nothing. The wave kinds end in the default.
    switch (how) {
    case PHONES_CUT: {
        // End one phone into the first sung syllable.
        int keep = 0;
        // A syllable that is not sung has one phone, so counting one per syllable reaches the
        // initial of the first sung one. Silence followed by a sung syllable gives keep = 2: the
        // silence and the initial, without the vowels. With no sung syllable, keep equals the
        // phone count and nothing is cut.
        for (const auto& syllable : score.Syllables()) {
            if (syllable.sung) {
                keep += 1;
                break;
            }
            keep += 1;
        }
        while (reply->predictedphones_size() > keep) {
            reply->mutable_predictedphones()->RemoveLast();
        }
        break;
    }
    case NON_NUMERIC_PHONE:
        if (reply->predictedphones_size() > 0) {
            // Picks the middle phone, index 3 of 7, leaving its neighbours intact.
            reply->mutable_predictedphones(reply->predictedphones_size() / 2)->set_phonename("a");
        }
        break;
    case FEW_PHONES:
        while (reply->predictedphones_size() > 4) {
            reply->mutable_predictedphones()->RemoveLast();
        }
        break;
    case SHORT_F0S:
        // Truncate must not be given more than the current size, hence the min.
        reply->mutable_f0s()->Truncate(std::min(reply->f0s_size(), 3));
        break;
    case EMPTY_F0S:
        reply->clear_f0s();
        break;
    case SHORT_POWS:
        reply->mutable_pows()->Truncate(std::min(reply->pows_size(), 3));
        break;
    case EMPTY_POWS:
        reply->clear_pows();
        break;
    case EMPTY_MESSAGE:
        reply->Clear();
        break;
    default:
        break;
    }
}

}  // namespace

ScriptRequest FakeSynthesisService::BeginCall(const char* method, grpc::ServerContext* context,
                                              const google::protobuf::Message& request, float first_note,
                                              int* call_number) {
    // One lock covers counting, recording and script lookup, so concurrent calls get distinct
    // numbers and records in matching order. Recording happens before any delay or hold, which
    // lets Stats show a call that is still waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    ++in_flight_;
    max_in_flight_ = std::max(max_in_flight_, in_flight_);
    Record& record = records_[method];
    ++record.calls;
    record.last_request = request.SerializeAsString();
    record.last_metadata.clear();
    for (const auto& [key, value] : context->client_metadata()) {
        // gRPC hands out views that are not null-terminated and belong to the context, so they are
        // copied by length.
        record.last_metadata.emplace_back(std::string(key.data(), key.size()),
                                          std::string(value.data(), value.size()));
    }
    record.first_note_frames.push_back(first_note);
    *call_number = record.calls;
    // A script for the exact number beats the one for 0. With scripts for 0 and 2, call 2 uses its
    // own and calls 1 and 3 use the general one.
    auto found = scripts_.find({method, record.calls});
    if (found == scripts_.end()) {
        found = scripts_.find({method, 0});
    }
    // The script is returned by value, so a later Script or Reset does not alter a call already
    // under way. The default one has no delay, no hold and status 0.
    return found == scripts_.end() ? ScriptRequest() : found->second;
}

void FakeSynthesisService::EndCall() {
    std::lock_guard<std::mutex> lock(mutex_);
    --in_flight_;
}

bool FakeSynthesisService::Wait(const ScriptRequest& script, int call_number, grpc::ServerContext* context) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(script.delay_ms());
    // The delay is slept without the lock, so other calls and the control service keep running.
    // Short sleeps let a cancellation be noticed within about 5 ms.
    while (std::chrono::steady_clock::now() < until) {
        if (context->IsCancelled()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Releases are remembered in a set, so one that arrives before the call, or during its delay,
    // still counts. The call's real number is looked up, even when its script was set for number
    // 0.
    while (script.held() && released_.count({script.method(), call_number}) == 0) {
        if (context->IsCancelled()) {
            return false;
        }
        // Gives up the mutex while waiting, which Release needs to get in. The timeout is there
        // because a cancellation does not notify the condition variable.
        release_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

grpc::Status FakeSynthesisService::ServeMetadata(const char* method, grpc::ServerContext* context,
                                                 const google::protobuf::Message& request,
                                                 const ZR::Singing::ScoreTemplate& score_template, MetadataReply* reply,
                                                 const MetadataBody& body) {
    int call_number = 0;
    const ScriptRequest script = BeginCall(method, context, request, FirstNote(score_template), &call_number);
    InFlight end([this] { EndCall(); });
    if (!Wait(script, call_number, context)) {
        return grpc::Status::CANCELLED;
    }
    // Comes before parsing, so a scripted failure is returned even for a score that would be
    // refused.
    if (script.status_code() != 0) {
        return grpc::Status(static_cast<grpc::StatusCode>(script.status_code()), script.message());
    }
    std::string error;
    const FakeSynthesisScore score = FakeSynthesisScore::Parse(score_template, &error);
    if (!error.empty()) {
        return Invalid(error);
    }
    const grpc::Status status = body(score);
    // Only a good reply is broken; a request refused by the body keeps its error status.
    if (status.ok()) {
        BreakMetadata(script.malformed(), score, reply);
    }
    return status;
}

grpc::Status FakeSynthesisService::FetchBaseMetadataInput(grpc::ServerContext* context,
                                                          const ZR::Singing::SingingBaseMetadataRequest* request,
                                                          MetadataReply* reply) {
    return ServeMetadata("FetchBaseMetadataInput", context, *request, request->scoretemplate(), reply,
                         [reply](const FakeSynthesisScore& score) {
                             score.FillPhones(reply);
                             const std::vector<float> f0 = score.F0s();
                             reply->mutable_f0s()->Add(f0.begin(), f0.end());
                             return grpc::Status::OK;
                         });
}

grpc::Status FakeSynthesisService::FetchAdditionMetadata(grpc::ServerContext* context,
                                                         const ZR::Singing::SingingAdditionMetadataRequest* request,
                                                         MetadataReply* reply) {
    const auto& param = request->param();
    // Capturing param by reference is sound because ServeMetadata runs the body before it returns,
    // while the request is still alive.
    return ServeMetadata("FetchAdditionMetadata", context, *request, request->scoretemplate(), reply,
                         [reply, &param](const FakeSynthesisScore& score) {
                             // Both checks are evaluated when the list is built; the loop then
                             // reports the first that failed, so an f0 error hides a phone error.
                             for (const std::string& check : {score.CheckList("f0", param.f0_size(), param.framecount()),
                                                              score.CheckPhones(param.phones())}) {
                                 if (!check.empty()) {
                                     return Invalid(check);
                                 }
                             }
                             const std::vector<float> pows = score.Pows();
                             reply->mutable_pows()->Add(pows.begin(), pows.end());
                             return grpc::Status::OK;
                         });
}

// Keeps the same order as ServeMetadata, which cannot be used here because it works on a
// MetadataReply.
grpc::Status FakeSynthesisService::FetchWave(grpc::ServerContext* context, const ZR::Singing::SingingRequest* request,
                                             ZR::Singing::WaveReply* reply) {
    int call_number = 0;
    const ScriptRequest script =
        BeginCall("FetchWave", context, *request, FirstNote(request->scoretemplate()), &call_number);
    InFlight end([this] { EndCall(); });
    if (!Wait(script, call_number, context)) {
        return grpc::Status::CANCELLED;
    }
    if (script.status_code() != 0) {
        return grpc::Status(static_cast<grpc::StatusCode>(script.status_code()), script.message());
    }
    std::string error;
    const FakeSynthesisScore score = FakeSynthesisScore::Parse(request->scoretemplate(), &error);
    if (!error.empty()) {
        return Invalid(error);
    }
    const auto& param = request->singingparam();
    const int n = param.framecount();
    for (const std::string& check :
         {score.CheckList("logF0", param.logf0_size(), n), score.CheckList("oriF0", param.orif0_size(), n),
          score.CheckList("powerCoef", param.powercoef_size(), n), score.CheckPhones(param.phones())}) {
        if (!check.empty()) {
            return Invalid(check);
        }
    }
    // Optional lists: absent, or one value per frame.
    for (const auto& [name, size] : {std::pair<const char*, int>{"volumeInDb", param.volumeindb_size()},
                                     {"aperiodicInDb", param.aperiodicindb_size()},
                                     {"specTransCoef", param.spectranscoef_size()}}) {
        // A repeated field has no presence of its own, so size 0 means absent. With n = 103, sizes
        // 0 and 103 pass and 1 is refused, with CheckList supplying the message.
        if (size != 0 && size != n) {
            return Invalid(score.CheckList(name, size, n));
        }
    }
    // Reached only after every check, so a bad request is refused even when a broken wave is
    // scripted. Kinds meant for metadata fall to the default and give a normal wave.
    switch (script.malformed()) {
    case EMPTY_WAVE:
    case EMPTY_MESSAGE:
        return grpc::Status::OK;
    case UNDECODABLE_WAVE:
        // Filled with one repeated byte, so it is not empty yet has no WAV header.
        reply->set_wavedata(std::string(4096, '\x5a'));
        return grpc::Status::OK;
    default:
        break;
    }
    // The pitch comes from oriF0; logF0 is checked above but does not shape the sound.
    const std::vector<float> f0(param.orif0().begin(), param.orif0().end());
    const std::vector<float> power(param.powercoef().begin(), param.powercoef().end());
    // Seeding from the whole request makes a repeated request give the same noise, while a change
    // in any field normally changes it.
    reply->set_wavedata(RenderFakeWave(score.FragmentFrames(), f0, power, score.SungOnsets(),
                                       Fnv1a(Deterministic(*request))));
    return grpc::Status::OK;
}

grpc::Status FakeSynthesisService::FetchWorldAcoustic(grpc::ServerContext*, const ZR::Singing::SingingRequest*,
                                                      ZR::Singing::WorldAcousticReply*) {
    // Returns without BeginCall, so these calls do not appear in Stats and scripts do not affect
    // them.
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "FetchWorldAcoustic is not served");
}

grpc::Status FakeSynthesisService::Script(grpc::ServerContext*, const ScriptRequest* request, ControlEmpty*) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole earlier script for the pair rather than merging fields. A number that has
    // already been used has no effect until Reset restarts the count.
    scripts_[{request->method(), request->call_number()}] = *request;
    return grpc::Status::OK;
}

grpc::Status FakeSynthesisService::Release(grpc::ServerContext*, const ReleaseRequest* request, ControlEmpty*) {
    std::lock_guard<std::mutex> lock(mutex_);
    released_.insert({request->method(), request->call_number()});
    // Wakes all waiters because they may wait for different pairs; each checks its own and the
    // rest go back to waiting.
    release_.notify_all();
    return grpc::Status::OK;
}

// Dropping the records restarts call numbers at 1, and clearing the releases keeps an old one from
// freeing a new held call. Calls already held keep their copy of the script and still wait for a
// Release.
grpc::Status FakeSynthesisService::Reset(grpc::ServerContext*, const ControlEmpty*, ControlEmpty*) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
    released_.clear();
    records_.clear();
    // in_flight_ itself must stay, since running calls will still count themselves down and would
    // take it below zero. With two calls running, the new maximum starts at 2.
    max_in_flight_ = in_flight_;
    return grpc::Status::OK;
}

grpc::Status FakeSynthesisService::Stats(grpc::ServerContext*, const ControlEmpty*, StatsReply* reply) {
    // Holding the lock throughout makes the reply one consistent snapshot. The in-flight figures
    // cover singing calls only, as control calls do not pass through BeginCall.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [method, record] : records_) {
        MethodRecord* out = reply->add_methods();
        out->set_method(method);
        out->set_calls(record.calls);
        out->set_last_request(record.last_request);
        for (const auto& [key, value] : record.last_metadata) {
            MetadataEntry* entry = out->add_last_metadata();
            entry->set_key(key);
            entry->set_value(value);
        }
        out->mutable_first_note_frames()->Add(record.first_note_frames.begin(), record.first_note_frames.end());
    }
    reply->set_max_in_flight(max_in_flight_);
    reply->set_in_flight(in_flight_);
    return grpc::Status::OK;
}

}  // namespace vynoa::fake
