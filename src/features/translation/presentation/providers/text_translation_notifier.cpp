/*
 * Keeps the text cards, their translations and the history as one state value: each edit copies
 * the state, changes the copy and hands it to setState. Texts and results are joined by integer
 * keys, not by position, so a result still finds its text after cards are added, removed or
 * swapped. A run works on a snapshot taken at its start, awaits the service, then merges its
 * answers into the state as it stands by then, because the user can edit while it waits.
 */
#include "features/translation/presentation/providers/text_translation_notifier.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "features/translation/presentation/providers/translation_providers.h"

// The text and its key are appended together, since both lists are read with the same index. The
// counter only counts up, so a removed card's key does not come back.
void TextTranslationNotifier::addText()
{
    TextTranslationState next = state();
    next.texts.append(QString());
    next.textKeys.append(m_nextKey++);
    setState(std::move(next));
}

void TextTranslationNotifier::updateText(int index, const QString &text)
{
    TextTranslationState next = state();
    if (index < 0 || index >= next.texts.size())
        return;
    next.texts[index] = text;
    // An edit takes down the last failure message but leaves earlier results standing.
    next.errorMessage.reset();
    setState(std::move(next));
}

void TextTranslationNotifier::removeText(int index)
{
    TextTranslationState next = state();
    if (next.texts.size() < 2 || index < 0 || index >= next.texts.size())
        return;
    // The key has to be read before the removal, as it is the only link from the text to its
    // result.
    const int key = next.textKeys.at(index);
    next.texts.removeAt(index);
    next.textKeys.removeAt(index);
    // With text keys 1, 4, 5 and result keys 1, 5, removing index 2 takes key 5 and so result 1. A
    // text that was blank in the last run has no result and gives -1.
    const int result = int(next.resultKeys.indexOf(key));
    if (result >= 0) {
        next.resultKeys.removeAt(result);
        if (result < next.results.size())
            next.results.removeAt(result);
        if (result < next.detectedLanguages.size())
            next.detectedLanguages.removeAt(result);
    }
    setState(std::move(next));
}

void TextTranslationNotifier::setSourceLanguage(const QString &code)
{
    TextTranslationState next = state();
    next.sourceLanguage = code;
    setState(std::move(next));
}

void TextTranslationNotifier::setTargetLanguage(const QString &code)
{
    TextTranslationState next = state();
    next.targetLanguage = code;
    setState(std::move(next));
}

void TextTranslationNotifier::swapLanguages()
{
    const TextTranslationState &current = state();
    TextTranslationState next = current;
    // "auto" names no language to translate into, so auto to zh becomes zh to en, while fr to zh
    // becomes zh to fr.
    next.targetLanguage = current.sourceLanguage == QLatin1String("auto") ? QStringLiteral("en")
                                                                          : current.sourceLanguage;
    next.sourceLanguage = current.targetLanguage;
    // Without results only the languages change places and the texts stay.
    if (!current.results.isEmpty()) {
        // The translations become the texts and their sources the results,
        // each result keeping the key of the text it now stands under.
        next.texts = current.results;
        next.textKeys.clear();
        next.results.clear();
        next.resultKeys.clear();
        // With texts 1, 2, 3 of which 2 was blank, the results carry keys 1 and 3, so two cards
        // remain, both under new keys. A run still waiting holds the old keys, and its results are
        // dropped when it merges.
        for (qsizetype i = 0; i < current.results.size(); ++i) {
            const int key = m_nextKey++;
            next.textKeys.append(key);
            const int position = i < current.resultKeys.size() ? int(current.textKeys.indexOf(current.resultKeys.at(i)))
                                                               : -1;
            next.results.append(position >= 0 ? current.texts.at(position) : QString());
            next.resultKeys.append(key);
        }
    }
    setState(std::move(next));
}

QCoro::Task<> TextTranslationNotifier::translate()
{
    auto self = retain();
    // A copy, not a reference, because the state can change at each co_await below.
    const TextTranslationState start = state();
    QStringList pending;
    QList<int> pendingKeys;
    for (qsizetype i = 0; i < start.texts.size(); ++i) {
        // Blankness is judged on the trimmed text, but the text is sent as typed. Both pending
        // lists grow together, so index i means the same card in each.
        if (start.texts.at(i).trimmed().isEmpty())
            continue;
        pending.append(start.texts.at(i));
        pendingKeys.append(start.textKeys.at(i));
    }
    if (pending.isEmpty())
        co_return;

    TextTranslationState busy = start;
    busy.isTranslating = true;
    busy.errorMessage.reset();
    setState(busy);

    // The run keeps the pair and the route it started with.
    const QString source = start.sourceLanguage;
    const QString target = start.targetLanguage;
    const TranslationMode mode = ref().read(translationModeProvider);
    const std::optional<LLMTranslationConfig> config = ref().read(llmTranslationConfigProvider);

    // Starts from the current state, so edits made during the run and the earlier results survive
    // a failure.
    const auto failWith = [this](const QString &message) {
        TextTranslationState next = state();
        next.isTranslating = false;
        next.errorMessage = message;
        setState(std::move(next));
    };

    QStringList results;
    QStringList detected;
    try {
        TranslationFacadeGrpcService *service = ref().read(translationFacadeServiceProvider);
        // The first route sends one request per text, in order, and an error at any of them
        // discards the answers before it. It dereferences the config, so usesLlmRoute may be true
        // only when one is set.
        if (usesLlmRoute(mode, config)) {
            for (const QString &text : pending) {
                auto call =
                    service->translateWithLLM(config->providerId, newTranslationRequestId(), source, target, text);
                const translationpb::TranslateWithLLMResponse response = co_await call;
                if (!mounted())
                    co_return;
                if (response.has_error()) {
                    failWith(safePublicMessage(response.error()));
                    co_return;
                }
                results.append(QString::fromStdString(response.translated_text()));
                detected.append(source);
            }
        } else {
            auto call = service->translateBatch(newTranslationRequestId(), source, target, pending);
            const translationpb::TranslateBatchResponse response = co_await call;
            if (!mounted())
                co_return;
            if (response.has_error()) {
                failWith(safePublicMessage(response.error()));
                co_return;
            }
            for (const auto &result : response.results()) {
                results.append(QString::fromStdString(result.translated_text()));
                detected.append(QString::fromStdString(result.detected_source_language()));
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!mounted())
            co_return;
        failWith(translationText(ref(), QStringLiteral("translation.error_translate_failed"),
                                 QStringLiteral("翻译失败: {error}"),
                                 {{QStringLiteral("error"), publicErrorMessage(error)}}));
        co_return;
    }

    // A result without a text of its own has no card to stand under.
    const qsizetype paired = std::min(pending.size(), results.size());
    TextTranslationState next = state();
    QList<TranslationRecord> history;
    next.results.clear();
    next.detectedLanguages.clear();
    next.resultKeys.clear();
    for (qsizetype i = 0; i < paired; ++i) {
        const QString language = i < detected.size() && !detected.at(i).isEmpty() ? detected.at(i) : source;
        // Recorded before the check for removed texts, so the history also keeps translations
        // whose card is gone.
        history.append({pending.at(i), results.at(i), language, target, 0});
        // A text removed during the run takes its result along.
        if (!next.textKeys.contains(pendingKeys.at(i)))
            continue;
        next.results.append(results.at(i));
        next.detectedLanguages.append(i < detected.size() ? detected.at(i) : QString());
        next.resultKeys.append(pendingKeys.at(i));
    }
    // New records come first and older ones fill the room left. The lower bound of 0 matters
    // because mid takes a length of -1 as "to the end"; the cut below handles a run that alone
    // exceeds the limit.
    history.append(next.history.mid(0, std::max<qsizetype>(0, kTranslationHistoryLimit - history.size())));
    next.history = history.mid(0, kTranslationHistoryLimit);
    next.isTranslating = false;
    setState(std::move(next));
}

void TextTranslationNotifier::clearHistory()
{
    TextTranslationState next = state();
    next.history.clear();
    setState(std::move(next));
}

const NotifierProvider<TextTranslationNotifier> textTranslationProvider;
