#pragma once
// The piano roll's presenter: it connects the piano hub's signals to the
// view slots of the same names and does nothing else. UI thread only.

#include "view/piano/PianoContract.h"

namespace vynoa {

class PianoPresenter : public PianoContract::PresenterInterface {
    Q_OBJECT
public:
    PianoPresenter(PianoContract::ViewInterface* view, QObject* parent = nullptr);

    void InitSn() override;

private:
    PianoContract::ViewInterface* view;
};

}  // namespace vynoa
