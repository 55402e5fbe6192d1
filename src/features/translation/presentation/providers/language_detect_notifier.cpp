/*
 * Detects the language of the entered text and publishes the candidates or an error message. Two
 * counters guard the wait for the service: m_run tells whether a newer detection has taken over,
 * and m_inputRevision whether the text was edited. A replaced run publishes nothing, while a run
 * whose text was edited still has to end the busy state.
 */
#include "features/translation/presentation/providers/language_detect_notifier.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "protocol/translation/translation_rules.h"

void LanguageDetectNotifier::setInputText(const QString &text)
{
    // Leaves m_run and isDetecting alone: the detection under way stays the current one and clears
    // the flag itself.
    ++m_inputRevision;
    LanguageDetectState next = state();
    next.inputText = text;
    next.errorMessage.reset();
    next.results.clear();
    setState(std::move(next));
}

QCoro::Task<> LanguageDetectNotifier::detect()
{
    auto self = retain();
    const QString text = state().inputText;
    if (text.trimmed().isEmpty())
        co_return;
    const std::uint64_t run = ++m_run;
    // Suppose run 1 starts at revision 3. An edit makes the revision 4, so run 1 finishes without
    // results. A second detect makes m_run 2, so run 1 returns early and leaves isDetecting to run
    // 2.
    const std::uint64_t revision = m_inputRevision;
    LanguageDetectState busy = state();
    busy.isDetecting = true;
    busy.errorMessage.reset();
    busy.results.clear();
    setState(std::move(busy));

    LanguageDetectState next;
    try {
        TranslationFacadeGrpcService *service = ref().read(translationFacadeServiceProvider);
        auto call = service->detectLanguage(text);
        const translationpb::DetectLanguageResponse response = co_await call;
        if (!mounted() || run != m_run)
            co_return;
        // Read again after the wait, so that text typed meanwhile is kept.
        next = state();
        if (response.has_error()) {
            next.errorMessage = safePublicMessage(response.error());
        } else {
            for (const auto &language : response.detected_languages())
                next.results.append({QString::fromStdString(language.language_code()), detectedLanguageLabel(language),
                                     language.confidence()});
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!mounted() || run != m_run)
            co_return;
        next = state();
        next.errorMessage = translationText(ref(), QStringLiteral("translation.error_detect_failed"),
                                            QStringLiteral("检测失败: {error}"),
                                            {{QStringLiteral("error"), publicErrorMessage(error)}});
    }
    next.isDetecting = false;
    // The text changed meanwhile: its detection belongs to another text.
    if (revision != m_inputRevision) {
        next.results.clear();
        next.errorMessage.reset();
    }
    setState(std::move(next));
}

const NotifierProvider<LanguageDetectNotifier> languageDetectProvider;
