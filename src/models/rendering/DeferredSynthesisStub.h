#pragma once
// A synthesis stub that is made on its first use. A channel to a remote
// target needs the system's root certificates, and loading them at thread
// start competed with the program's start-up for the processor; the first
// call pays for them instead. Verification is the same either way: the stub
// comes from MakeSynthesisStub.

#include <QString>

#include <memory>
#include <mutex>

#include "models/rendering/SynthesisStub.h"

namespace vynoa {

class DeferredSynthesisStub {
public:
    using Stub = SynthesisStub;

    // A stub of the target, made by the first Get().
    explicit DeferredSynthesisStub(QString target);
    // A stub made already (null stays null).
    explicit DeferredSynthesisStub(std::shared_ptr<Stub> stub);

    DeferredSynthesisStub(const DeferredSynthesisStub&) = delete;
    DeferredSynthesisStub& operator=(const DeferredSynthesisStub&) = delete;

    // The stub, made once whichever thread asks first; every caller gets the
    // same one.
    std::shared_ptr<Stub> Get();

private:
    std::once_flag made_;
    const QString target_;
    const bool deferred_;
    std::shared_ptr<Stub> stub_;
};

}  // namespace vynoa
