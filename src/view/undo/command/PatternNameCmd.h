#pragma once
// Renames a pattern. The item paints the name from the model, so a repaint
// of the track's patterns is all the view needs; the engine does not know
// names. The creator writes both names and names the command.

#include <QString>

#include <memory>

#include "view/undo/VNUndoCmd.h"
#include "view/undo/command/FieldCmd.h"

namespace vynoa {

class Pattern;
class PatternItemsView;

class PatternNameCmd : public FieldCmd<VNUndoCmd, QString> {
public:
    PatternNameCmd(PatternItemsView* view, std::shared_ptr<Pattern> pattern, QUndoCommand* parent = nullptr);

    void SetOldName(QString name) { SetOld(std::move(name)); }
    void SetNewName(QString name) { SetNew(std::move(name)); }

protected:
    void Apply(const QString& name) override;

private:
    PatternItemsView* view;
    std::shared_ptr<Pattern> pattern;
};

}  // namespace vynoa
