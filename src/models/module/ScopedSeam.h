#pragma once
// The one way code reaches a process-wide neighbour that tests replace.
//
// A seam is a struct of std::function members whose default member
// initialisers are the program's own functions, so `Functions{}` is the
// program and a test changes only the members it cares about. The code
// calls through InstalledSeam<Functions>(); a test installs its functions
// with a ScopedSeam for as long as the object lives, which puts back what
// was installed before (nesting is fine).
//
//     struct Functions {                               // in the seam's header
//         std::function<QString()> current = ProgramCurrent;
//     };
//     QString Current() { return InstalledSeam<Functions>().current(); }
//
//     Functions stand_in;                              // in a test
//     stand_in.current = [] { return QStringLiteral("Device B"); };
//     ScopedSeam<Functions> seam(stand_in);
//
// Per-object neighbours use the same kind of struct as a public member of
// the object (EditorFileFlow::dialogs), not this installer.
//
// UI thread: install and restore while nothing calls through the seam.

#include <utility>

namespace vynoa {

// The functions the process uses now (one per Functions type).
template <typename Functions>
Functions& InstalledSeam() {
    static Functions functions;
    return functions;
}

// Installs `functions` for the life of the object, then puts back what was
// installed before.
template <typename Functions>
class ScopedSeam {
public:
    explicit ScopedSeam(Functions functions)
        : previous_(std::exchange(InstalledSeam<Functions>(), std::move(functions))) {}
    ~ScopedSeam() { InstalledSeam<Functions>() = std::move(previous_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    Functions previous_;
};

}  // namespace vynoa
