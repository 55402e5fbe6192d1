/*
 * Turns the plug-in messages received as protobuf into plain Qt value types, and computes the next
 * state of a running operation. MarketPlugin::fromPb hands its nested message to
 * PluginInfo::fromPb, which derives the category from the worker type. Both enum mappings end in a
 * default, so a number they don't list still gives a valid value. copyWith stands apart from the
 * wire and touches only its own members and the changes passed in.
 */
#include "features/plugin_manager/domain/plugin_models.h"

#include "protocol/wire/timestamps.h"

namespace {

namespace pluginspb = tessaramundelion::client::plugins;

// Makes emptiness the sign of absence, so callers test the optional and never the text.
std::optional<QString> nonEmpty(const std::string &text)
{
    return text.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(text));
}

} // namespace

PluginCategory pluginCategoryFromWorkerType(WorkerType workerType)
{
    switch (workerType) {
    case pluginspb::WORKER_TYPE_ANALYSIS:
        return PluginCategory::analysis;
    case pluginspb::WORKER_TYPE_EMBEDDING:
    case pluginspb::WORKER_TYPE_TEXT_EMBEDDING:
    case pluginspb::WORKER_TYPE_IMAGE_EMBEDDING:
        return PluginCategory::embedding;
    case pluginspb::WORKER_TYPE_ASR:
    case pluginspb::WORKER_TYPE_TTS:
    case pluginspb::WORKER_TYPE_TRANSLATION:
    case pluginspb::WORKER_TYPE_RERANK:
        return PluginCategory::ai;
    case pluginspb::WORKER_TYPE_IMAGE_OCR:
        return PluginCategory::processing;
    // Worker types without a case land here, the same category a default-built PluginInfo has.
    default:
        return PluginCategory::utility;
    }
}

// The parameter is a plain int, so one switch can mix WORKER_STATUS_ constants with
// PLUGIN_RUN_STATUS_UPGRADING. Two cases with equal values would not compile.
PluginRunStatus pluginRunStatusFromPb(int workerStatus)
{
    switch (workerStatus) {
    case pluginspb::WORKER_STATUS_NOT_INSTALLED:
        return PluginRunStatus::notInstalled;
    case pluginspb::WORKER_STATUS_STARTING:
        return PluginRunStatus::starting;
    case pluginspb::WORKER_STATUS_RUNNING:
        return PluginRunStatus::connected;
    case pluginspb::WORKER_STATUS_DISCONNECTED:
        return PluginRunStatus::disconnected;
    case pluginspb::WORKER_STATUS_SILENT:
        return PluginRunStatus::silent;
    case pluginspb::WORKER_STATUS_ERROR:
        return PluginRunStatus::error;
    case pluginspb::PLUGIN_RUN_STATUS_UPGRADING:
        return PluginRunStatus::upgrading;
    // Covers a stopped worker as well as numbers without a case.
    default:
        return PluginRunStatus::stopped;
    }
}

PluginInfo PluginInfo::fromPb(const pluginspb::PluginInfo &message)
{
    PluginInfo info;
    info.pluginId = QString::fromStdString(message.plugin_id());
    info.workerType = message.worker_type();
    info.name = QString::fromStdString(message.name());
    info.version = QString::fromStdString(message.version());
    info.description = QString::fromStdString(message.description());
    info.author = QString::fromStdString(message.author());
    info.iconUrl = nonEmpty(message.icon_url());
    info.homepageUrl = nonEmpty(message.homepage_url());
    info.license = nonEmpty(message.license());
    for (const std::string &tag : message.tags())
        info.tags << QString::fromStdString(tag);
    // Reads info.workerType, so it must follow that assignment; earlier it would map the zero
    // value.
    info.category = pluginCategoryFromWorkerType(info.workerType);
    return info;
}

MarketPlugin MarketPlugin::fromPb(const pluginspb::management::MarketPluginInfo &message)
{
    MarketPlugin plugin;
    plugin.info = PluginInfo::fromPb(message.info());
    plugin.installed = message.installed();
    plugin.downloadCount = message.download_count();
    plugin.rating = message.rating();
    plugin.ratingCount = message.rating_count();
    plugin.publishedAt = dateTimeFromTimestamp(message.published_at());
    // The getter of an unset submessage returns a default instance, which would be converted as if
    // it were a real time; the check leaves updatedAt absent instead.
    if (message.has_updated_at())
        plugin.updatedAt = dateTimeFromTimestamp(message.updated_at());
    plugin.packageSize = message.package_size();
    plugin.installedVersion = nonEmpty(message.installed_version());
    plugin.changelog = nonEmpty(message.changelog());
    plugin.updateAvailable = message.update_available();
    for (const std::string &shot : message.screenshots())
        plugin.screenshots << QString::fromStdString(shot);
    return plugin;
}

// From a state with pluginId "a", an error and progress 0.4, copyWith(true) gives a loading state
// that still has pluginId "a" but neither error nor progress.
PluginOperationState PluginOperationState::copyWith(bool loading, const Changes &changes) const
{
    PluginOperationState next;
    next.isLoading = loading;
    // An absent value means "keep", so pluginId can be replaced here but not cleared.
    next.pluginId = changes.pluginId ? changes.pluginId : pluginId;
    next.canRetry = changes.canRetry.value_or(canRetry);
    next.error = changes.error;
    next.message = changes.message;
    next.progress = changes.progress;
    next.stageMessage = changes.stageMessage;
    return next;
}
