#pragma once
// What the fake REST server answers: the application server's paths, the
// music service's open API (signature checked when a key is given), files
// with byte ranges, and the control paths under "/__fake/" through which a
// test scripts answers and reads the requests it made.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

#include "server/FakeHttpConnection.h"

namespace vynoa::fake {

class OpenApiVerifier;

class FakeRestService {
public:
    explicit FakeRestService(const OpenApiVerifier* verifier);

    FakeHttpResponse Handle(const FakeHttpRequest& request);

private:
    // One scripted answer; absent members keep the default answer's part.
    struct Script {
        QString method;  // empty: any
        QString path;
        int times = 0;   // answers left; 0: every time
        QJsonObject scripted;
    };

    FakeHttpResponse Control(const FakeHttpRequest& request);
    FakeHttpResponse Default(const FakeHttpRequest& request, const QJsonObject& scripted);
    FakeHttpResponse OpenApi(const FakeHttpRequest& request);
    FakeHttpResponse File(const FakeHttpRequest& request, const QJsonObject& scripted);
    FakeHttpResponse Upload(const FakeHttpRequest& request);
    QJsonObject LoginData(const QString& base) const;
    void Log(const FakeHttpRequest& request);
    // Records a file body's progress under `id` (see Transfers()).
    void UpdateTransfer(int id, qint64 sent, bool ended);
    QJsonObject TakeScript(const FakeHttpRequest& request);

    const OpenApiVerifier* verifier_;
    QList<Script> scripts_;
    QJsonArray log_;
    QList<int> qr_statuses_;
    // File bodies by id, oldest first: target, offset, length, sent, state.
    QMap<int, QJsonObject> transfers_;
    int next_transfer_id_ = 0;
};

}  // namespace vynoa::fake
