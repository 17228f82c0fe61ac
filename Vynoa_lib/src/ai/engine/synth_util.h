#pragma once
// The three synthesis requests of a fragment feature, with the user's
// consonant, pitch and power edits merged into the service's earlier replies.

#include "ai/data/FragmentFeature.h"

#include "fastspeech_singing.pb.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vynoa {

// Results of the builders and the merges. Callers turn any nonzero result
// into their build-failure code and do not call the service.
enum SynthBuildResult : int {
    kSynthOk = 0,
    kSynthNoBaseReply = 1,
    kSynthNoAdditionReply = 2,
    // The base reply names a phone that is no decimal number or does not fit an int.
    kSynthMalformedReply = 3,
    // Null feature, no syllables, a first syllable without notes, or a frame
    // count below 1.
    kSynthBadFeature = 4,
};

// All functions run on the task-pool threads, several at a time, each on the
// feature of its own task. They take no lock: the feature's syllables, model
// ids and curves never change after the split, and each reply is held by a
// counted reference while it is read. Replies are untrusted: no index into a
// reply is read unchecked.

// Score of every request: one Syllable per syllable feature, note starts
// moved so the first is not negative.
int FillFragment(std::shared_ptr<FragmentFeature> feature, ZR::Singing::Fragment* fragment);

int BuildBaseMetadataRequest(ZR::Singing::SingingBaseMetadataRequest* request,
                             const std::shared_ptr<FragmentFeature>& feature);
// Needs the base reply.
int BuildAdditionMetadataRequest(ZR::Singing::SingingAdditionMetadataRequest* request,
                                 const std::shared_ptr<FragmentFeature>& feature);
// Needs the base and the addition reply.
int BuildSingingRequest(ZR::Singing::SingingRequest* request, const std::shared_ptr<FragmentFeature>& feature);

// Phones of the base reply, one per phone of the syllables in order, with the
// users' consonant lengths applied, appended to every target given. Stops
// before a syllable whose phones the reply does not fully hold.
int ConsonantMerge(const std::shared_ptr<FragmentFeature>& feature, ZR::Singing::ParameterForMetadata* metadata,
                   ZR::Singing::SingingParameter* singing);
// Predicted pitch per frame (F + 3 values) with the user's pitch curve
// applied: into `f0` of the metadata parameter when given, else into `logF0`
// and `oriF0` of the singing parameter.
int MergePitch(const std::shared_ptr<FragmentFeature>& feature, ZR::Singing::ParameterForMetadata* metadata,
               ZR::Singing::SingingParameter* singing);
// Predicted power per frame (F + 3 values) with the user's power curve
// applied, into `powerCoef`.
int MergePower(const std::shared_ptr<FragmentFeature>& feature, ZR::Singing::SingingParameter* singing);

// The phone id a predicted phone names: leading blanks, an optional sign and
// decimal digits up to the first other character. Empty when there are no
// digits or the number does not fit an int.
std::optional<int> ParsePhoneId(const std::string& name);
// Start of predicted phone `index` in seconds from the fragment's first
// frame; empty when the reply is null or has no such phone.
std::optional<double> PredictedPhoneStart(const ZR::Singing::MetadataReply* reply, int index);
// Starts of all predicted phones of a reply, seconds (empty for null).
std::vector<double> PredictedPhoneStarts(const ZR::Singing::MetadataReply* reply);

}  // namespace vynoa
