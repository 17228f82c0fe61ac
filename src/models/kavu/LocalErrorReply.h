#pragma once
// A reply that never reaches the network: it finishes with the given error
// on the next turn of the event loop, as a real failed reply would. Used for
// requests the client refuses to send (an insecure address, an upload whose
// file cannot be read).

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

namespace Kavu {

class LocalErrorReply : public QNetworkReply {
    Q_OBJECT
public:
    LocalErrorReply(QObject* parent, const QNetworkRequest& request, QNetworkAccessManager::Operation operation,
                    QNetworkReply::NetworkError code, const QString& text);

    void abort() override {}
    qint64 bytesAvailable() const override { return QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

}  // namespace Kavu
