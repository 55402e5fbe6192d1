/*
 * Loads an SRT file into cues and translates them batch by batch, publishing the merged cues after
 * each answer. Two counters decide whether a late answer still matters: m_loadTicket for file
 * reads and m_generation for translation runs. A successful load, a new run and clear each advance
 * m_generation, which silences the run before. Cancelling only lowers isTranslating, which the
 * batch loop checks before each request.
 */
#include "features/translation/presentation/providers/subtitle_translation_notifier.h"

#include "core/async/background.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/file/text_file_io.h"
#include "features/translation/domain/srt_format.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include <algorithm>

QCoro::Task<> SubtitleTranslationNotifier::loadSrtFile(const QString &path, const QString &fileName)
{
    auto self = retain();
    // Both strings are copied because the references may be gone once the read has suspended this
    // coroutine.
    const QString filePath = path;
    const QString name = fileName;
    const std::uint64_t ticket = ++m_loadTicket;
    SubtitleTranslationState cleared = state();
    cleared.errorMessage.reset();
    setState(std::move(cleared));

    std::exception_ptr failure;
    QList<SubtitleEntry> cues;
    try {
        // Reading and parsing both happen in the background task, which captures its own copy of
        // the path. An exception from it is kept and turned into a message after the ticket check.
        auto read = runInBackground([filePath] { return Srt::parse(TextFileIo::readUtf8(filePath)); });
        cues = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load decides; this one is forgotten.
    if (!mounted() || ticket != m_loadTicket)
        co_return;
    SubtitleTranslationState next = state();
    // A failed read or a file without usable cues changes only the message: the cues loaded before
    // stay, and a translation running over them continues.
    if (failure) {
        next.errorMessage = translationText(ref(), QStringLiteral("translation.error_file_read_failed"),
                                            QStringLiteral("读取文件失败: {error}"),
                                            {{QStringLiteral("error"), publicErrorMessage(failure)}});
    } else if (cues.isEmpty()) {
        next.errorMessage = translationText(ref(), QStringLiteral("translation.error_srt_parse_failed"),
                                            QStringLiteral("未能解析到字幕条目，请确认文件格式为 SRT"));
    } else {
        // A run over the old cues ends here; its late answer is dropped.
        ++m_generation;
        next.loadedFileName = name;
        next.entries = cues;
        next.translatedCount = 0;
        next.isTranslating = false;
        next.errorMessage.reset();
    }
    setState(std::move(next));
}

QCoro::Task<> SubtitleTranslationNotifier::translateAll()
{
    auto self = retain();
    if (state().entries.isEmpty())
        co_return;
    // Any earlier run now holds an older number and returns at its next check without touching the
    // state.
    const std::uint64_t generation = ++m_generation;
    SubtitleTranslationState busy = state();
    busy.isTranslating = true;
    busy.translatedCount = 0;
    busy.errorMessage.reset();
    // Passed as a copy, since busy.entries is still needed below.
    setState(busy);

    // Results are merged into this private list, and each batch publishes it whole. That cannot
    // overwrite newly loaded cues, because a load advances m_generation and this run then stops.
    QList<SubtitleEntry> working = busy.entries;
    int finished = 0;
    for (qsizetype position = 0; position < working.size(); position += kBatchSize) {
        if (!state().isTranslating)
            break;
        // The last batch may be shorter: if kBatchSize were 20, 45 cues would go out as 20, 20 and
        // 5.
        const qsizetype size = std::min<qsizetype>(kBatchSize, working.size() - position);
        QStringList texts;
        texts.reserve(size);
        for (qsizetype j = 0; j < size; ++j)
            texts.append(working.at(position + j).originalText);
        // The languages are read for each batch, so a change during the run applies from the next
        // request on.
        const SubtitleTranslationState &current = state();
        try {
            TranslationFacadeGrpcService *service = ref().read(translationFacadeServiceProvider);
            auto call = service->translateBatch(newTranslationRequestId(), current.sourceLanguage,
                                                current.targetLanguage, texts);
            const translationpb::TranslateBatchResponse response = co_await call;
            // Must come before any use of the answer: after the wait the notifier may be
            // unmounted, or the cues may belong to another file or run.
            if (!mounted() || generation != m_generation)
                co_return;
            // An error ends the whole run, but the batches published earlier keep their
            // translations and their count.
            if (response.has_error()) {
                SubtitleTranslationState failed = state();
                failed.isTranslating = false;
                failed.errorMessage = safePublicMessage(response.error());
                setState(std::move(failed));
                co_return;
            }
            // Results are matched to cues by position. Three results for five texts fill the first
            // three cues and leave the other two as they were; surplus results are ignored.
            const qsizetype merged = std::min<qsizetype>(size, response.results_size());
            for (qsizetype j = 0; j < merged; ++j) {
                SubtitleEntry &entry = working[position + j];
                entry.translatedText = QString::fromStdString(response.results(int(j)).translated_text());
                entry.isTranslated = true;
            }
            // Only cues that got a translation count.
            finished += int(merged);
            // Taken from the current state, so a cancel made during the wait keeps isTranslating
            // false and the loop stops at its next check.
            SubtitleTranslationState next = state();
            next.entries = working;
            next.translatedCount = finished;
            setState(std::move(next));
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!mounted() || generation != m_generation)
                co_return;
            SubtitleTranslationState failed = state();
            failed.isTranslating = false;
            failed.errorMessage = translationText(ref(), QStringLiteral("translation.error_translate_failed"),
                                                  QStringLiteral("翻译失败: {error}"),
                                                  {{QStringLiteral("error"), publicErrorMessage(error)}});
            setState(std::move(failed));
            co_return;
        }
    }
    if (!mounted() || generation != m_generation)
        co_return;
    SubtitleTranslationState done = state();
    done.isTranslating = false;
    setState(std::move(done));
}

// The generation stays the same, so the batch already sent is still merged when its answer
// arrives; only further batches are held back.
void SubtitleTranslationNotifier::cancelTranslation()
{
    SubtitleTranslationState next = state();
    next.isTranslating = false;
    setState(std::move(next));
}

void SubtitleTranslationNotifier::clear()
{
    // Both counters advance so that neither a pending read nor a running translation can refill
    // the emptied state. The languages return to their defaults as well.
    ++m_generation;
    ++m_loadTicket;
    setState(SubtitleTranslationState());
}

void SubtitleTranslationNotifier::setSourceLanguage(const QString &code)
{
    SubtitleTranslationState next = state();
    next.sourceLanguage = code;
    setState(std::move(next));
}

void SubtitleTranslationNotifier::setTargetLanguage(const QString &code)
{
    SubtitleTranslationState next = state();
    next.targetLanguage = code;
    setState(std::move(next));
}

const NotifierProvider<SubtitleTranslationNotifier> subtitleTranslationProvider;
