#include "models/works/WorkServices.h"

#include <utility>

#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/singer/SingerMetadata.h"
#include "models/works/UserWorkCenter.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

WorkServices::Functions& Current() {
    static WorkServices::Functions functions = WorkServices::Defaults();
    return functions;
}

}  // namespace

std::shared_ptr<Work> WorkServices::OpenWork() {
    return Current().open_work();
}

std::optional<float> WorkServices::SingerLoudnessDb(const QString& singer_id) {
    return Current().singer_loudness_db(singer_id);
}

QString WorkServices::OpenWorkFilePath() {
    return Current().open_work_file_path();
}

QString WorkServices::SingerName(const QString& singer_id) {
    return Current().singer_name(singer_id);
}

WorkServices::Functions WorkServices::Defaults() {
    Functions functions;
    functions.open_work = [] { return UserWorkCenter::GetInstance()->GetCurrentWork(); };
    functions.open_work_file_path = [] {
        const UserWorkCenter* center = UserWorkCenter::GetInstance();
        return center->GetWorkFilePath(center->GetCurrentWorkId());
    };
    functions.singer_loudness_db = [](const QString& singer_id) -> std::optional<float> {
        const std::shared_ptr<AISinger> singer = SingerCenter::GetInstance()->GetSingerById(singer_id);
        const std::shared_ptr<SingerMetadata> metadata = singer ? singer->GetMetadata() : nullptr;
        if (!metadata) {
            return std::nullopt;
        }
        return metadata->GetVolume();
    };
    functions.singer_name = [](const QString& singer_id) {
        return SingerCenter::GetInstance()->GetSingerNameById(singer_id);
    };
    return functions;
}

void WorkServices::Install(Functions functions) {
    Functions defaults = Defaults();
    if (!functions.open_work) {
        functions.open_work = std::move(defaults.open_work);
    }
    if (!functions.open_work_file_path) {
        functions.open_work_file_path = std::move(defaults.open_work_file_path);
    }
    if (!functions.singer_loudness_db) {
        functions.singer_loudness_db = std::move(defaults.singer_loudness_db);
    }
    if (!functions.singer_name) {
        functions.singer_name = std::move(defaults.singer_name);
    }
    Current() = std::move(functions);
}

void WorkServices::Restore() {
    Current() = Defaults();
}

WorkServices::Functions WorkServices::Installed() {
    return Current();
}

WorkServices::Functions WorkServices::WithOpenWork(std::shared_ptr<Work> work) {
    Functions functions;
    functions.open_work_file_path = [work] { return work ? work->GetProjectFilePath() : QString(); };
    functions.open_work = [work = std::move(work)] { return work; };
    return functions;
}

WorkServices::Scoped::Scoped(Functions functions) : previous_(Installed()) {
    Install(std::move(functions));
}

WorkServices::Scoped::~Scoped() {
    Install(std::move(previous_));
}

}  // namespace vynoa
