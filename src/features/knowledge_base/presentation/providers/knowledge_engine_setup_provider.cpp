/*
 * Brings the knowledge engine's plug-ins into a running state through the plug-in manager's
 * providers. prepare() matches the capability table against the market catalogue, reads the
 * installed plug-ins, then installs or starts them one after another in table order. Any obstacle
 * ends the run with a KnowledgeEngineSetupException, and plug-ins already handled stay as they
 * are. The table's row order is shared by the enum lookup and the progress reports.
 */
#include "features/knowledge_base/presentation/providers/knowledge_engine_setup_provider.h"

#include "core/state/provider_awaiters.h"
#include "features/plugin_manager/presentation/providers/plugin_manager_providers.h"

#include <optional>

namespace {

// Must equal the number of rows in knowledgeEngineCapabilities(), since it is the total in each
// progress report.
constexpr int kCapabilityCount = 3;

} // namespace

// Rows must stay in the order of the KnowledgeEngineCapability enumerators, because the lookup
// below uses the enumerator's value as the index. The table is built on the first call, and the
// returned reference stays valid until program exit.
const QList<KnowledgeEngineCapabilityInfo> &knowledgeEngineCapabilities()
{
    static const QList<KnowledgeEngineCapabilityInfo> table{
        {KnowledgeEngineCapability::searchableContent, QStringLiteral("text_embedding"),
         QStringLiteral("kb.quick_setup.search"), QStringLiteral("kb.quick_setup.component.text_embedding")},
        {KnowledgeEngineCapability::contentUnderstanding, QStringLiteral("analysis"),
         QStringLiteral("kb.quick_setup.understand"), QStringLiteral("kb.quick_setup.component.analysis")},
        {KnowledgeEngineCapability::imageTextRecognition, QStringLiteral("image_ocr"),
         QStringLiteral("kb.quick_setup.image_text"), QStringLiteral("kb.quick_setup.component.image_ocr")},
    };
    return table;
}

const KnowledgeEngineCapabilityInfo &knowledgeEngineCapabilityInfo(KnowledgeEngineCapability capability)
{
    // contentUnderstanding has the value 1 and so picks the second row, "analysis".
    return knowledgeEngineCapabilities().at(static_cast<int>(capability));
}

// The missing ids are kept only for componentUnavailable; for serviceUnavailable they are dropped,
// so missingComponents() is empty.
KnowledgeEngineSetupException::KnowledgeEngineSetupException(KnowledgeEngineSetupFailure failure,
                                                             QStringList missingComponents)
    : AppException(failure == KnowledgeEngineSetupFailure::serviceUnavailable
                       ? QStringLiteral("knowledge engine service unavailable")
                       : QStringLiteral("knowledge engine component unavailable"))
    , m_failure(failure)
    , m_missing(failure == KnowledgeEngineSetupFailure::componentUnavailable ? std::move(missingComponents)
                                                                             : QStringList())
{
}

// Uses the kind serviceUnavailable as well, so only a non-empty operationError() tells a failed
// start or install from an unreadable list. An empty text makes the two look alike.
KnowledgeEngineSetupException KnowledgeEngineSetupException::operationFailed(QString text)
{
    KnowledgeEngineSetupException failure(KnowledgeEngineSetupFailure::serviceUnavailable);
    failure.m_operationError = std::move(text);
    return failure;
}

// Stores a reference, so the container must outlive the controller and any prepare() still
// running.
PluginKnowledgeEngineSetupController::PluginKnowledgeEngineSetupController(ProviderContainer &container)
    : m_container(container)
{
}

QCoro::Task<KnowledgeEngineSetupResult> PluginKnowledgeEngineSetupController::prepare(OnProgress onProgress)
{
    ProviderContainer &container = m_container;
    // The whole catalogue: a market search typed elsewhere must not hide a component.
    SettledValue<QList<MarketPlugin>> marketRead(container, marketPluginCatalogProvider);
    const AsyncValue<QList<MarketPlugin>> market = co_await std::move(marketRead);
    // An error may come with an older value, so having a value is not enough to go on.
    if (!market.hasValue() || market.hasError())
        throw KnowledgeEngineSetupException::serviceUnavailable();
    QList<MarketPlugin> chosen;
    QStringList missing;
    for (const KnowledgeEngineCapabilityInfo &info : knowledgeEngineCapabilities()) {
        std::optional<MarketPlugin> match;
        for (const MarketPlugin &plugin : market.value()) {
            if (plugin.info.pluginId == info.pluginId) {
                match = plugin;
                break;
            }
        }
        // Every row is searched before anything is thrown, so the exception names all absent
        // components at once.
        if (match)
            chosen << *match;
        else
            missing << info.pluginId;
    }
    // Thrown before any install or start, so an incomplete market changes nothing. Past this point
    // chosen has one entry per table row, in the same order, which the index used for progress
    // relies on.
    if (!missing.isEmpty())
        throw KnowledgeEngineSetupException(KnowledgeEngineSetupFailure::componentUnavailable, missing);

    SettledValue<QList<InstalledPlugin>> installedRead(container, installedPluginsProvider);
    const AsyncValue<QList<InstalledPlugin>> installed = co_await std::move(installedRead);
    if (!installed.hasValue() || installed.hasError())
        throw KnowledgeEngineSetupException::serviceUnavailable();
    // A local copy taken once before the loop; present points into it and stays valid across the
    // awaits.
    const QList<InstalledPlugin> installedList = installed.value();

    for (int i = 0; i < chosen.size(); ++i) {
        const MarketPlugin plugin = chosen.at(i);
        PluginOperationNotifier &operations = container.notifier(pluginOperationProvider);
        // The catalogue's flag decides between start and install; the installed list only tells
        // whether the plug-in runs.
        if (plugin.installed) {
            const InstalledPlugin *present = nullptr;
            for (const InstalledPlugin &entry : installedList) {
                if (entry.info.pluginId == plugin.info.pluginId) {
                    present = &entry;
                    break;
                }
            }
            // A plug-in that is still starting counts as running and is not started again. One
            // missing from the installed list counts as not running, so a start is tried.
            const bool running = present
                                 && (present->runStatus == PluginRunStatus::connected
                                     || present->runStatus == PluginRunStatus::silent
                                     || present->runStatus == PluginRunStatus::starting);
            if (!running) {
                auto start = operations.startPlugin(plugin.info.pluginId);
                const bool started = co_await std::move(start);
                // The operation reports only false; its text is read from the provider's state
                // straight afterwards, and is empty if none was set.
                if (!started)
                    throw KnowledgeEngineSetupException::operationFailed(
                        container.read(pluginOperationProvider).error.value_or(QString()));
            }
        } else {
            auto install = operations.installMarketPluginWithConfirmation(plugin);
            const bool done = co_await std::move(install);
            if (!done)
                throw KnowledgeEngineSetupException::operationFailed(
                    container.read(pluginOperationProvider).error.value_or(QString()));
        }
        // Reported after the step has succeeded, also for a plug-in that was already running: the
        // first row gives 1 of 3, the last 3 of 3. The callback may be empty.
        if (onProgress)
            onProgress({knowledgeEngineCapabilities().at(i).capability, i + 1, kCapabilityCount});
    }
    co_return KnowledgeEngineSetupResult{};
}

const Provider<std::shared_ptr<KnowledgeEngineSetupController>> knowledgeEngineSetupControllerProvider{
    [](Ref &ref) -> std::shared_ptr<KnowledgeEngineSetupController> {
        return std::make_shared<PluginKnowledgeEngineSetupController>(ref.container());
    }};
