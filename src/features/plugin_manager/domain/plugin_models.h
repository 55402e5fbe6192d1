/*
 * Value types for plug-ins in the market, installed plug-ins and the operations on them.
 * MarketPlugin and InstalledPlugin both hold a PluginInfo by value, and the defaulted comparisons
 * descend into it, so a change in the nested info makes the outer objects unequal. Optional
 * members tell "not given" apart from an empty or zero value.
 */
#pragma once

#include "tessaramundelion/client/plugins/management/plugin_management.pb.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <optional>

using WorkerType = tessaramundelion::client::plugins::WorkerType;

// Coarser than WorkerType: several worker types share a category, so the type can't be recovered
// from it.
enum class PluginCategory { analysis, embedding, ai, processing, utility };
PluginCategory pluginCategoryFromWorkerType(WorkerType workerType);

enum class PluginRunStatus { notInstalled, stopped, starting, connected, disconnected, silent, error, upgrading };
PluginRunStatus pluginRunStatusFromPb(int workerStatus);

// A plug-in as the market and the installed list describe it.
struct PluginInfo
{
    QString pluginId;
    // The initializer gives the enum a defined zero; without it a default-built object would hold
    // an indeterminate value.
    WorkerType workerType = {};
    QString name;
    QString version;
    QString description;
    QString author;
    std::optional<QString> iconUrl;
    std::optional<QString> homepageUrl;
    std::optional<QString> license;
    QStringList tags;
    // fromPb derives this from workerType; code that changes workerType by hand must update it
    // too.
    PluginCategory category = PluginCategory::utility;

    static PluginInfo fromPb(const tessaramundelion::client::plugins::PluginInfo &message);
    bool operator==(const PluginInfo &) const = default;
};

struct MarketPlugin
{
    PluginInfo info;
    bool installed = false;
    qint64 downloadCount = 0;
    double rating = 0;
    int ratingCount = 0;
    QDateTime publishedAt;
    std::optional<QDateTime> updatedAt;
    qint64 packageSize = 0;
    // Filled from its own message field, not derived from installed, so check the optional before
    // use.
    std::optional<QString> installedVersion;
    std::optional<QString> changelog;
    bool updateAvailable = false;
    QStringList screenshots;

    static MarketPlugin fromPb(const tessaramundelion::client::plugins::management::MarketPluginInfo &message);
    bool operator==(const MarketPlugin &) const = default;
};

struct InstalledPlugin
{
    PluginInfo info;
    PluginRunStatus runStatus = PluginRunStatus::stopped;
    QDateTime installedAt;
    std::optional<QDateTime> updatedAt;
    bool updateAvailable = false;
    std::optional<QString> availableVersion;
    bool autoStart = false;
    bool enabled = false;

    bool operator==(const InstalledPlugin &) const = default;
};

// The state of the install and start operations.
struct PluginOperationState
{
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<QString> pluginId;
    // Keeps a progress of 0.0 distinct from no progress at all.
    std::optional<double> progress;
    std::optional<QString> stageMessage;
    bool canRetry = false;

    // pluginId and canRetry keep their values when not given; error,
    // message, progress and stageMessage become absent.
    struct Changes
    {
        // Three states: absent keeps the current flag, false clears it, true sets it. A plain bool
        // could not express "keep".
        std::optional<bool> canRetry;
        std::optional<QString> error;
        std::optional<QString> message;
        std::optional<QString> pluginId;
        std::optional<double> progress;
        std::optional<QString> stageMessage;
    };
    PluginOperationState copyWith(bool loading, const Changes &changes = {}) const;
    bool operator==(const PluginOperationState &) const = default;
};

// Whether an install has reached its end.
struct PluginInstallTerminalTracker
{
    bool terminal = false;
};
