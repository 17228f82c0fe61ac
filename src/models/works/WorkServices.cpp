/*
 * Forwards each static call to the matching function in the installed Functions, fetched anew on
 * every call rather than kept. The Program functions are the defaults and ask the UserWorkCenter
 * and SingerCenter singletons. WithOpenWork starts from those defaults and replaces only the two
 * that concern the open work.
 */
#include "models/works/WorkServices.h"

#include <utility>

#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerMetadata.h"
#include "models/works/UserWorkCenter.h"
#include "works/bean/Work.h"

namespace vynoa {

std::shared_ptr<Work> WorkServices::OpenWork() {
    return InstalledSeam<Functions>().open_work();
}

std::optional<float> WorkServices::SingerLoudnessDb(const QString& singer_id) {
    return InstalledSeam<Functions>().singer_loudness_db(singer_id);
}

QString WorkServices::OpenWorkFilePath() {
    return InstalledSeam<Functions>().open_work_file_path();
}

QString WorkServices::SingerName(const QString& singer_id) {
    return InstalledSeam<Functions>().singer_name(singer_id);
}

std::shared_ptr<Work> WorkServices::Functions::ProgramOpenWork() {
    return UserWorkCenter::GetInstance()->GetCurrentWork();
}

QString WorkServices::Functions::ProgramOpenWorkFilePath() {
    const UserWorkCenter* center = UserWorkCenter::GetInstance();
    return center->GetWorkFilePath(center->GetCurrentWorkId());
}

std::optional<float> WorkServices::Functions::ProgramSingerLoudnessDb(const QString& singer_id) {
    const std::shared_ptr<AISinger> singer = SingerCenter::GetInstance()->GetSingerById(singer_id);
    // An unknown singer and a singer without metadata both end as a null pointer here, so one
    // check covers the two cases.
    const std::shared_ptr<SingerMetadata> metadata = singer ? singer->GetMetadata() : nullptr;
    if (!metadata) {
        return std::nullopt;
    }
    return metadata->GetVolume();
}

QString WorkServices::Functions::ProgramSingerName(const QString& singer_id) {
    return SingerCenter::GetInstance()->GetSingerNameById(singer_id);
}

WorkServices::Functions WorkServices::WithOpenWork(std::shared_ptr<Work> work) {
    Functions functions;
    // This lambda copies the pointer and must come before the next one, which moves it away; in
    // the other order the path would be read from an empty pointer. Both lambdas keep the work
    // alive as long as the Functions exist.
    functions.open_work_file_path = [work] { return work ? work->GetProjectFilePath() : QString(); };
    functions.open_work = [work = std::move(work)] { return work; };
    return functions;
}

}  // namespace vynoa
