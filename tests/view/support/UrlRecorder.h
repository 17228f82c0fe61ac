#pragma once
// Takes the addresses of one scheme that the code under test hands to the
// desktop (QDesktopServices::openUrl), for as long as it lives, so that no
// browser or file manager opens:
//
//     test::UrlRecorder recorder(QStringLiteral("https"));
//     QTest::mouseClick(manual_button, Qt::LeftButton);
//     QCOMPARE(recorder.urls, QList<QUrl>{QUrl(URL_USER_MANUAL)});
//
// UI thread.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace vynoa::test {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme);
    ~UrlRecorder() override;

    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url);

private:
    QString scheme_;
};

}  // namespace vynoa::test
