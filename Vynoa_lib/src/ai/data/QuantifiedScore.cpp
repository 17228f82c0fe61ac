/*
 * Derives a score's length, end and curve start from its syllables and start time, and formats the
 * syllables as text for the log. The sums are made anew on each call, so they follow the current
 * syllables_ and start_time_.
 */
#include "ai/data/QuantifiedScore.h"

#include "works/bean/note/CurveContainer.h"

#include <glog/logging.h>

#include <cstdio>

namespace vynoa {

double QuantifiedScore::GetDuration() const {
    double sum = 0.0;
    for (const auto& syllable : syllables_) {
        sum += syllable->GetDuration();
    }
    return sum;
}

double QuantifiedScore::GetEndTime() const {
    return start_time_ + GetDuration() + kTail;
}

double QuantifiedScore::GetCurveStartTime() const {
    // May be negative: a first sung note at 0.5 s gives -0.3 s.
    return start_time_ - kCurveLead;
}

const QList<float>& QuantifiedScore::GetCurve(int type) const {
    static const QList<float> kEmpty;
    return curves_ ? static_cast<const CurveContainer&>(*curves_).GetCurve(type) : kEmpty;
}

void QuantifiedScore::SetCurves(std::shared_ptr<CurveContainer> curves) {
    curves_ = std::move(curves);
}

std::string QuantifiedScore::DumpText() const {
    std::string text;
    double x = start_time_;
    char number[64];
    for (const auto& syllable : syllables_) {
        std::snprintf(number, sizeof(number), "%f", x);
        text += '[';
        text += number;
        text += ", ";
        // The end of one entry is the start of the next: start 0.5 with durations 0.25 and 0.5
        // prints 0.500000 to 0.750000, then 0.750000 to 1.250000.
        x += syllable->GetDuration();
        std::snprintf(number, sizeof(number), "%f", x);
        text += number;
        text += ", ";
        if (!syllable->notes_.isEmpty()) {
            text += syllable->notes_.first()->lyric_.toStdString();
        }
        text += "], ";
    }
    // Drops the separator after the last entry; without syllables the text is empty and stays so.
    if (text.size() > 2) {
        text.resize(text.size() - 2);
    }
    return text;
}

void QuantifiedScore::Dump() const {
    // One formatted entry per syllable on every quantify: only when asked for.
    if (syllables_.isEmpty() || !VLOG_IS_ON(1)) {
        return;
    }
    LOG(INFO) << "vynoa::QuantifiedScore::Dump" << ", Quantified score " << DumpText();
}

}  // namespace vynoa
