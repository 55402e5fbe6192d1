#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/domain/models/translation_models.h"

#include <QtCore/QList>

#include <optional>

// The service every translation state calls; tests put one over a fake client here.
extern const Provider<TranslationFacadeGrpcService *> translationFacadeServiceProvider;

// The service's list, or the built-in one; never an error.
extern const FutureProvider<QList<LanguageInfo>> supportedLanguagesProvider;

template <typename T>
class TranslationValueNotifier final : public Notifier<T>
{
public:
    explicit TranslationValueNotifier(T initial = T())
        : m_initial(std::move(initial))
    {
    }
    T build() override { return m_initial; }
    void set(T value) { this->setState(std::move(value)); }

private:
    T m_initial;
};

using TranslationModeNotifier = TranslationValueNotifier<TranslationMode>;
using LlmTranslationConfigNotifier = TranslationValueNotifier<std::optional<LLMTranslationConfig>>;

extern const NotifierProvider<TranslationModeNotifier> translationModeProvider;
extern const NotifierProvider<LlmTranslationConfigNotifier> llmTranslationConfigProvider;

// The translated text of a key, read once; without tables the fallback with
// the given arguments filled in (unknown placeholders stay as written).
QString translationText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args = {});

// A random (version 4) id for one request.
QString newTranslationRequestId();
