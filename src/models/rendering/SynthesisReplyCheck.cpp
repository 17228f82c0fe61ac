/*
 * Compares a reply with the fragment it was requested for and returns a text on the first fault
 * found, or an empty string. Counts are lower bounds, so surplus entries are accepted. In the base
 * check the count test must come before the loop, which indexes the phones without a bounds check
 * of its own.
 */
#include "models/rendering/SynthesisReplyCheck.h"

#include <cmath>

#include "ai/data/FragmentFeature.h"
#include "ai/engine/synth_util.h"

#include "fastspeech_singing.pb.h"

namespace vynoa {

QString CheckBaseReply(const ZR::Singing::MetadataReply& reply, const FragmentFeature& fragment) {
    // One silence and two sung syllables need 1 + 3 + 3 = 7 phones.
    int expected = 0;
    for (const auto& syllable : fragment.syllables) {
        expected += syllable->IsSilence() ? 1 : 3;
    }
    if (reply.predictedphones_size() < expected) {
        return QStringLiteral("base reply has %1 predicted phones, the fragment's syllables need %2")
            .arg(reply.predictedphones_size())
            .arg(expected);
    }
    // Phones past `expected` are not examined, so a bad name or time among them does not refuse
    // the reply.
    for (int i = 0; i < expected; ++i) {
        const auto& phone = reply.predictedphones(i);
        if (!ParsePhoneId(phone.phonename())) {
            // The name comes from the service and can have any length, so the message quotes at
            // most 32 characters.
            return QStringLiteral("base reply phone %1 is named \"%2\", not a phone id")
                .arg(i)
                .arg(QString::fromStdString(phone.phonename()).left(32));
        }
        if (!std::isfinite(phone.starttimeinsec())) {
            return QStringLiteral("base reply phone %1 has no finite start time").arg(i);
        }
    }
    if (reply.f0s_size() < fragment.GetFrameCount()) {
        return QStringLiteral("base reply has %1 pitch values for %2 frames")
            .arg(reply.f0s_size())
            .arg(fragment.GetFrameCount());
    }
    return QString();
}

QString CheckAdditionReply(const ZR::Singing::MetadataReply& reply, const FragmentFeature& fragment) {
    if (reply.pows_size() < fragment.GetFrameCount()) {
        return QStringLiteral("addition reply has %1 power values for %2 frames")
            .arg(reply.pows_size())
            .arg(fragment.GetFrameCount());
    }
    return QString();
}

QString CheckWaveReply(const ZR::Singing::WaveReply& reply, const FragmentFeature& fragment) {
    // The parameter stays so that the signature fits the `check` pointer of SynthesisStepSpec,
    // like the other two checks.
    Q_UNUSED(fragment);
    if (reply.wavedata().empty()) {
        return QStringLiteral("wave reply has no audio");
    }
    return QString();
}

}  // namespace vynoa
