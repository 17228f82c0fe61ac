#pragma once
// Replaceable doors from the playback, menu and export code to the works
// centre and the singer catalogue. Callers ask through the static functions
// below; the program's defaults call the centre and the catalogue directly,
// and a test installs functions of its own (a fixture work, a singer's
// loudness) with a `WorkServices::Scoped` (ScopedSeam) so the code under
// test needs no open project and no account.
//
// Threads: install and restore on the UI thread while nothing else calls
// through the seam (tests do it before the code under test runs). The
// defaults themselves may be called from any thread the centre allows.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/module/ScopedSeam.h"

namespace vynoa {

class Work;

class WorkServices {
public:
    // The functions behind the static calls; `Functions{}` is the program's
    // (the works centre and the singer catalogue).
    struct Functions {
        // The open work; null while none is open.
        std::function<std::shared_ptr<Work>()> open_work = ProgramOpenWork;
        // The open work's project file; empty for a work never saved and
        // while none is open.
        std::function<QString()> open_work_file_path = ProgramOpenWorkFilePath;
        // A singer's loudness in dB; empty when the singer is not in the
        // catalogue or the catalogue knows no loudness for it.
        std::function<std::optional<float>(const QString& singer_id)> singer_loudness_db = ProgramSingerLoudnessDb;
        // A singer's name as the catalogue shows it (the id itself when the
        // catalogue does not know the singer).
        std::function<QString(const QString& singer_id)> singer_name = ProgramSingerName;

        static std::shared_ptr<Work> ProgramOpenWork();
        static QString ProgramOpenWorkFilePath();
        static std::optional<float> ProgramSingerLoudnessDb(const QString& singer_id);
        static QString ProgramSingerName(const QString& singer_id);
    };
    // Installs functions for the life of the object.
    using Scoped = ScopedSeam<Functions>;

    // The work shown in the editor: a copy of the pointer (hold it by value;
    // ask again on every use). Null while no work is open.
    static std::shared_ptr<Work> OpenWork();
    // The project file of the work shown in the editor; empty while it was
    // never saved or no work is open.
    static QString OpenWorkFilePath();
    // The singer's loudness in dB, when the catalogue knows one.
    static std::optional<float> SingerLoudnessDb(const QString& singer_id);
    // The singer's name.
    static QString SingerName(const QString& singer_id);

    // Shorthand for a test: OpenWork answers `work` (null: no open work),
    // OpenWorkFilePath its project file path at the time of the call; the
    // singer calls stay the program's.
    static Functions WithOpenWork(std::shared_ptr<Work> work);
};

}  // namespace vynoa
