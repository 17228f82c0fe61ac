/*
 * Registers itself as Qt's handler for one URL scheme while it lives, and keeps the URLs in
 * arrival order.
 */
#include "view/support/UrlRecorder.h"

#include <QDesktopServices>

namespace vynoa::test {

UrlRecorder::UrlRecorder(const QString& scheme) : scheme_(scheme) {
    // Qt calls the slot by this name, so renaming Open must change the string too.
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
}

UrlRecorder::~UrlRecorder() {
    QDesktopServices::unsetUrlHandler(scheme_);
}

void UrlRecorder::Open(const QUrl& url) {
    urls << url;
}

}  // namespace vynoa::test
