/*
 * Defines the providers and helpers the translation notifiers and views share: the service, the
 * language list, the mode, the model configuration, translated texts and request ids.
 */
#include "features/translation/presentation/providers/translation_providers.h"

#include "core/i18n/language_providers.h"

#include <QtCore/QUuid>

const FutureProvider<QList<LanguageInfo>> supportedLanguagesProvider{[](Ref &ref) -> QCoro::Task<QList<LanguageInfo>> {
    TranslationFacadeGrpcService *service = ref.read(translationFacadeServiceProvider);
    auto load = service->getSupportedLanguages();
    co_return co_await load;
}};

QString translationText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args)
{
    const std::optional<I18nService> tables = ref.read(effectiveI18nProvider);
    // Both branches fill in the arguments, so callers pass them the same way whether or not tables
    // are loaded.
    return tables ? tables->tr(key, fallback, args) : fillPlaceholders(fallback, args);
}

QString newTranslationRequestId()
{
    // Without braces the id has 36 characters, in groups of 8-4-4-4-12.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const Provider<TranslationFacadeGrpcService *> translationFacadeServiceProvider{
    [](Ref &) { return &TranslationFacadeGrpcService::instance(); }};
const NotifierProvider<TranslationModeNotifier> translationModeProvider;
const NotifierProvider<LlmTranslationConfigNotifier> llmTranslationConfigProvider;
