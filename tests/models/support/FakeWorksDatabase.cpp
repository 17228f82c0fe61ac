/*
 * Answers work list and insert requests from scripted data and records updates, path updates and
 * deletes without replying. Slots copy what they need into a Request and store it through Record
 * before any answer is emitted. Inserts then go to AnswerInsert, either at once or, while held,
 * after ReleaseInserts. The mutex guards script and records and is released before signals are
 * emitted, so a directly connected receiver can call back into the fake.
 */
#include "models/support/FakeWorksDatabase.h"

#include <utility>

namespace vynoa::test {

// The factory fills *created when it runs, so the variable must outlive that moment; null is
// allowed.
ModelProvider::ProviderEntry FakeWorksDatabase::Entry(FakeWorksDatabase** created) {
    return {ModelProvider::PROVIDER_DATABASE, true, [created] {
                auto* fake = new FakeWorksDatabase();
                if (created) {
                    *created = fake;
                }
                return fake;
            }};
}

void FakeWorksDatabase::InitSn(ModelProvider* hub) {
    hub_ = hub;
    connect(hub, &ModelProvider::SnReqGetUserWorkInfoListByDB, this, &FakeWorksDatabase::SlLoadUserWorkInfoList);
    connect(hub, &ModelProvider::SnReqInsertWorkInfoByDB, this, &FakeWorksDatabase::SlInsertWorkInfo);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoByDB, this, &FakeWorksDatabase::SlUpdateUserWorkInfo);
    connect(hub, &ModelProvider::SnReqUpdateUserWorkInfoPathByDB, this, &FakeWorksDatabase::SlUpdateUserWorkInfoPath);
    connect(hub, &ModelProvider::SnReqDeleteUserWorkInfoListByDB, this, &FakeWorksDatabase::SlDeleteUserWorkInfoList);
}

void FakeWorksDatabase::SetWorkList(const QList<UserWorkInfo>& rows) {
    QMutexLocker lock(&mutex_);
    rows_ = rows;
}

// Ids are appended behind those not yet used, and they do not advance next_id_. After {7, 0} on a
// new fake, the first insert gets 7, the second is refused and the third gets 1.
void FakeWorksDatabase::ScriptInserts(const QList<int>& new_ids) {
    QMutexLocker lock(&mutex_);
    for (int id : new_ids) {
        scripted_ids_.enqueue(id);
    }
}

QList<FakeWorksDatabase::Request> FakeWorksDatabase::Requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

QList<FakeWorksDatabase::Request> FakeWorksDatabase::Requests(Kind kind) const {
    QList<Request> matching;
    // A const copy: iterating it detaches nothing, so the list's records are
    // never copied while the database thread may be appending.
    const QList<Request> all = Requests();
    for (const Request& request : all) {
        if (request.kind == kind) {
            matching << request;
        }
    }
    return matching;
}

int FakeWorksDatabase::Count(Kind kind) const {
    return static_cast<int>(Requests(kind).size());
}

// Locks mutex_ itself, so slots call it before taking the lock for their own work.
void FakeWorksDatabase::Record(const Request& request) {
    QMutexLocker lock(&mutex_);
    requests_ << request;
}

void FakeWorksDatabase::SlLoadUserWorkInfoList() {
    Request request;
    request.kind = kList;
    Record(request);
    QList<std::shared_ptr<UserWorkInfo>> list;
    {
        QMutexLocker lock(&mutex_);
        // Each request gets newly made records, while rows_ stays as SetWorkList left it: inserts,
        // updates and deletes do not change it, so a deleted work is still listed.
        for (const UserWorkInfo& row : std::as_const(rows_)) {
            list << std::make_shared<UserWorkInfo>(row);
        }
    }
    emit hub_->SnRepGetUserWorksSuccessByDB(list);
}

// info must not be null. Path and time are copied into the request at once because the record is
// shared and may change later.
void FakeWorksDatabase::SlInsertWorkInfo(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> info) {
    Request request;
    request.kind = kInsert;
    request.id = work_temp_id;
    request.path = info->GetPath();
    request.modify_time = info->GetModifyTime();
    Record(request);
    {
        QMutexLocker lock(&mutex_);
        // Testing the flag and appending under one lock leaves no gap for ReleaseInserts: an
        // insert is either in the list it takes or sees the flag cleared and is answered directly.
        if (hold_inserts_) {
            held_inserts_.append({work_temp_id, info});
            return;
        }
    }
    AnswerInsert(work_temp_id, info);
}

void FakeWorksDatabase::HoldInserts() {
    QMutexLocker lock(&mutex_);
    hold_inserts_ = true;
}

void FakeWorksDatabase::ReleaseInserts() {
    QMutexLocker lock(&mutex_);
    hold_inserts_ = false;
    // The capture empties held_inserts_ while the lock is held, and the lambda keeps the records
    // alive. The call is queued because AnswerInsert locks mutex_ again, which would deadlock if
    // it ran here.
    QMetaObject::invokeMethod(
        this,
        [this, held = std::exchange(held_inserts_, {})] {
            for (const auto& [temp_id, info] : held) {
                AnswerInsert(temp_id, info);
            }
        },
        Qt::QueuedConnection);
}

// The id is picked when the insert is answered, not when it arrives, so ids scripted while inserts
// are held still apply to them.
void FakeWorksDatabase::AnswerInsert(int work_temp_id, const std::shared_ptr<vynoa::UserWorkInfo>& info) {
    int new_id = 0;
    {
        QMutexLocker lock(&mutex_);
        new_id = scripted_ids_.isEmpty() ? next_id_++ : scripted_ids_.dequeue();
    }
    // A refusal uses up its scripted value, leaves the record's id untouched and names the insert
    // by its temporary id.
    if (new_id < 1) {
        emit hub_->SnRepInsertWorkInfoFailByDb(work_temp_id, info);
        return;
    }
    // As the real database does: the row id goes into the record it was given.
    info->SetId(new_id);
    emit hub_->SnRepInsertWorkInfoSuccessByDb(new_id, work_temp_id, info);
}

void FakeWorksDatabase::SlUpdateUserWorkInfo(std::shared_ptr<vynoa::UserWorkInfo> info) {
    Request request;
    request.kind = kUpdate;
    request.id = info->GetId();
    request.path = info->GetPath();
    request.duration = info->GetDuration();
    request.singers = info->GetSingers();
    request.modify_time = info->GetModifyTime();
    Record(request);
}

void FakeWorksDatabase::SlUpdateUserWorkInfoPath(int id, QString path) {
    Request request;
    request.kind = kUpdatePath;
    request.id = id;
    request.path = path;
    Record(request);
}

// Only recorded, with no reply, as for both kinds of update.
void FakeWorksDatabase::SlDeleteUserWorkInfoList(QList<int> ids) {
    Request request;
    request.kind = kDelete;
    request.ids = ids;
    Record(request);
}

}  // namespace vynoa::test
