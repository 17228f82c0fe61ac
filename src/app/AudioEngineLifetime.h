#pragma once
// Brings the audio engine up and down for start-up and the quit sequences,
// with the framework's message queue pumped inside Qt's event loop. UI
// thread, which becomes the engine's message thread.

namespace vynoa {

// Creates and starts the engine; false when either step fails (nothing is
// left running then).
bool StartAudioEngineOnUiThread();
// Stops and destroys the engine if one runs; otherwise does nothing.
void ReleaseAudioEngineOnUiThread();

}  // namespace vynoa
