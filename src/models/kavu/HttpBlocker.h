#pragma once
// The local event loop in which a blocking request waits for its reply.

#include <QEventLoop>

namespace Kavu {

class HttpBlocker : public QEventLoop {
    Q_OBJECT
public:
    using QEventLoop::QEventLoop;
};

}  // namespace Kavu
