/*
 * Fills three question hooks of a TrackState with functions that run a modal dialog and return its
 * answer as an optional. The optional starts empty, a signal of the dialog fills it while exec()
 * runs, and cancelling leaves it empty.
 */
#include "view/create/InstallTrackNumberDialogs.h"

#include <optional>
#include <utility>

#include "view/create/BPMSettingDialog.h"
#include "view/create/RisingFallingToneDialog.h"
#include "view/create/TimeSignatureSettingDialog.h"
#include "view/track/TrackState.h"

namespace vynoa {

void InstallTrackNumberDialogs(TrackState* state) {
    if (!state) {
        return;
    }
    // Each dialog deletes itself when exec() returns; its connections, made
    // with the dialog as their context, go with it.
    state->seams.ask_tempo = [] {
        std::optional<double> answer;
        auto* dialog = new BPMSettingDialog(nullptr);
        // The getter is read inside the signal, while the dialog still exists; after exec() the
        // pointer must not be used. Capturing the local by reference holds because exec() returns
        // before the local goes away.
        QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &answer] { answer = dialog->GetBpm(); });
        dialog->exec();
        return answer;
    };
    state->seams.ask_time_signature = [] {
        std::optional<std::pair<int, int>> answer;
        auto* dialog = new TimeSignatureSettingDialog(nullptr);
        QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &answer] {
            const int numerator = dialog->GetBeatX();
            // Numerator first: 3/4 comes back as the pair (3, 4).
            answer = std::make_pair(numerator, dialog->GetBeatY());
        });
        dialog->exec();
        return answer;
    };
    state->seams.ask_transpose = [](int current) {
        std::optional<int> answer;
        auto* dialog = new RisingFallingToneDialog(current, nullptr);
        // The dialog's own signal carries the tone, so no getter is needed here.
        QObject::connect(dialog, &RisingFallingToneDialog::notifyToneChange, dialog,
                         [&answer](int tone) { answer = tone; });
        dialog->exec();
        return answer;
    };
}

}  // namespace vynoa
