#pragma once
// A node at the end of the graph that keeps a clock: `advance` is called once
// per processed block while it plays.

#include "audio/ProcessorBase.h"

namespace audio {

class ConsumerNode : public ProcessorBase {
public:
    using ProcessorBase::ProcessorBase;
    virtual void advance(int numSamples) = 0;
};

}  // namespace audio
