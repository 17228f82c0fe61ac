#pragma once
// Makes a work built in a test the open work, the way the program opens a
// template: saved as a project file, opened through the works centre as a
// new work (open type 2: parsed and registered, no works database) and
// waited for until the centre announces it. From then on
// UserWorkCenter::GetInstance()->GetCurrentWork() is the work under test.
//
//     test::FixtureWork fixture;
//     auto work = test::MakeBlankWork();
//     test::AddSingTrack(*work, "#EC8E59", {{0, 1920}});
//     const std::shared_ptr<Work> open = fixture.Open(work);
//     QVERIFY2(open, qPrintable(fixture.Error()));
//
// The open work is the one parsed from the file, not the object handed in:
// test against the returned pointer. The fixture closes its work when it is
// destroyed, so the next test starts without one.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vynoa {
class SingTrack;
class Work;
}  // namespace vynoa

namespace vynoa::test {

// Generous: a loaded two-core machine, or a sanitized build.
constexpr int kViewWaitMs = 30000;

// A work with what every saved work has: 120 BPM, 4/4 and C major from the
// start, `duration` ticks long (480 ticks to a quarter note), no tracks.
std::shared_ptr<Work> MakeBlankWork(int duration = 19200);

// Appends a singing track of that colour ("#RRGGBB") with one pattern per
// (start tick, length in ticks); returns it.
std::shared_ptr<SingTrack> AddSingTrack(Work& work, const QString& color,
                                        const QList<QPair<int, int>>& patterns = {});

// The work's project bytes with every track's patterns put in position
// order first: the order of a track's pattern list is not their place in
// time (an undone removal adds at the end), so round trips compare these.
QByteArray PositionOrderedBytes(const std::shared_ptr<Work>& work);

class FixtureWork {
public:
    // Files go to a temporary folder of its own, removed with the fixture.
    FixtureWork();
    // Files go to `folder`, which must exist.
    explicit FixtureWork(const QString& folder);
    ~FixtureWork();
    FixtureWork(const FixtureWork&) = delete;
    FixtureWork& operator=(const FixtureWork&) = delete;

    // Saves, opens and waits; the open work, or null with Error() set.
    // Opening again replaces the previous work, as in the program.
    std::shared_ptr<Work> Open(const std::shared_ptr<Work>& work, int timeout_ms = kViewWaitMs);

    // The last work this fixture opened (null before), its centre id (-1).
    std::shared_ptr<Work> GetWork() const { return work_; }
    int GetWorkId() const { return work_id_; }
    QString Error() const { return error_; }
    QString Folder() const { return folder_; }

private:
    void Close();

    std::unique_ptr<QTemporaryDir> own_dir_;
    QString folder_;
    int saved_ = 0;
    std::shared_ptr<Work> work_;
    int work_id_ = -1;
    QString error_;
};

}  // namespace vynoa::test
