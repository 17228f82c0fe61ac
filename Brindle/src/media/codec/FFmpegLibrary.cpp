#include "media/codec/FFmpegLibrary.h"

#include <glog/logging.h>

#include <dlfcn.h>

#include <cerrno>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavutil/macros.h>
}

namespace media {

namespace {

// What an entry does when the libraries are missing: fails.
template <typename F>
struct Unavailable;

template <typename R, typename... A>
struct Unavailable<R (*)(A...)> {
    static R Call(A...) {
        if constexpr (std::is_void_v<R>) {
            return;
        } else if constexpr (std::is_integral_v<R>) {
            // AVERROR makes the code negative, so callers that test for a result below zero see a
            // failure.
            return static_cast<R>(AVERROR(ENOSYS));
        } else {
            return R{};
        }
    }
};

struct Loaded {
    FFmpegFunctions functions;
    bool available = false;
    std::string error;
};

// The sonames the headers were built against.
const char* const kLibraries[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

Loaded Load() {
    Loaded loaded;
    std::vector<void*> handles;
    for (const char* library : kLibraries) {
        // Never closed: the functions stay valid for the life of the process.
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror may return null; the soname then serves as the message, so that error is not
            // empty, which is what marks the failure below.
            const char* text = dlerror();
            loaded.error = text ? text : library;
            break;
        }
        handles.push_back(handle);
    }
    // RTLD_LOCAL keeps the symbols out of the global scope, so each name is looked up through the
    // handles, in the order they were opened.
    const auto find = [&handles](const char* name) -> void* {
        for (void* handle : handles) {
            if (void* symbol = dlsym(handle, name)) {
                return symbol;
            }
        }
        return nullptr;
    };
    // Starts false when a library did not open: all lookups are then skipped and the loader's
    // message is kept. The first missing function stops the later lookups in the same way.
    bool all = loaded.error.empty();
#define VYNOA_FFMPEG_RESOLVE(name)                                                            \
    if (all) {                                                                                \
        loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));             \
        if (!loaded.functions.name) {                                                         \
            loaded.error = "FFmpeg function " #name " not found";                             \
            all = false;                                                                      \
        }                                                                                     \
    }
    VYNOA_FFMPEG_FUNCTIONS(VYNOA_FFMPEG_RESOLVE)
#undef VYNOA_FFMPEG_RESOLVE
    if (!all) {
        LOG(ERROR) << "[media\\codec\\ffmpeg_library] cannot load FFmpeg: " << loaded.error;
        // All or nothing: a half-loaded table would mix two behaviours.
#define VYNOA_FFMPEG_STAND_IN(name) loaded.functions.name = &Unavailable<decltype(&::name)>::Call;
        VYNOA_FFMPEG_FUNCTIONS(VYNOA_FFMPEG_STAND_IN)
#undef VYNOA_FFMPEG_STAND_IN
    }
    if (all) {
        // Called through the local table: FFmpeg() here would re-enter the initialisation of the
        // static in Library. The cap is 64 * 1048576 = 67108864 bytes.
        loaded.functions.av_max_alloc(kMaxFFmpegAllocation);
    }
    loaded.available = all;
    return loaded;
}

const Loaded& Library() {
    // The language lets one thread run this initialiser while others arriving meanwhile wait for
    // it.
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

const FFmpegFunctions& FFmpeg() {
    return Library().functions;
}

bool FFmpegAvailable(std::string* why) {
    const Loaded& loaded = Library();
    if (!loaded.available && why) {
        *why = loaded.error;
    }
    return loaded.available;
}

}  // namespace media
