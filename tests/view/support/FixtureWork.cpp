/*
 * Builds small works in memory and turns one into the program's current work by writing it to a
 * project file and having the works centre open that file. Opening is asynchronous, so the fixture
 * listens for the centre's success and failure signals and turns either into a return value or an
 * error text. It remembers the id of the work it opened, and closes that work before opening
 * another and on destruction.
 */
#include "view/support/FixtureWork.h"

#include <QDir>

#include <algorithm>
#include <QSignalSpy>
#include <QTest>

#include "models/works/UserWorkCenter.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa::test {

std::shared_ptr<Work> MakeBlankWork(int duration) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->AddTone(0, QStringLiteral("C大调"));
    // At 480 ticks to a quarter note a 4/4 bar has 1920 ticks, so the default of 19200 is ten
    // bars.
    work->SetDuration(duration);
    return work;
}

// Changes the work it is given: its pattern lists stay in position order afterwards.
QByteArray PositionOrderedBytes(const std::shared_ptr<Work>& work) {
    for (const std::shared_ptr<Track>& track : work->GetTracks()) {
        auto patterns = std::dynamic_pointer_cast<PatternTrack>(track);
        if (!patterns) {
            continue;
        }
        QList<std::shared_ptr<Pattern>> list = patterns->GetPatterns();
        // The sort works on a separate list, so the removals below do not disturb the iteration.
        // Being stable, it keeps patterns with the same position in their present order.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->GetRealPos() < b->GetRealPos(); });
        for (const auto& pattern : list) {
            patterns->RemovePattern(pattern);
        }
        for (const auto& pattern : list) {
            patterns->AddPattern(pattern);
        }
    }
    return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn"));
}

std::shared_ptr<SingTrack> AddSingTrack(Work& work, const QString& color, const QList<QPair<int, int>>& patterns) {
    auto track = std::make_shared<SingTrack>(color, QString());
    for (const auto& [start, length] : patterns) {
        track->AddPattern(std::make_shared<SingPattern>(start, length));
    }
    work.AddTrack(track);
    return track;
}

// own_dir_ is declared before folder_ and so is initialised first, which lets folder_ take its
// path.
FixtureWork::FixtureWork() : own_dir_(std::make_unique<QTemporaryDir>()), folder_(own_dir_->path()) {}

FixtureWork::FixtureWork(const QString& folder) : folder_(folder) {}

FixtureWork::~FixtureWork() {
    Close();
}

void FixtureWork::Close() {
    // Calling this again does nothing, as the id is -1 once the work is closed.
    if (work_id_ != -1) {
        UserWorkCenter::GetInstance()->SlCloseWorkById(work_id_, true);
    }
    work_.reset();
    work_id_ = -1;
}

std::shared_ptr<Work> FixtureWork::Open(const std::shared_ptr<Work>& work, int timeout_ms) {
    error_.clear();
    // The empty path is tested separately because QDir reads it as the current directory, which
    // exists. A QTemporaryDir that could not be created has an empty path.
    if (folder_.isEmpty() || !QDir(folder_).exists()) {
        error_ = QStringLiteral("no folder for the fixture's project file");
        return nullptr;
    }
    // A new name each time: the centre may still read the previous file.
    const QString path = QDir(folder_).filePath(QStringLiteral("fixture-%1.vynp3").arg(++saved_));
    if (!ProjectFileManager().SaveProjectFile(work, path)) {
        error_ = QStringLiteral("cannot save ") + path;
        return nullptr;
    }
    // Reached only once the new file is saved, so a failed save leaves the previous work open.
    Close();
    UserWorkCenter* centre = UserWorkCenter::GetInstance();
    // Both spies must exist before OpenWork(), or an answer sent during that call would be missed.
    QSignalSpy success(centre, &UserWorkCenter::SnOpenWorkSuccessByWorkCenter);
    QSignalSpy fail(centre, &UserWorkCenter::SnOpenWorkFailByWorkCenter);
    centre->OpenWork(UserWorkCenter::TEMPLATE_WORK, -1, path);
    if (!QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, timeout_ms)) {
        error_ = QStringLiteral("the works centre did not answer within %1 ms").arg(timeout_ms);
        return nullptr;
    }
    if (!fail.isEmpty()) {
        error_ = fail.first().at(1).toString();
        return nullptr;
    }
    // The id is stored before the check below, so that Close() can close a work that turns out not
    // to be the current one.
    work_id_ = success.first().at(0).toInt();
    work_ = success.first().at(1).value<std::shared_ptr<Work>>();
    if (!work_ || centre->GetCurrentWork() != work_) {
        error_ = QStringLiteral("the opened work is not the current work");
        Close();
        return nullptr;
    }
    return work_;
}

}  // namespace vynoa::test
