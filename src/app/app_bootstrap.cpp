/*
 * Runs the start-up steps in a fixed order and supplies their default bindings. The telemetry
 * handle obtained first is passed to exactly one closing step at the end of an ordinary run:
 * complete after language and translations have loaded, fail when either throws. Errors from the
 * telemetry start and the node agent are logged and the sequence goes on.
 */
#include "app/app_bootstrap.h"

#include "base/errors.h"
#include "core/async/uncaught_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/telemetry/telemetry_reporter.h"
#include "platform/preference_store.h"

namespace {

// The cast relies on the handle having been made by the default startTelemetry. A replaced start
// step that returns another type needs its own complete and fail steps.
std::optional<TelemetryOperation> telemetryOperation(const std::shared_ptr<void> &operation)
{
    if (!operation)
        return std::nullopt;
    return *static_cast<const TelemetryOperation *>(operation.get());
}

} // namespace

AppBootstrapSteps AppBootstrapSteps::defaults()
{
    AppBootstrapSteps steps;
    steps.startTelemetry = []() -> QCoro::Task<std::shared_ptr<void>> {
        QCoro::Task<std::optional<TelemetryOperation>> start = TelemetryReporter::instance().start();
        const std::optional<TelemetryOperation> operation = co_await start;
        co_return operation ? std::make_shared<TelemetryOperation>(*operation) : nullptr;
    };
    // Neither is awaited: start-up never waits for telemetry.
    steps.completeTelemetry = [](std::shared_ptr<void> operation) {
        fireAndForget(TelemetryReporter::instance().complete(telemetryOperation(operation)));
    };
    steps.failTelemetry = [](std::shared_ptr<void> operation) {
        fireAndForget(TelemetryReporter::instance().fail(telemetryOperation(operation)));
    };
    steps.initializeNodeAgent = [] { return ::initializeNodeAgent(); };
    steps.resolveInitialLanguage = []() -> QCoro::Task<Language> {
        PreferenceStore *store = platformPreferenceStore();
        // The throw lands in the language step of loadApplicationBootstrap, so a missing store
        // fails the whole start-up.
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
    // Stays null when the start step throws, and the default closing steps then pass on an empty
    // optional.
    std::shared_ptr<void> telemetry;
    try {
        QCoro::Task<std::shared_ptr<void>> start = steps.startTelemetry();
        telemetry = co_await start;
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("启动遥测操作失败"), LogError(error));
    }
    try {
        QCoro::Task<> init = steps.initializeNodeAgent();
        co_await init;
    } catch (const std::exception &error) {
        Log::e(QStringLiteral("initializeNodeAgent 初始化失败，将以离线模式启动"), LogError(error, true));
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<Language> resolve = steps.resolveInitialLanguage();
        // The language must be known first, because the translations are loaded for it.
        const Language language = co_await resolve;
        QCoro::Task<I18nService> load = steps.loadTranslations(language);
        I18nService i18n = co_await load;
        steps.completeTelemetry(telemetry);
        co_return AppBootstrapSnapshot(language, std::move(i18n));
    } catch (...) {
        // Keeping the exception pointer preserves the error's type, so the caller receives the
        // original error after telemetry has been told.
        failure = std::current_exception();
    }
    steps.failTelemetry(telemetry);
    std::rethrow_exception(failure);
}
