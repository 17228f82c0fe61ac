#pragma once
// The fake synthesis service and its control service, sharing one record of
// scripts and calls. Both are served on one port by fake_synthesis_server.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake_synthesis_control.grpc.pb.h"
#include "fastspeech_singing.grpc.pb.h"

namespace vynoa::fake {

class FakeSynthesisScore;

class FakeSynthesisService final : public ZR::Singing::FastspeechSinging::Service,
                                   public vynoa::fake::FakeSynthesisControl::Service {
public:
    // FastspeechSinging
    grpc::Status FetchBaseMetadataInput(grpc::ServerContext* context,
                                        const ZR::Singing::SingingBaseMetadataRequest* request,
                                        ZR::Singing::MetadataReply* reply) override;
    grpc::Status FetchAdditionMetadata(grpc::ServerContext* context,
                                       const ZR::Singing::SingingAdditionMetadataRequest* request,
                                       ZR::Singing::MetadataReply* reply) override;
    grpc::Status FetchWave(grpc::ServerContext* context, const ZR::Singing::SingingRequest* request,
                           ZR::Singing::WaveReply* reply) override;
    grpc::Status FetchWorldAcoustic(grpc::ServerContext* context, const ZR::Singing::SingingRequest* request,
                                    ZR::Singing::WorldAcousticReply* reply) override;

    // FakeSynthesisControl
    grpc::Status Script(grpc::ServerContext* context, const ScriptRequest* request, ControlEmpty* reply) override;
    grpc::Status Release(grpc::ServerContext* context, const ReleaseRequest* request, ControlEmpty* reply) override;
    grpc::Status Reset(grpc::ServerContext* context, const ControlEmpty* request, ControlEmpty* reply) override;
    grpc::Status Stats(grpc::ServerContext* context, const ControlEmpty* request, StatsReply* reply) override;

private:
    struct Record {
        int calls = 0;
        std::string last_request;
        std::vector<std::pair<std::string, std::string>> last_metadata;
        std::vector<float> first_note_frames;
    };

    // Counts the call, records it and returns its script (a default one when
    // none was set) and its number.
    ScriptRequest BeginCall(const char* method, grpc::ServerContext* context,
                            const google::protobuf::Message& request, float first_note, int* call_number);
    void EndCall();
    // The common road of both metadata calls: record, delay, scripted
    // status, parse the score; then the call's own body fills the reply,
    // which the script may break afterwards.
    using MetadataBody = std::function<grpc::Status(const FakeSynthesisScore&)>;
    grpc::Status ServeMetadata(const char* method, grpc::ServerContext* context,
                               const google::protobuf::Message& request, const ZR::Singing::ScoreTemplate& score_template,
                               ZR::Singing::MetadataReply* reply, const MetadataBody& body);
    // Waits the script's delay, then, for a held call, its release; false
    // when the caller cancelled meanwhile.
    bool Wait(const ScriptRequest& script, int call_number, grpc::ServerContext* context);

    std::mutex mutex_;
    std::map<std::pair<std::string, int>, ScriptRequest> scripts_;
    std::map<std::string, Record> records_;
    std::set<std::pair<std::string, int>> released_;
    std::condition_variable release_;
    int in_flight_ = 0;
    int max_in_flight_ = 0;
};

}  // namespace vynoa::fake
