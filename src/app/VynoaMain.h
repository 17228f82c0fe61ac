#pragma once
// The program's main: the application object, the start-up, then the event
// loop, which ends through a quit sequence. Returns the process's exit code:
// 0 at once when another instance runs or the start-up already quit (the
// audio engine could not start), otherwise the event loop's result.

namespace vynoa {

int RunVynoa(int argc, char** argv);

}  // namespace vynoa
