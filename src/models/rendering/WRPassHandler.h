#pragma once
// The pass shared by the singing and the parameter handler: brings the
// rendering state up to date with the open work. Each dirty singing pattern is
// quantified and split again (without the rendering mutex); then, under it,
// the groups of deleted patterns are dropped, unchanged fragments keep their
// results, fragments are filled from the reply cache, every unfinished one is
// put on the waiting list of the pass's task type and the lists are ordered
// by the play position; finally the scheduler is woken. Progress goes to the
// UI thread as replies on the hub.

#include "models/rendering/RenderingHandlerInterface.h"
#include "models/rendering/RenderingServices.h"

namespace vynoa {

class ModelProvider;

class WRPassHandler : public RenderingHandlerInterface {
public:
    void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) override;

protected:
    // What tells the two passes apart.
    struct Kind {
        int task_type;       // 0 singing, 1 parameter
        char step;           // log step of the pass: '5' singing, '4' parameter
        const char* method;  // qualified name of the log lines
        const char* start_text;
        const char* dirty_word;
        const char* clean_word;
        const char* all_done_text;
    };

    // `hub` carries the replies (not owned; it outlives the handler).
    WRPassHandler(ModelProvider* hub, RenderingServices services, const Kind& kind);

private:
    struct Plugins;
    struct Pass;

    bool IsSinging() const { return kind_.task_type == 0; }
    // "5.<sub> " (or "4.<sub> "): the step number that starts a log line.
    QString Step(int sub) const;
    void Reply(int type, const QString& text = QString()) const;

    // Steps of one pass, in order; Bookkeep returns false when a cached wave
    // was refused (the pass then ends, the rendering mutex released).
    void SplitDirtyPatterns(Pass& pass, const Plugins& plugins, RenderingState& state) const;
    bool Bookkeep(Pass& pass, const Plugins& plugins, RenderingState& state) const;
    void EndRefused(const Pass& pass, int error_code) const;
    void Finish(const Pass& pass, RenderingState& state) const;

    ModelProvider* hub_;
    RenderingServices services_;
    Kind kind_;
};

}  // namespace vynoa
