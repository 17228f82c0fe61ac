#pragma once
// Arms the time-out of one attempt of a response: after the given time the
// response aborts its reply if it is still running. A child of the response,
// so a response deleted earlier takes its timer with it.

#include <QObject>

namespace Kavu {

class HttpResponse;

class HttpResponseTimeout : public QObject {
    Q_OBJECT
public:
    HttpResponseTimeout(HttpResponse* parent, int milliseconds);
};

}  // namespace Kavu
