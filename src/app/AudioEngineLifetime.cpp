/*
 * Keeps the message pump running around the engine's whole life: started before creation, stopped
 * after destruction, also when starting fails.
 */
#include "app/AudioEngineLifetime.h"

#include "audio/AudioApi.h"
#include "models/audio/JuceMessagePump.h"

namespace vynoa {

bool StartAudioEngineOnUiThread() {
    JuceMessagePump::GetInstance()->Start();
    if (audio::create() && audio::start()) {
        return true;
    }
    ReleaseAudioEngineOnUiThread();
    return false;
}

void ReleaseAudioEngineOnUiThread() {
    audio::destroy();
    JuceMessagePump::GetInstance()->Stop();
}

}  // namespace vynoa
