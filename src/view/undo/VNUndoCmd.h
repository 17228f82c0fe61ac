#pragma once
// Base of every edit command of the editor. Its two flags, fixed at
// construction, tell the undo presenter what to stop whenever this command
// becomes the one just below the stack's position: a rendering pass in
// progress (need_reset_ai) and playback (need_reset_play). Commands are never
// merged, so no command overrides id or mergeWith.

#include <QUndoCommand>

namespace vynoa {

class VNUndoCmd : public QUndoCommand {
public:
    VNUndoCmd(QUndoCommand* parent, bool need_reset_ai, bool need_reset_play)
        : QUndoCommand(parent), need_reset_ai(need_reset_ai), need_reset_play(need_reset_play) {}
    ~VNUndoCmd() override = default;

    bool NeedResetAi() const { return need_reset_ai; }
    bool NeedResetPlay() const { return need_reset_play; }

private:
    const bool need_reset_ai;
    const bool need_reset_play;
};

}  // namespace vynoa
