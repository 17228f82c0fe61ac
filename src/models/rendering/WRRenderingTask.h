#pragma once
// The remote work for one fragment, on a thread of the scheduler's pool:
// the base-metadata, addition-metadata and (singing only) wave calls, each
// skipped when the fragment already holds its reply; then delivery under the
// rendering mutex and the progress replies to the UI. A failed step ends the
// task with an interrupt request carrying its error code; a set interrupt or
// release flag ends it silently at the next step.
//
// WRSingingTask (type 0) and WRParameterTask (type 1) are this class with
// their task type.

#include <QRunnable>

#include "models/rendering/RenderingState.h"
#include "models/rendering/SynthesisCall.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class ModelProvider;

class WRRenderingTask : public QRunnable {
public:
    ~WRRenderingTask() override = default;

    void run() override;

    bool IsTaskStopped() const;
    // True for no error; otherwise posts the interrupt request (type 4) with
    // the fragment, the codes and the text, and returns false.
    bool ReportError(const SynthesisError& error) const;

protected:
    WRRenderingTask(int task_type, RenderingState& state, const WRPluginRegistry& plugins, ModelProvider* hub,
                    FragmentPtr fragment);

private:
    bool IsSinging() const { return task_type_ == kSingingTask; }

    const int task_type_;
    RenderingState& state_;
    const WRPluginRegistry& plugins_;
    ModelProvider* hub_;
    const FragmentPtr fragment_;
};

}  // namespace vynoa
