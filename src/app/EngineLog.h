#pragma once
// The log of the audio engine and the core library (glog). Started first
// thing in main, so that nothing is written before it: their info lines go to
// files in the data folder's "log" folder (a new file per start, a long run
// split into files of at most kMaxFileMegabytes, files older than
// kKeptDays removed), and the terminal shows warnings and errors only.
//
//     VynoaApplication app(argc, argv);  // names the data folder
//     EngineLog::Start(argv[0]);
//
// Once per process, on the main thread; the log stays open until the process
// ends (the engine's static objects may still log after main returns).
// The file itself is made by the first line written (the overdue files are
// looked for then as well): OpenFile writes that line from whichever thread
// calls it, so the engine's first line on the UI thread finds it made.

#include <QString>

namespace vynoa {

class EngineLog {
public:
    static constexpr int kMaxFileMegabytes = 10;
    static constexpr unsigned int kKeptDays = 7;

    // The folder the files go to: "log" in the data folder (created).
    static QString Folder();
    // Starts the log under the name of `program` (argv[0]). A second call
    // does nothing.
    static void Start(const char* program);
    // Writes the first info line, which makes the file; any thread. Before
    // Start it does nothing.
    static void OpenFile();
};

}  // namespace vynoa
