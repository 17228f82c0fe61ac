#pragma once
// The client's one decision on a redirect, and its one origin test. Every
// redirect a request would follow is decided here, whichever stack it came
// on: Qt's replies wait for the response's word (HttpRequest::send asks Qt
// for UserVerifiedRedirectPolicy and HttpResponse answers redirectAllowed),
// and the downloads on libcurl follow none by themselves (CurlGetReply sends
// each hop). A redirect is followed when
//  - its target is http or https;
//  - the transport rule lets the request go there (transportAllowed);
//  - the request's policy allows it: NoLessSafeRedirectPolicy (the default)
//    no step from https to http, SameOriginRedirectPolicy the same origin.
// ManualRedirectPolicy (nothing followed) and UserVerifiedRedirectPolicy (the
// caller decides) are the caller's own: not decided here. How many hops a
// request may take is the reply's count (maximumRedirectsAllowed).
//
//     const RedirectRule rule(RedirectRule::PolicyOf(request), secure_transport);
//     if (rule.check(from, to) == RedirectRule::Verdict::kFollow) { ... }

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Kavu {

class RedirectRule {
public:
    enum class Verdict {
        kFollow,
        kUnknownProtocol,  // the target is neither http nor https (or no address at all)
        kRefused,          // the transport rule or the policy refuses it
    };

    RedirectRule(QNetworkRequest::RedirectPolicy policy, bool secure_transport);

    // The policy a request asks for: NoLessSafeRedirectPolicy when it names
    // none.
    static QNetworkRequest::RedirectPolicy PolicyOf(const QNetworkRequest& request);
    // Whether the request follows redirects by itself (neither manual nor
    // verified by the caller): those are decided here.
    static bool Decides(QNetworkRequest::RedirectPolicy policy);

    // A redirect from `from` to `to` (absolute).
    Verdict check(const QUrl& from, const QUrl& to) const;
    // How a request whose redirect was not followed fails.
    static QNetworkReply::NetworkError ErrorOf(Verdict verdict);
    static QString TextOf(Verdict verdict);

    // The same scheme and host (without regard to letter case) and port (the
    // scheme's default when none is written): the same Origin.
    static bool SameOrigin(const QUrl& a, const QUrl& b);
    // "scheme://host:port", in lower case, the port written out.
    static QString Origin(const QUrl& url);

    // The transport rule: https goes anywhere; plain http only to a loopback
    // host, and not as a step down from https (`from`), unless the request
    // is not a secure-transport one (then plain http goes anywhere); no other
    // scheme.
    static bool TransportAllowed(const QUrl& url, const QUrl& from, bool secure_transport);

private:
    QNetworkRequest::RedirectPolicy policy_;
    bool secure_transport_;
};

}  // namespace Kavu
