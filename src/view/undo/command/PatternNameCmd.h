#pragma once
// Renames a pattern. The item paints the name from the model, so a repaint
// of the track scene is all the view needs; the engine does not know names.
// The creator writes both names and names the command.

#include <QString>

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Pattern;
class TrackState;

class PatternNameCmd : public VNUndoCmd {
public:
    PatternNameCmd(TrackState* state, std::shared_ptr<Pattern> pattern, QUndoCommand* parent = nullptr);

    void SetOldName(QString name) { old_name = std::move(name); }
    void SetNewName(QString name) { new_name = std::move(name); }

    void undo() override;
    void redo() override;

private:
    void Apply(const QString& name);

    TrackState* state;
    std::shared_ptr<Pattern> pattern;
    QString old_name;
    QString new_name;
};

}  // namespace vynoa
