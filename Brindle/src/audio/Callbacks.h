#pragma once
// The engine's callback slots: the application sets them, the engine fires a
// slot only when it holds a target.
//
// Setters run on the application's thread. The notify functions may be called
// from any thread, the audio device thread included: they never lock or
// allocate (a slot is one atomic pointer; replaced targets are kept until the
// process ends, since the audio thread may still be calling them).

#include <functional>

namespace audio {

using DeviceListChangedCallback = std::function<void()>;
using LevelCallback = std::function<void(int trackId, float left, float right)>;
using ExportEndCallback = std::function<void()>;
using ExportProgressCallback = std::function<void(double fraction)>;
// An export ended because a file could not be written: nothing was kept.
using ExportFailedCallback = std::function<void()>;
using PlayEndCallback = std::function<void()>;
using SampleRateChangedCallback = std::function<void()>;
using PositionCallback = std::function<void(double seconds)>;

void setDeviceListChangedCallback(DeviceListChangedCallback callback);
void setLevelCallback(LevelCallback callback);
void setExportEndCallback(ExportEndCallback callback);
void setExportProgressCallback(ExportProgressCallback callback);
void setExportFailedCallback(ExportFailedCallback callback);
void setPlayEndCallback(PlayEndCallback callback);
void setSampleRateChangedCallback(SampleRateChangedCallback callback);
void setPositionCallback(PositionCallback callback);

void notifyDeviceListChanged();
void notifyLevel(int trackId, float left, float right);
void notifyExportProgress(double fraction);
void notifyPlayEnd();
void notifySampleRateChanged();
void notifyPosition(double seconds);
// Fire the export-end and export-failed slots only (the context ends the
// export itself first).
void notifyExportEndSlot();
void notifyExportFailed();

}  // namespace audio
