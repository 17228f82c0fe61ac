#pragma once
// The entry check of the playback objects. AudioBridge and AudioControl read
// the open work, which only the UI thread edits, and call the engine, which
// refuses calls off its interface thread (the UI thread). A call from any
// other thread (a rendering worker, a pool task, an engine callback) is a
// fault of the caller: it is logged with the method's name and refused, so
// the work and the engine stay consistent instead of racing.
//
//     if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
//         return;
//     }

#include <string_view>

#include "models/log/AppLogLine.h"  // APP_FUNCTION_NAME

class QObject;

namespace vynoa {

// True when the calling thread is `owner`'s thread; otherwise logs a
// critical "called off the UI thread, refused" line naming `method`.
bool OnOwnerThread(const QObject* owner, std::string_view method);

}  // namespace vynoa
