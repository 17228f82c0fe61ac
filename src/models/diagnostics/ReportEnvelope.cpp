/*
 * Turns a usage record into the JSON of one event, frames it as an envelope, and checks stored
 * bytes against that same framing. The id from NewEventId has to go into both BuildEvent and Pack,
 * because IsWellFormed compares the id in the envelope header with the one in the event. Pack and
 * IsWellFormed form a pair: a change to the line layout, the length rule or the id format in one
 * has to be matched in the other.
 */
#include "models/diagnostics/ReportEnvelope.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaType>
#include <QRegularExpression>
#include <QUuid>

#include "models/diagnostics/SentryEvent.h"

namespace vynoa {
namespace {

// The JSON object of one line; false for anything else.
bool ParseObject(const QByteArray& line, QJsonObject* object) {
    QJsonParseError error;
    // fromJson also reports an error for text after the first JSON value, so a line with trailing
    // data fails here. The caller's object stays untouched on failure.
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    *object = document.object();
    return true;
}

bool IsEventId(const QJsonValue& value) {
    static const QRegularExpression kId(QStringLiteral("^[0-9a-f]{32}$"));
    return value.isString() && kId.match(value.toString()).hasMatch();
}

}  // namespace

QString ReportEnvelope::Release() {
    return QStringLiteral("Vynoa 3@3.1.4");
}

QString ReportEnvelope::NewEventId() {
    // Id128 prints the UUID without braces or dashes, which leaves the 32 lower-case digits that
    // IsEventId requires.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// The stored type decides, not what the value could be converted to: the string "5" stays text
// while the int 5 becomes a number. A 64-bit 9007199254740993 goes out as text, since a reader
// that holds numbers as doubles would round it to 9007199254740992.
QJsonValue ReportEnvelope::ExtraToJson(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    default:
        // 64-bit integers too: the service keeps them as text, exactly.
        return value.toString();
    }
}

QJsonObject ReportEnvelope::BuildEvent(const SentryEvent& event, const QString& event_id, const QDateTime& time,
                                       const QJsonObject& user) {
    QJsonObject properties;
    const QVariantMap& extras = event.GetExtras();
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        properties.insert(it.key(), ExtraToJson(it.value()));
    }
    QJsonObject object;
    object.insert(QStringLiteral("event_id"), event_id);
    // Converting to UTC first makes the text independent of the local zone: 10:00:00.250 at UTC+2
    // is written as 08:00:00.250Z.
    object.insert(QStringLiteral("timestamp"), time.toUTC().toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("platform"), QStringLiteral("native"));
    object.insert(QStringLiteral("level"), SentryEvent::LevelText(event.GetLevel()));
    object.insert(QStringLiteral("message"), QString::fromStdString(event.GetName()));
    object.insert(QStringLiteral("release"), Release());
    object.insert(QStringLiteral("contexts"), QJsonObject{{QStringLiteral("context_property"), properties}});
    object.insert(QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QStringLiteral("vynoa-report")},
                                                     {QStringLiteral("version"), QStringLiteral("3.1.4")}});
    if (!user.isEmpty()) {
        object.insert(QStringLiteral("user"), user);
    }
    return object;
}

QByteArray ReportEnvelope::Pack(const QString& event_id, const QJsonObject& event) {
    // The payload is serialized first because the item header has to state its size in bytes.
    // Compact output has no raw line breaks, and those inside strings are escaped, so '\n' can
    // separate the three lines.
    const QByteArray payload = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject header{{QStringLiteral("event_id"), event_id}};
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("event")},
                           {QStringLiteral("length"), payload.size()},
                           {QStringLiteral("content_type"), QStringLiteral("application/json")}};
    QByteArray envelope = QJsonDocument(header).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += QJsonDocument(item).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += payload;
    // This last newline is not counted in "length": a payload of {"a":1} gives length 7, followed
    // by 8 bytes.
    envelope += '\n';
    return envelope;
}

bool ReportEnvelope::IsWellFormed(const QByteArray& envelope) {
    const qsizetype header_end = envelope.indexOf('\n');
    // The second search runs only if the first newline was found; either one missing ends in
    // item_end < 0 and a rejection.
    const qsizetype item_end = header_end < 0 ? -1 : envelope.indexOf('\n', header_end + 1);
    if (item_end < 0) {
        return false;
    }
    QJsonObject header;
    QJsonObject item;
    if (!ParseObject(envelope.left(header_end), &header) ||
        !ParseObject(envelope.mid(header_end + 1, item_end - header_end - 1), &item)) {
        return false;
    }
    const QJsonValue length = item.value(QStringLiteral("length"));
    const qsizetype payload_size = envelope.size() - item_end - 1;
    // The final newline is optional. With a 7-byte payload, 8 remaining bytes ending in '\n' and 7
    // without it both give 7.
    const qsizetype expected = payload_size > 0 && envelope.endsWith('\n') ? payload_size - 1 : payload_size;
    // The length is compared as a double, so a fractional value is not rounded into a match, and
    // isDouble turns away a missing or textual length.
    if (!IsEventId(header.value(QStringLiteral("event_id"))) ||
        item.value(QStringLiteral("type")).toString() != QLatin1String("event") || !length.isDouble() ||
        length.toDouble() != static_cast<double>(expected)) {
        return false;
    }
    QJsonObject event;
    return ParseObject(envelope.mid(item_end + 1, expected), &event) &&
           event.value(QStringLiteral("event_id")) == header.value(QStringLiteral("event_id"));
}

}  // namespace vynoa
