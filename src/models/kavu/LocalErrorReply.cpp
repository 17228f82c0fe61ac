#include "models/kavu/LocalErrorReply.h"

#include <QMetaObject>

namespace Kavu {

LocalErrorReply::LocalErrorReply(QObject* parent, const QNetworkRequest& request,
                                 QNetworkAccessManager::Operation operation, QNetworkReply::NetworkError code,
                                 const QString& text)
    : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly);
    setError(code, text);
    setFinished(true);
    QMetaObject::invokeMethod(
        this,
        [this, code] {
            emit errorOccurred(code);
            emit finished();
        },
        Qt::QueuedConnection);
}

}  // namespace Kavu
