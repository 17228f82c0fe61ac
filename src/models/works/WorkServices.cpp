#include "models/works/WorkServices.h"

#include <utility>

#include "models/works/UserWorkCenter.h"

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

WorkServices::Functions WorkServices::Defaults() {
    Functions functions;
    functions.open_work = [] { return UserWorkCenter::GetInstance()->GetCurrentWork(); };
    return functions;
}

void WorkServices::Install(Functions functions) {
    const Functions defaults = Defaults();
    if (!functions.open_work) {
        functions.open_work = defaults.open_work;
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
