#include "models/kavu/HttpResponseTimeout.h"

#include <QTimer>

#include "models/kavu/HttpResponse.h"

namespace Kavu {

HttpResponseTimeout::HttpResponseTimeout(HttpResponse* parent, int milliseconds) : QObject(parent) {
    if (milliseconds > 0) {
        QTimer::singleShot(milliseconds, this, [parent] { parent->onTimeout(); });
    }
}

}  // namespace Kavu
