/*
 * Decides the interface language, keeps it in the local store and on the node agent, and supplies
 * the matching translation tables to the state providers. At start-up resolveInitialLanguage picks
 * a language; later LanguageNotifier::set switches the state first and saves afterwards. A change
 * of languageProvider makes i18nProvider load new tables on a worker, and effectiveI18nProvider
 * chooses which tables to show meanwhile. The i18n::tr functions read that last provider and fall
 * back to built-in text when it has none.
 */
#include "core/i18n/language_providers.h"

#include "core/async/background.h"
#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/services/settings_grpc_service.h"
#include "core/services/user_preference_store_provider.h"
#include "platform/platform.h"
#include "platform/preference_store.h"

namespace {

// The node agent's key for the interface language.
const QString kNodeAgentLanguageKey = QStringLiteral("ui.language");

} // namespace

PreferenceStore *platformPreferenceStore()
{
    return Platform::instance().preferences.get();
}

QCoro::Task<I18nService> loadTranslationsInBackground(Language language)
{
    // The language is captured by value, so the worker does not depend on this coroutine's frame.
    QCoro::Task<I18nService> load = runInBackground([language] { return I18nService::load(language); });
    co_return co_await load;
}

Language LanguageBootstrap::detectSystemLanguage()
{
    // The list of interface languages is asked first because the system locale can describe
    // regional formats in another language than the one the user reads.
    const QStringList preferred = QLocale::system().uiLanguages();
    return AppLanguage::fromLocale(preferred.isEmpty() ? QLocale::system() : QLocale(preferred.first()));
}

QCoro::Task<Language> LanguageBootstrap::resolveInitialLanguage(PreferenceStore &store)
{
    const std::optional<int> stored = store.getInt(kBootstrapLanguageKey);
    // A cached number that is no longer a supported language counts as no cached choice.
    const std::optional<Language> cached = stored ? AppLanguage::fromStorageValue(*stored) : std::nullopt;
    QCoro::Task<std::optional<Language>> fromAgent = LanguageNotifier::loadFromNodeAgent();
    const std::optional<Language> agent = co_await fromAgent;
    // With no answer from the agent and LANGUAGE_ZH_TW in the cache, the result is LANGUAGE_ZH_TW;
    // with neither, it is the detected language.
    const Language chosen = AppLanguage::forApplication(agent.value_or(cached.value_or(detectSystemLanguage())));
    store.setInt(kBootstrapLanguageKey, int(chosen));
    // An agent without a usable value, or one that could not be read, is sent the chosen language.
    // The write is not awaited, so its outcome does not affect the value returned.
    if (!agent)
        fireAndForget(LanguageNotifier::syncToNodeAgent(chosen));
    co_return chosen;
}

bool LanguageBootstrap::cache(PreferenceStore &store, Language language)
{
    try {
        store.throwUnlessKept(store.setInt(kBootstrapLanguageKey, int(language)));
        return true;
    } catch (const std::exception &error) {
        // set() answers that the choice was not kept; the cause is said here.
        Log::w(QStringLiteral("界面语言未保存到本机"), LogError(error));
        return false;
    }
}

Language LanguageNotifier::build()
{
    return ref().watch(bootstrapLanguageProvider);
}

QCoro::Task<bool> LanguageNotifier::set(Language language)
{
    // Held in the coroutine frame until the sync has finished, which can be long after the caller
    // moved on.
    auto self = retain();
    const Language chosen = AppLanguage::forApplication(language);
    // The state changes before anything is saved, so the interface switches even when both writes
    // fail; the result only tells whether the choice was kept.
    setState(chosen);
    PreferenceStore *store = ref().read(languagePreferenceStoreProvider);
    // Without a store this is false, and so is the final result, but the agent is still sent the
    // language.
    const bool cached = store && LanguageBootstrap::cache(*store, chosen);
    UserPreferenceStore *agent = ref().read(userPreferenceStoreProvider);
    QCoro::Task<bool> sync = syncToNodeAgent(*agent, chosen);
    const bool synced = co_await sync;
    co_return (cached && synced);
}

QCoro::Task<std::optional<Language>> LanguageNotifier::loadFromNodeAgent()
{
    try {
        QCoro::Task<std::optional<QString>> read = SettingsGrpcService::instance().getSetting(kNodeAgentLanguageKey);
        const std::optional<QString> value = co_await read;
        // Text that is not the number of a supported language reads the same as no setting.
        co_return AppLanguage::fromStorageValue(value);
    } catch (const std::exception &error) {
        // No answer from the node agent: as if it held no choice.
        Log::w(QStringLiteral("节点代理未给出界面语言"), LogError(error));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> LanguageNotifier::syncToNodeAgent(Language language)
{
    GrpcUserPreferenceStore store(SettingsGrpcService::instance());
    QCoro::Task<bool> sync = syncToNodeAgent(store, language);
    // The store is a local that the inner task uses by reference. Awaiting here keeps it alive
    // until the write ends; returning the task unawaited would leave it with a dangling reference.
    const bool stored = co_await sync;
    co_return stored;
}

QCoro::Task<bool> LanguageNotifier::syncToNodeAgent(UserPreferenceStore &store, Language language)
{
    try {
        // The store's answer counts: a refused write is no success.
        QCoro::Task<bool> write = store.setSetting(kNodeAgentLanguageKey, AppLanguage::storageValue(language));
        const bool stored = co_await write;
        co_return stored;
    } catch (const std::exception &error) {
        // Not synced: set() answers that the choice was not kept.
        Log::w(QStringLiteral("界面语言未同步到节点代理"), LogError(error));
        co_return false;
    }
}

namespace i18n {

QString tr(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args)
{
    const std::optional<I18nService> tables = ref.watch(effectiveI18nProvider);
    return tables ? tables->tr(key, fallback, args) : fallbackText(key, fallback, args);
}

QString tr(ProviderContainer *container, const QString &key, const QString &fallback, const TrArgs &args)
{
    if (container) {
        try {
            const std::optional<I18nService> tables = container->read(effectiveI18nProvider);
            if (tables)
                return tables->tr(key, fallback, args);
        } catch (const std::exception &) {
            Log::w(QStringLiteral("翻译表读取失败，使用内置文本"), LogError(std::current_exception()));
        }
    }
    return fallbackText(key, fallback, args);
}

} // namespace i18n

// The lambda puts off Platform::instance() until the provider is read, so it does not run during
// static initialisation.
const Provider<PreferenceStore *> languagePreferenceStoreProvider{[](Ref &) { return platformPreferenceStore(); }};
const Provider<Language> bootstrapLanguageProvider{[](Ref &) { return LanguageBootstrap::detectSystemLanguage(); }};
// Empty by default, in which case i18nProvider loads the tables itself.
const Provider<std::optional<I18nService>> bootstrapI18nProvider{[](Ref &) { return std::optional<I18nService>(); }};
const NotifierProvider<LanguageNotifier> languageProvider{{.dependencies = {&bootstrapLanguageProvider}}};
const FutureProvider<I18nService> i18nProvider{
    [](Ref &ref) -> QCoro::Task<I18nService> {
        const Language language = ref.watch(languageProvider);
        const std::optional<I18nService> bootstrap = ref.watch(bootstrapI18nProvider);
        // Tables already at hand for this language spare the worker load and the wait for it.
        if (bootstrap && bootstrap->language() == language)
            co_return *bootstrap;
        QCoro::Task<I18nService> load = loadTranslationsInBackground(language);
        co_return co_await load;
    },
    {.dependencies = {&languageProvider, &bootstrapI18nProvider}}};
const Provider<std::optional<I18nService>> effectiveI18nProvider{
    [](Ref &ref) -> std::optional<I18nService> {
        const Language language = ref.watch(languageProvider);
        const AsyncValue<I18nService> loaded = ref.watch(i18nProvider);
        const std::optional<I18nService> bootstrap = ref.watch(bootstrapI18nProvider);
        const I18nService *latest = loaded.valueOrNull();
        // Tables in the current language come first, whether loaded or bootstrap. Only then are
        // tables in another language used: after a switch from Chinese to English, Chinese texts
        // can remain until the English ones arrive, which avoids dropping to built-in fallbacks in
        // between.
        if (latest && latest->language() == language)
            return *latest;
        if (bootstrap && bootstrap->language() == language)
            return bootstrap;
        if (latest)
            return *latest;
        return bootstrap;
    },
    {.dependencies = {&languageProvider, &i18nProvider, &bootstrapI18nProvider}}};
const Provider<QLocale> localeProvider{[](Ref &ref) { return AppLanguage::locale(ref.watch(languageProvider)); },
                                       {.dependencies = {&languageProvider}}};
