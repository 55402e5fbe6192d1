#pragma once

#include "core/i18n/i18n_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The result of the start-up sequence.
class AppBootstrapSnapshot final
{
public:
    AppBootstrapSnapshot(Language language, I18nService i18n)
        : m_language(language)
        , m_i18n(std::move(i18n))
    {
    }

    Language language() const { return m_language; }
    const I18nService &i18n() const { return m_i18n; }

private:
    Language m_language;
    I18nService m_i18n;
};

// The steps of the sequence, bound to the real layers by default; tests
// replace single steps. A telemetry operation is an opaque handle (null when
// telemetry is off).
struct AppBootstrapSteps
{
    std::function<QCoro::Task<std::shared_ptr<void>>()> startTelemetry;
    std::function<void(std::shared_ptr<void>)> completeTelemetry;
    std::function<void(std::shared_ptr<void>)> failTelemetry;
    std::function<QCoro::Task<>()> initializeNodeAgent;
    std::function<QCoro::Task<Language>()> resolveInitialLanguage;
    std::function<QCoro::Task<I18nService>(Language)> loadTranslations;

    static AppBootstrapSteps defaults();
};

// Telemetry, the node agent (a failure only logs), the language and its
// translations; fails with the error of the language or translation step.
QCoro::Task<AppBootstrapSnapshot> loadApplicationBootstrap(AppBootstrapSteps steps = AppBootstrapSteps::defaults());
