// The client's one redirect decision and origin test, for Qt's replies and
// the downloads alike: schemes, the transport rule, the policies, and an
// origin that does not depend on letter case or a written default port.
// On the wire: test_kavu_response (Qt's replies) and test_kavu_download.
#include <QTest>

#include "models/kavu/RedirectRule.h"

using namespace Kavu;

class TestKavuRedirectRule : public QObject {
    Q_OBJECT

private slots:
    void sameOrigin_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "https://example.com/a" << "https://example.com/b?c" << true;
        QTest::newRow("letter case") << "HTTPS://Example.COM/a" << "https://example.com/b" << true;
        QTest::newRow("https default port written") << "https://example.com:443/a" << "https://example.com/b" << true;
        QTest::newRow("http default port written") << "http://127.0.0.1/a" << "http://127.0.0.1:80/b" << true;
        QTest::newRow("other port") << "https://example.com/a" << "https://example.com:8443/a" << false;
        QTest::newRow("other scheme") << "http://example.com/a" << "https://example.com/a" << false;
        QTest::newRow("other host") << "https://example.com/a" << "https://example.org/a" << false;
        QTest::newRow("subdomain") << "https://example.com/a" << "https://cdn.example.com/a" << false;
    }
    void sameOrigin() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(RedirectRule::SameOrigin(QUrl(a), QUrl(b)), same);
        QCOMPARE(RedirectRule::SameOrigin(QUrl(b), QUrl(a)), same);
    }

    void check_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("verdict");
        const int no_less_safe = QNetworkRequest::NoLessSafeRedirectPolicy;
        const int same_origin = QNetworkRequest::SameOriginRedirectPolicy;
        const int follow = int(RedirectRule::Verdict::kFollow);
        const int refused = int(RedirectRule::Verdict::kRefused);
        const int unknown = int(RedirectRule::Verdict::kUnknownProtocol);
        QTest::newRow("https to https elsewhere") << no_less_safe << true << "https://a.example/x"
                                                  << "https://b.example/y" << follow;
        QTest::newRow("loopback http to loopback http") << no_less_safe << true << "http://127.0.0.1:5/x"
                                                        << "http://localhost:6/y" << follow;
        QTest::newRow("loopback http to https") << no_less_safe << true << "http://127.0.0.1/x"
                                                << "https://a.example/" << follow;
        QTest::newRow("to plain http elsewhere") << no_less_safe << true << "https://a.example/x"
                                                 << "http://b.example/y" << refused;
        QTest::newRow("https to loopback http") << no_less_safe << true << "https://a.example/x"
                                                << "http://127.0.0.1/y" << refused;
        QTest::newRow("public file, http elsewhere") << no_less_safe << false << "http://a.example/x"
                                                     << "http://b.example/y" << follow;
        QTest::newRow("public file, https to http") << no_less_safe << false << "https://a.example/x"
                                                    << "http://a.example/y" << refused;
        QTest::newRow("same origin, other port") << same_origin << true << "https://a.example/x"
                                                 << "https://a.example:8443/x" << refused;
        QTest::newRow("same origin, default port written") << same_origin << true << "https://a.example/x"
                                                           << "https://A.example:443/y" << follow;
        QTest::newRow("ftp") << no_less_safe << false << "http://a.example/x" << "ftp://a.example/x" << unknown;
        QTest::newRow("file") << no_less_safe << false << "http://a.example/x" << "file:///etc/passwd" << unknown;
        QTest::newRow("javascript") << no_less_safe << false << "http://a.example/x" << "javascript:alert(1)"
                                    << unknown;
        QTest::newRow("no address") << no_less_safe << false << "http://a.example/x" << "" << unknown;
    }
    void check() {
        QFETCH(int, policy);
        QFETCH(bool, secure);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, verdict);
        const RedirectRule rule(static_cast<QNetworkRequest::RedirectPolicy>(policy), secure);
        QCOMPARE(int(rule.check(QUrl(from), QUrl(to))), verdict);
    }
};

QTEST_MAIN(TestKavuRedirectRule)
#include "test_kavu_redirect_rule.moc"
