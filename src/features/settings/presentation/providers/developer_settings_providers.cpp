/*
 * Reads and writes two user flags that are stored as text. Both providers read through readFlag,
 * and both setters write through setFlag, which then invalidates the matching provider so that the
 * stored value is read again.
 */
#include "features/settings/presentation/providers/developer_settings_providers.h"

namespace {

// The key is a reference held across a co_await; both callers pass constants that outlive it.
QCoro::Task<bool> readFlag(Ref &ref, const QString &key)
{
    UserPreferenceStore *store = ref.watch(userPreferenceStoreProvider);
    QCoro::Task<std::optional<QString>> read = store->getSetting(key);
    // A setting that was never stored is nullopt, which does not equal "true" and so reads as off.
    const std::optional<QString> value = co_await read;
    // Exact: "TRUE" or "1" are off.
    co_return value == QStringLiteral("true");
}

} // namespace

const FutureProvider<bool> developerModeProvider{
    [](Ref &ref) -> QCoro::Task<bool> { return readFlag(ref, kDeveloperModeSettingKey); }};

const FutureProvider<bool> experimentalFeaturesProvider{
    [](Ref &ref) -> QCoro::Task<bool> { return readFlag(ref, kExperimentalFeaturesSettingKey); }};

DeveloperSettingsActions::DeveloperSettingsActions(ProviderContainer &container)
    : m_container(container)
{
}

QCoro::Task<bool> DeveloperSettingsActions::setDeveloperMode(bool enabled)
{
    return setFlag(kDeveloperModeSettingKey, enabled, &developerModeProvider);
}

QCoro::Task<bool> DeveloperSettingsActions::setExperimentalFeatures(bool enabled)
{
    return setFlag(kExperimentalFeaturesSettingKey, enabled, &experimentalFeaturesProvider);
}

QCoro::Task<bool> DeveloperSettingsActions::setFlag(QString key, bool enabled, const FutureProvider<bool> *flag)
{
    // Taken before the wait, so that nothing after it needs this object; the container still has
    // to be alive.
    ProviderContainer &container = m_container;
    UserPreferenceStore *store = container.read(userPreferenceStoreProvider);
    bool stored = false;
    try {
        QCoro::Task<bool> write = store->setSetting(key, enabled ? QStringLiteral("true") : QStringLiteral("false"));
        stored = co_await write;
    } catch (...) {
        // The provider is refreshed on failure too, and the caller still gets the exception.
        container.invalidate(*flag);
        throw;
    }
    // Whatever the answer, show what the node agent holds now.
    container.invalidate(*flag);
    co_return stored;
}

const Provider<std::shared_ptr<DeveloperSettingsActions>> developerSettingsActionsProvider{
    [](Ref &ref) { return std::make_shared<DeveloperSettingsActions>(ref.container()); }};
