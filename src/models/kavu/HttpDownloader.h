#pragma once
// Runs one download: a probe GET learns the file's name, length and whether
// the server takes byte ranges; then the partial file "<path>.part" is
// continued with a range request, started over, or found complete, and the
// real request is sent through the placeholder response that exec returned.
// A file already at the path with the announced length counts as complete;
// one of another length is moved to the partial file first.
//
// The probe is sent only when it can tell something the real request does
// not: the file's name (no path was given), or whether a file on disk (at the
// path, or its partial file) is complete or may be continued. A fresh
// download to a path (a picture, a package not begun) sends the real request
// at once: one request, on a connection later downloads use again (a probe
// ended at its head closes its connection).
//
// The probe reads no body: it is stopped as soon as its head has come (a
// small read buffer holds what came with the head), and it carries the
// download's size limit. The download's stall clock and time-out run on the
// placeholder from the moment its first transfer (the probe, or the real
// request) gets a connection, so they count the probe too; they stand still
// while a transfer of it waits for a connection.
//
// Lives on the client's thread as a child of the placeholder.

#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include "models/kavu/HttpRequest.h"

namespace Kavu {

class HttpResponse;

class HttpDownloader : public QObject {
    Q_OBJECT
public:
    explicit HttpDownloader(const HttpRequest& request, QObject* parent = nullptr);

    // Sends the probe; returns the placeholder response.
    HttpResponse* start();
    // Stops a download that is still probing: the handlers hear the cancel.
    void cancel();
    // Stops a download that is still probing with that failure (its stall
    // clock or time-out ran out): no real request follows.
    void stop(QNetworkReply::NetworkError code, const QString& text);

    const QString& fileName() const { return file_name_; }

private slots:
    void onResponse(QNetworkReply::NetworkError code);
    void onHead(QList<QNetworkReply::RawHeaderPair> headerForPair);
    void onHead(QMap<QString, QString> headerForMap);
    void onReadyRead(QNetworkReply* reply);

private:
    // Whether the probe is sent (see above).
    bool needsProbe() const;
    // The probe's head has come: decide, and stop the probe before its body.
    void onProbeHead();
    void decide(QNetworkReply* probe_reply);
    void readHeaders(const QList<QNetworkReply::RawHeaderPair>& pairs);
    void proceed();
    // Without a path from the caller, the file takes the announced name.
    void EnsurePath();

    HttpRequest request_;
    bool accepts_ranges_ = false;
    QString file_name_;
    qint64 announced_length_ = 0;
    bool has_length_ = false;
    QList<QNetworkReply::RawHeaderPair> header_pairs_;
    QMap<QString, QString> header_map_;
    HttpResponse* placeholder_ = nullptr;
    QPointer<HttpResponse> probe_;
    bool decided_ = false;
    bool complete_ = false;
    bool too_large_ = false;  // the announced length is over the request's limit
    // Set by stop(): the failure the download ends with instead of sending.
    QNetworkReply::NetworkError stop_code_ = QNetworkReply::NoError;
    QString stop_text_;
    bool proceeded_ = false;
};

}  // namespace Kavu
