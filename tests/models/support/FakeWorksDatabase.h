#pragma once
// A stand-in for the works database provider (provider 5), for tests that put
// it into a hub of their own on its own thread:
//
//     FakeWorksDatabase* db = nullptr;
//     hub.Init({test::SettingsIn(dir), FakeWorksDatabase::Entry(&db)});
//
// The hub deletes it with its thread on release (test::ReleaseProviders
// waits for that).
//
// It answers list requests with the list the test set and inserts as
// scripted (a new id, or a refusal), and records every request it receives.
// Scripts and records are guarded by a mutex: the test thread sets and reads
// them while the provider's thread answers.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <memory>

#include "models/provider/ModelProvider.h"
#include "models/provider/ModelProviderInterface.h"
#include "models/records/UserWorkInfo.h"

namespace vynoa::test {

class FakeWorksDatabase : public ModelProviderInterface {
    Q_OBJECT
public:
    enum Kind { kList, kInsert, kUpdate, kUpdatePath, kDelete };

    // One request as received, with copies of what it carried.
    struct Request {
        Kind kind = kList;
        int id = -1;                 // insert: the temporary id; update: the row id; path: the id
        QString path;                // insert, update, path update
        int duration = 0;            // update
        QStringList singers;         // update
        QDateTime modify_time;       // insert, update
        QList<int> ids;              // delete
    };

    // A hub entry that creates the fake on a thread of its own and stores it
    // in *created.
    static ModelProvider::ProviderEntry Entry(FakeWorksDatabase** created);

    void InitSn(ModelProvider* hub) override;

    // The answer to every list request (copies of the records, so the
    // works centre owns what it receives).
    void SetWorkList(const QList<UserWorkInfo>& rows);
    // The next inserts answer with these ids in turn; a value below 1 refuses
    // the insert. Without a script, inserts get 1, 2, 3...
    void ScriptInserts(const QList<int>& new_ids);
    // Inserts received from now on are recorded and not answered until
    // ReleaseInserts, which answers them in order (on the fake's thread).
    void HoldInserts();
    void ReleaseInserts();

    QList<Request> Requests() const;
    QList<Request> Requests(Kind kind) const;
    int Count(Kind kind) const;

private slots:
    void SlLoadUserWorkInfoList();
    void SlInsertWorkInfo(int work_temp_id, std::shared_ptr<vynoa::UserWorkInfo> info);
    void SlUpdateUserWorkInfo(std::shared_ptr<vynoa::UserWorkInfo> info);
    void SlUpdateUserWorkInfoPath(int id, QString path);
    void SlDeleteUserWorkInfoList(QList<int> ids);

private:
    void Record(const Request& request);
    void AnswerInsert(int work_temp_id, const std::shared_ptr<vynoa::UserWorkInfo>& info);

    ModelProvider* hub_ = nullptr;
    mutable QMutex mutex_;
    QList<UserWorkInfo> rows_;
    QQueue<int> scripted_ids_;
    int next_id_ = 1;
    QList<Request> requests_;
    bool hold_inserts_ = false;
    QList<std::pair<int, std::shared_ptr<vynoa::UserWorkInfo>>> held_inserts_;
};

}  // namespace vynoa::test
