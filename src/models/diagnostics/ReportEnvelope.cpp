#include "models/diagnostics/ReportEnvelope.h"

#include <QJsonDocument>
#include <QMetaType>
#include <QUuid>

#include "models/diagnostics/SentryEvent.h"

namespace vynoa {

QString ReportEnvelope::Release() {
    return QStringLiteral("Vynoa 3@3.1.4");
}

QString ReportEnvelope::NewEventId() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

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
    envelope += '\n';
    return envelope;
}

}  // namespace vynoa
