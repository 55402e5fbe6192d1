/*
 * Runs the file tab's queue by publishing changed copies of one FileTranslationState. Files enter
 * as idle; translateAll and retranslateFile both pass them to translateSingleFile, which marks the
 * file as translating, opens a progress stream, gathers its text and settles the file as done or
 * error. The state can change while a stream runs, so files are found again by id after a wait
 * instead of through a kept position or reference. Failures of the service end up in the file's
 * own status, so one bad file does not stop the queue.
 */
#include "features/translation/presentation/providers/file_translation_notifier.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include <algorithm>

int translateFileOutputFormatValue(FileOutputFormat format)
{
    // There is no default label, so a compiler can warn when a new format lacks a case. The return
    // after the switch covers a value outside the enumerators.
    switch (format) {
    case FileOutputFormat::same:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_SAME;
    case FileOutputFormat::markdown:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_MD;
    case FileOutputFormat::txt:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_TXT;
    case FileOutputFormat::html:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_HTML;
    case FileOutputFormat::docx:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_DOCX;
    case FileOutputFormat::pdf:
        return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_PDF;
    }
    return translationpb::TRANSLATE_FILE_OUTPUT_FORMAT_SAME;
}

// The new items keep the default idle status, which is what translateAll looks for. Paths are not
// compared, so adding the same file twice queues two items, each with an id requested for it.
void FileTranslationNotifier::addFiles(const QList<FileToTranslate> &files)
{
    FileTranslationState next = state();
    for (const FileToTranslate &file : files) {
        FileTranslateItem item;
        item.id = newTranslationRequestId();
        item.name = file.name;
        item.path = file.path;
        item.mimeType = translationMimeTypeForExtension(file.ext);
        next.files.append(item);
    }
    setState(std::move(next));
}

void FileTranslationNotifier::removeFile(const QString &id)
{
    FileTranslationState next = state();
    next.files.removeIf([&id](const FileTranslateItem &item) { return item.id == id; });
    setState(std::move(next));
}

// Applies a change to the item with this id in a copy of the state. When the id is gone, nothing
// is published, so a result that arrives after its file was removed disappears quietly.
template <typename Change>
void FileTranslationNotifier::updateFile(const QString &id, Change change)
{
    FileTranslationState next = state();
    bool found = false;
    for (FileTranslateItem &item : next.files) {
        if (item.id == id) {
            change(item);
            found = true;
        }
    }
    if (found)
        setState(std::move(next));
}

QCoro::Task<> FileTranslationNotifier::retranslateFile(const QString &id)
{
    auto self = retain();
    // The parameter is a reference and may not outlive a suspension of this coroutine, so the id
    // is copied first.
    const QString fileId = id;
    // The old text and error are dropped before the new run, because a failing run sets only the
    // status and the message and would leave the previous translation in place.
    updateFile(fileId, [](FileTranslateItem &item) {
        item.status = FileTranslateStatus::idle;
        item.translatedContent.reset();
        item.errorMessage.reset();
    });
    auto run = translateSingleFile(fileId);
    co_await run;
}

QCoro::Task<> FileTranslationNotifier::translateAll()
{
    auto self = retain();
    // The ids are collected up front, so files added during the run wait for the next one. Files
    // already done or failed are left out; a failed one goes through retranslateFile.
    QStringList ids;
    for (const FileTranslateItem &item : state().files) {
        if (item.status == FileTranslateStatus::idle)
            ids.append(item.id);
    }
    if (ids.isEmpty())
        co_return;
    FileTranslationState busy = state();
    busy.isTranslatingAll = true;
    setState(std::move(busy));
    for (const QString &id : ids) {
        if (!mounted())
            co_return;
        // The queue is looked up again on each turn, since the previous file's wait may have let a
        // removal through. With ids a, b, c and b removed while a runs, c follows a directly.
        const auto &files = state().files;
        if (std::none_of(files.cbegin(), files.cend(), [&id](const FileTranslateItem &f) { return f.id == id; }))
            continue;
        auto run = translateSingleFile(id);
        co_await run;
    }
    if (!mounted())
        co_return;
    // Starts from the current state, not from the copy made before the loop, which would bring
    // back old statuses and removed files.
    FileTranslationState done = state();
    done.isTranslatingAll = false;
    setState(std::move(done));
}

QCoro::Task<> FileTranslationNotifier::translateSingleFile(QString id)
{
    auto self = retain();
    const auto &files = state().files;
    const auto found =
        std::find_if(files.cbegin(), files.cend(), [&id](const FileTranslateItem &f) { return f.id == id; });
    if (found == files.cend())
        co_return;
    // A copy is needed because updateFile publishes a new state next, after which the iterator
    // into the old list must not be used.
    const FileTranslateItem item = *found;
    updateFile(id, [](FileTranslateItem &entry) { entry.status = FileTranslateStatus::translating; });

    const TranslationMode mode = ref().read(translationModeProvider);
    const std::optional<LLMTranslationConfig> config = ref().read(llmTranslationConfigProvider);
    // Read after the status change, and everything needed is copied into args before the first
    // wait. Later edits to the languages or the output settings therefore do not reach this file's
    // request.
    const FileTranslationState &current = state();
    TranslateFileArguments args;
    args.fileName = item.name;
    args.filePath = item.path;
    args.outputDir = current.outputConfig.outputDir;
    args.outputFormat = static_cast<translationpb::TranslateFileOutputFormat>(
        translateFileOutputFormatValue(current.outputConfig.format));
    args.preserveLayout = current.outputConfig.preserveLayout;
    args.requestId = newTranslationRequestId();
    args.sourceLanguage = current.sourceLanguage;
    args.targetLanguage = current.targetLanguage;
    args.translateCodeBlocks = current.outputConfig.translateCodeBlocks;

    // The stream's end decides: a done message gives the whole text, an error
    // record or a stream error fails the file.
    struct Outcome
    {
        QString text;
        bool done = false;
        std::optional<QString> failure;
    };
    // Shared by the callbacks and this coroutine, so a callback that still holds it never points
    // into a finished coroutine frame.
    auto outcome = std::make_shared<Outcome>();
    try {
        // Opening the stream can throw before there is anything to subscribe to; the catch below
        // turns that into a failure of this file too. The config is dereferenced only once
        // usesLlmRoute has confirmed it holds a provider.
        TranslationFacadeGrpcService *service = ref().read(translationFacadeServiceProvider);
        Stream<translationpb::TranslateFileProgress> progress =
            usesLlmRoute(mode, config) ? service->translateFileWithLLM(args, config->providerId)
                                       : service->translateFileStream(args);
        AsyncResult<void> ended;
        StreamSubscription subscription = progress.subscribe(
            [outcome, ended](const translationpb::TranslateFileProgress &message) mutable {
                // The first verdict stands: messages after an error record or after done add no
                // text.
                if (outcome->failure || outcome->done)
                    return;
                if (message.has_error()) {
                    outcome->failure = safePublicMessage(message.error());
                    // An error record ends the wait at once, without waiting for the stream to
                    // close.
                    ended.resolve();
                    return;
                }
                // Each message carries a further piece, appended in order of arrival: "Hel" then
                // "lo" gives "Hello". The done message's own piece is added before the flag is
                // set, and the wait goes on until the stream ends.
                outcome->text += QString::fromStdString(message.translated_text());
                if (message.done())
                    outcome->done = true;
            },
            [outcome, ended](const std::exception_ptr &error) mutable {
                // A stream error after done does not undo the finished text; it only ends the
                // wait.
                if (!outcome->failure && !outcome->done)
                    outcome->failure = publicErrorMessage(error);
                ended.resolve();
            },
            [ended]() mutable { ended.resolve(); });
        co_await ended;
        subscription.cancel();
    } catch (...) {
        outcome->failure = publicErrorMessage(std::current_exception());
    }
    if (!mounted())
        co_return;
    // A stream that closes with neither done nor an error counts as unfinished. The pieces
    // received so far are not stored, so a partial text is not shown as a complete translation.
    if (!outcome->failure && !outcome->done)
        outcome->failure = publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("文件翻译未完成"))));
    updateFile(id, [&outcome](FileTranslateItem &entry) {
        if (outcome->failure) {
            entry.status = FileTranslateStatus::error;
            entry.errorMessage = outcome->failure;
        } else {
            entry.status = FileTranslateStatus::done;
            entry.translatedContent = outcome->text;
            entry.errorMessage.reset();
        }
    });
}

// A file being translated is not interrupted; its result finds no item, and translateAll skips the
// ids still to come.
void FileTranslationNotifier::clearAll()
{
    FileTranslationState next = state();
    next.files.clear();
    setState(std::move(next));
}

// Applies from the next file that starts, also in the middle of a translateAll run.
void FileTranslationNotifier::setOutputConfig(const FileTranslationOutputConfig &config)
{
    FileTranslationState next = state();
    next.outputConfig = config;
    setState(std::move(next));
}

void FileTranslationNotifier::setSourceLanguage(const QString &code)
{
    FileTranslationState next = state();
    next.sourceLanguage = code;
    setState(std::move(next));
}

void FileTranslationNotifier::setTargetLanguage(const QString &code)
{
    FileTranslationState next = state();
    next.targetLanguage = code;
    setState(std::move(next));
}

const NotifierProvider<FileTranslationNotifier> fileTranslationProvider;
