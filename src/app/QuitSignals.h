#pragma once
// The signals that ask the program to end (SIGTERM from a session manager at
// logout, SIGINT from a terminal's Ctrl+C, SIGHUP from a closed terminal):
// no prompt is possible then, so the application writes the open work's
// backup and ends through its own quit.
//
// The handler only writes the signal's number into a socket pair (async-
// signal-safe); a QSocketNotifier on the other end hands it to `on_signal`
// on the event loop's thread, once, for the first signal; it answers
// whether the signal began the end (not when an end was under way already).
// A later signal is
// only noted while the end is under way (ExitDeadline bounds it), unless the
// event loop never took the first one within kTakeWithinMs: then it is hung,
// nothing would write a backup or end it, and the handler ends the process
// at once with 128 + the signal.
//
//     QuitSignals signals_watch([&app](int signal_number) { return app.QuitOnSignal(signal_number); });
//     signals_watch.Install();
//     const int code = signals_watch.ExitCode(app.exec());
//
// One object per process (the handler's state is the process's). UI thread.

#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

namespace vynoa {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // How long the event loop may take to pick up the first signal before
    // a second one ends the process at once.
    static constexpr int kTakeWithinMs = 2000;

    explicit QuitSignals(std::function<bool(int signal_number)> on_signal, QObject* parent = nullptr);
    // Puts the handlers back to the system's default action.
    ~QuitSignals() override;

    // Installs the handlers of SIGTERM, SIGINT and SIGHUP (one the program
    // was started ignoring, as nohup does, stays ignored); false (logged)
    // when the socket pair cannot be made: the signals keep their default
    // action then.
    bool Install();

    // The signal that began the end, 0 for none.
    int Began() const { return began_; }
    // The first quit signal that came, taken by the event loop or not yet;
    // 0 for none.
    static int Received();
    // What the program ends with: 128 + the signal when one began the end
    // (as a shell reports a process that signal ended), else the event
    // loop's code.
    int ExitCode(int loop_code) const { return began_ != 0 ? 128 + began_ : loop_code; }

private:
    void Take();

    std::function<bool(int)> on_signal_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> handled_;
    bool taken_ = false;
    int began_ = 0;
    bool installed_ = false;
};

}  // namespace vynoa
