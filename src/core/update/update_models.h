#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

// The two parts of the client that the updater replaces.
enum class ClientComponent { ui, nodeAgent };

// The component's name on the updater's command line and in its manifest.
QString clientComponentId(ClientComponent component);

struct ComponentUpdateCheck
{
    ClientComponent component = ClientComponent::ui;
    QString currentVersion;
    QString version; // what the manifest offers
    bool available = false;
    QString releaseId;

    // Reads the updater's "check" output; throws FormatError on a bad shape.
    static ComponentUpdateCheck fromUpdaterJson(const QJsonObject &json, ClientComponent component,
                                                const QString &currentVersion);

    bool operator==(const ComponentUpdateCheck &) const = default;
};

struct NodeAgentBackgroundServiceStatus
{
    bool installed = false;
    bool running = false;

    // Needs "manager" text and the two booleans; throws FormatError otherwise.
    static NodeAgentBackgroundServiceStatus fromJson(const QJsonObject &json);

    bool operator==(const NodeAgentBackgroundServiceStatus &) const = default;
};

// What a finished bounded process left behind.
struct ProcessResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;

    bool operator==(const ProcessResult &) const = default;
};

// The installed version from the updater's "status" output; "1.0.0" when it
// holds no usable "product_version".
QString installedVersionFromStatus(const QJsonValue &json);
