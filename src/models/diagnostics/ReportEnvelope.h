#pragma once
// The bytes sent to the report service for one usage event: an envelope of
// three lines, the envelope header, the item header and the event itself,
// each a compact JSON object in UTF-8:
//
//     {"event_id":"<32 hex>"}
//     {"type":"event","length":<payload bytes>,"content_type":"application/json"}
//     {"event_id":...,"timestamp":...,"level":"info","message":"import_audio",
//      "release":"Vynoa 3@3.1.4","contexts":{"context_property":{...}},...}
//
// The queue stores exactly these bytes and sends them unchanged, so an event
// written before a restart is sent as it was built.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace vynoa {

class SentryEvent;

class ReportEnvelope {
public:
    // "Vynoa 3@" and the version.
    static QString Release();
    // A new event id: 32 lower-case hexadecimal digits.
    static QString NewEventId();

    // The event of a usage record. The extras go under
    // contexts.context_property by their type: bool as a boolean, int as an
    // integer, float and double as numbers, anything else as its text.
    // `user` is added when not empty.
    static QJsonObject BuildEvent(const SentryEvent& event, const QString& event_id, const QDateTime& time,
                                  const QJsonObject& user);
    static QJsonValue ExtraToJson(const QVariant& value);

    // The envelope of one event.
    static QByteArray Pack(const QString& event_id, const QJsonObject& event);

    // Whether bytes read back from the queue folder are one envelope as Pack
    // makes them: the three lines, the item's length matching its payload,
    // the same event id in header and event. A damaged or foreign file is
    // not sent.
    static bool IsWellFormed(const QByteArray& envelope);
};

}  // namespace vynoa
