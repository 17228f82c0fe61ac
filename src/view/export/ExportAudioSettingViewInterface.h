#pragma once
// What the audio export's presenter asks of its settings dialog: show the
// choices, and drive the progress window and the dialog's end.

#include "view/common/BaseViewInterface.h"

namespace vynoa {

class ExportAudioSetting;

class ExportAudioSettingViewInterface : public BaseViewInterface {
public:
    // Progress window states.
    enum ProgressState { kPreparing = 0, kExporting = 1, kFailed = 2, kDone = 3 };

    // Shows every choice of `setting` (labels, buttons, name, folder).
    virtual void ShowSetting(const ExportAudioSetting& setting) = 0;
    // Shows the progress window in `state` (ProgressState).
    virtual void ShowProgressState(int state) = 0;
    // The percentage reached while exporting.
    virtual void ShowProgress(int percent) = 0;
    // The user cancelled: the progress window goes away until the next
    // attempt; late values must not bring it back.
    virtual void HideProgress() = 0;
    // The export finished: the progress window shows completion and the
    // dialog closes (accepted).
    virtual void FinishExport() = 0;
    // The dialog closes without an export (rejected).
    virtual void CloseDialog() = 0;
};

}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::ExportAudioSettingViewInterface, "ExportAudioSettingViewInterface")
