#include "app/app_bootstrap.h"

#include "core/connection/node_agent_connection.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/utils/errors.h"
#include "platform/preference_store.h"

AppBootstrapSteps AppBootstrapSteps::defaults()
{
    AppBootstrapSteps steps;
    // Usage telemetry binds its reporter here once it is part of the build.
    steps.startTelemetry = [] { return std::shared_ptr<void>(); };
    steps.completeTelemetry = [](std::shared_ptr<void>) {};
    steps.failTelemetry = [](std::shared_ptr<void>) {};
    steps.initializeNodeAgent = [] { return ::initializeNodeAgent(); };
    steps.resolveInitialLanguage = []() -> QCoro::Task<Language> {
        PreferenceStore *store = platformPreferenceStore();
        if (!store)
            throw StateError(QStringLiteral("偏好存储不可用"));
        QCoro::Task<Language> resolve = LanguageBootstrap::resolveInitialLanguage(*store);
        co_return co_await resolve;
    };
    steps.loadTranslations = [](Language language) { return loadTranslationsInBackground(language); };
    return steps;
}

QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap(AppBootstrapSteps steps)
{
    const std::shared_ptr<void> telemetry = steps.startTelemetry();
    try {
        QCoro::Task<> init = steps.initializeNodeAgent();
        co_await init;
    } catch (const std::exception &error) {
        Log::e(QStringLiteral("initializeNodeAgent 初始化失败，将以离线模式启动"), LogError(error, true));
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<Language> resolve = steps.resolveInitialLanguage();
        const Language language = co_await resolve;
        QCoro::Task<I18nService> load = steps.loadTranslations(language);
        I18nService i18n = co_await load;
        steps.completeTelemetry(telemetry);
        co_return AppBootstrapSnapshot(language, std::move(i18n));
    } catch (...) {
        failure = std::current_exception();
    }
    steps.failTelemetry(telemetry);
    std::rethrow_exception(failure);
}
