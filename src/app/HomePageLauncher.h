#pragma once
// What start-up runs to show the first window: the home manager from the
// module registry takes a new home window (which builds itself and starts
// its start checks), then the home page is asked for; the manager starts the
// audio engine through AppServices::StartAudioEngine and shows the window,
// or reports the failure in a box and runs the quit sequence. UI thread.

namespace vynoa {

void LaunchHomePage();

}  // namespace vynoa
