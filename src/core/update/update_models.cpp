/*
 * Turns updater and node agent JSON into plain structs, testing field types before converting.
 * Malformed check output or service status raises FormatError, while an unusable installed version
 * falls back to a fixed text. The id from clientComponentId selects the manifest entry to read.
 */
#include "core/update/update_models.h"

#include "base/errors.h"

#include <QtCore/QJsonArray>

QString clientComponentId(ClientComponent component)
{
    switch (component) {
    case ClientComponent::ui:
        return QStringLiteral("ui");
    case ClientComponent::nodeAgent:
        return QStringLiteral("node_agent");
    }
    // Without a default branch, compilers can warn about an enumerator that has no case.
    return {};
}

ComponentUpdateCheck ComponentUpdateCheck::fromUpdaterJson(const QJsonObject &json, ClientComponent component,
                                                           const QString &currentVersion)
{
    const QJsonValue manifest = json.value(QStringLiteral("manifest"));
    if (!manifest.isObject())
        throw FormatError(QStringLiteral("updater 缺少 manifest"));
    const QJsonValue components = manifest.toObject().value(QStringLiteral("components"));
    if (!components.isArray())
        throw FormatError(QStringLiteral("updater 缺少 components"));
    const QString id = clientComponentId(component);
    QJsonValue version;
    for (const QJsonValue &entry : components.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        // Comparing with a QJsonValue also tests the type, so a numeric name does not match. A
        // matching entry without a text version is passed over, and a later duplicate can still
        // supply one.
        if (object.value(QStringLiteral("name")) == QJsonValue(id)
            && object.value(QStringLiteral("version")).isString()) {
            version = object.value(QStringLiteral("version"));
            break;
        }
    }
    const QJsonValue releaseId = manifest.toObject().value(QStringLiteral("release_id"));
    const QJsonValue available = json.value(QStringLiteral("available"));
    // version stays null when no entry matched, so an absent component is rejected here too, even
    // if available is false.
    if (!version.isString() || !releaseId.isString() || !available.isBool())
        throw FormatError(QStringLiteral("updater 返回字段无效"));
    return {component, currentVersion, version.toString(), available.toBool(), releaseId.toString()};
}

NodeAgentBackgroundServiceStatus NodeAgentBackgroundServiceStatus::fromJson(const QJsonObject &json)
{
    const QJsonValue installed = json.value(QStringLiteral("installed"));
    const QJsonValue running = json.value(QStringLiteral("running"));
    // manager must be there as text, but its value is not kept.
    if (!json.value(QStringLiteral("manager")).isString() || !installed.isBool() || !running.isBool())
        throw FormatError(QStringLiteral("node_agent service status 字段无效"));
    return {installed.toBool(), running.toBool()};
}

QString installedVersionFromStatus(const QJsonValue &json)
{
    const QJsonValue version = json.toObject().value(QStringLiteral("product_version"));
    // Trimming serves only the test; the text is returned with its spaces.
    if (json.isObject() && version.isString() && !version.toString().trimmed().isEmpty())
        return version.toString();
    return QStringLiteral("1.0.0");
}
