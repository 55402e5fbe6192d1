/*
 * Turns a list of text lines into one output file per line, as a coroutine that reports progress
 * through m_state and the changed() signal. start() settles the output folder and takes the page's
 * settings, run() prepares the folder and renders the lines in order, and finish() frees the
 * runner and shows one notice. Two flags are kept apart: m_loopRunning guards against overlapping
 * runs, while m_state.isGenerating is what the page shows. cancel() merely sets flags that the
 * loop reads before its next line.
 */
#include "features/image_tools/ui/pages/code_batch/batch_code_runner.h"

#include "core/async/background.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/state/providers.h"
#include "core/widgets/tools/batch_output_folder.h"
#include "features/image_tools/data/services/code/batch_code_output_naming.h"
#include "features/image_tools/data/services/image_tool_operation.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

namespace {

// Creates the folder with its parents; answers the system's reason on failure.
std::optional<QString> ensureFolder(const QString &path)
{
    // An empty result means the folder is usable. Something that exists under this name without
    // being a folder is reported separately, before mkpath() is tried.
    const QFileInfo info(path);
    if (info.isDir())
        return std::nullopt;
    if (info.exists())
        return QStringLiteral("不是文件夹: ") + path;
    if (!QDir().mkpath(path))
        return QStringLiteral("无法创建文件夹: ") + path;
    return std::nullopt;
}

} // namespace

// BatchCodeTexts holds plain char pointers, so the caller must pass text that outlives the runner,
// such as string literals.
BatchCodeRunner::BatchCodeRunner(ProviderContainer &container, BatchCodeTexts texts, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_texts(texts)
{
}

BatchCodeRunner::~BatchCodeRunner() = default;

QString BatchCodeRunner::shortened(const QString &line)
{
    // The limit counts QString's UTF-16 units: 20 stay as they are, while 21 become the first 20
    // plus "...", 23 in all.
    return line.size() > 20 ? line.left(20) + QStringLiteral("...") : line;
}

QString BatchCodeRunner::failedItemsText(const QStringList &items)
{
    // mid() accepts shorter lists, so an empty list gives an empty text. Four items a, b, c, d
    // give "a, b, c...".
    QString text = items.mid(0, 3).join(QStringLiteral(", "));
    if (items.size() > 3)
        text += QStringLiteral("...");
    return text;
}

QStringList BatchCodeRunner::contentLines(const QString &text)
{
    QStringList lines;
    for (const QString &chunk : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a CRLF ending: " a \r\n\n b" gives "a" and
        // "b". Duplicates stay, in their order.
        const QString line = chunk.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

void BatchCodeRunner::cancel()
{
    if (!m_state.isGenerating)
        return;
    // m_loopRunning is left set on purpose: the line in progress still finishes and is counted,
    // and canStart() stays false until finish() runs.
    m_state.isCancelled = true;
    m_state.isGenerating = false;
    Q_EMIT changed();
}

QCoro::Task<> BatchCodeRunner::start(QStringList lines, std::function<QCoro::Task<>()> chooseFolder,
                                     std::function<Job()> job)
{
    if (lines.isEmpty() || !canStart())
        co_return;
    const QPointer<BatchCodeRunner> self(this);
    // job() is called here, again after the choice and once more for the run, so it must be cheap
    // and free of side effects.
    if (job().outputDir.isEmpty()) {
        auto choosing = chooseFolder();
        co_await choosing;
        // self comes first because the callbacks may use the page that owned this runner. An
        // outputDir that is still empty means no folder was chosen, and another run may have begun
        // during the wait.
        if (!self || job().outputDir.isEmpty() || !canStart())
            co_return;
    }
    // Settings are read after the folder choice, whereas lines were fixed when start() was called.
    const Job taken = job();
    auto running = run(lines, taken.outputDir, taken.extension, taken.render);
    co_await running;
}

QCoro::Task<> BatchCodeRunner::run(QStringList lines, QString outputDir, QString extension, RenderLine render)
{
    if (lines.isEmpty() || m_loopRunning)
        co_return;
    // The page can go during any wait below, so self is tested after each one before a member is
    // touched. Parameters and locals live in the coroutine frame and stay valid.
    const QPointer<BatchCodeRunner> self(this);
    // Set before the first wait, so that a second call is turned away from here on.
    m_loopRunning = true;
    // Without a fresh state, a cancel left from the previous run would end the loop before its
    // first line.
    m_state = BatchCodeRunState{};
    m_state.isGenerating = true;
    m_state.totalCount = int(lines.size());
    Q_EMIT changed();

    auto makeFolder = runInBackground([outputDir] { return ensureFolder(outputDir); });
    const std::optional<QString> folderError = co_await makeFolder;
    if (!self)
        co_return;
    if (folderError) {
        finish(folderError);
        co_return;
    }
    // Made once: a folder that goes mid-run ends the run, never made again.
    auto starting = BatchOutputFolder::start(outputDir);
    const BatchOutputFolder runFolder = co_await starting;
    if (!self)
        co_return;
    bool folderGone = false;
    const QString stem = QString::fromUtf8(m_texts.fallbackStem);
    // Names are matched to lines by index, so there must be one for each line, in the same order.
    const QStringList names = BatchCodeOutputNaming::uniqueFileNames(lines, extension, stem);
    for (qsizetype i = 0; i < lines.size() && !folderGone; ++i) {
        if (m_state.isCancelled)
            break;
        const QString path =
            QDir(outputDir).filePath(LiteOutputFileTarget::normalizeFileName(extension, stem, names.at(i)));
        const QString line = lines.at(i);
        // A failed line is counted and listed below.
        auto step = image_tool_operation::outcomeOf(render(line, path, runFolder.folder()));
        const auto [written, failure] = co_await step;
        if (!self)
            co_return; // the page has gone: the files written stay
        if (written) {
            ++m_state.successCount;
            m_state.generatedFiles.append(*written);
        } else {
            ++m_state.failedCount;
            m_state.failedItems.append(shortened(line));
            // The folder is looked for after a failed line, to tell a bad line from a vanished
            // folder; the latter ends the loop through its condition.
            auto looking = runFolder.gone();
            folderGone = co_await looking;
            if (!self)
                co_return;
        }
        m_state.currentIndex = int(i) + 1;
        Q_EMIT changed();
    }
    if (folderGone) {
        // Files that went with the folder are not offered as written.
        auto looking = BatchOutputFolder::lostOutputs(m_state.generatedFiles,
                                                      [](const QString &path) { return std::optional<QString>(path); });
        const QStringList lost = co_await looking;
        if (!self)
            co_return;
        for (const QString &path : lost)
            m_state.generatedFiles.removeAll(path);
        // With five lines, three written and the fourth failing as the folder goes, losing all
        // three files gives 0 successes and 4 failures. The fifth line was not tried and is in
        // neither count.
        m_state.failedCount += int(lost.size());
        m_state.successCount = int(m_state.generatedFiles.size());
        finish(runFolder.goneText(m_container), true);
        co_return;
    }
    finish(std::nullopt);
}

void BatchCodeRunner::finish(const std::optional<QString> &folderError, bool saysWhy)
{
    // Cleared before changed() is emitted, so that slots asking canStart() can enable their start
    // button again.
    m_loopRunning = false;
    const bool cancelled = m_state.isCancelled;
    m_state.isGenerating = false;
    Q_EMIT changed();
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    const int written = int(m_state.generatedFiles.size());
    // The order decides which notice wins: a folder failure beats a cancel, and a cancel beats
    // "nothing written", so cancelling before the first file is not reported as a failure.
    if (folderError && saysWhy) {
        feedback.localFailure(*folderError);
    } else if (folderError) {
        feedback.localFailure(qrText(m_container, "image_tools.qrcode.feedback.save_failed", "保存失败: {error}",
                                     {{QStringLiteral("error"), *folderError}}));
    } else if (cancelled) {
        feedback.warning(qrText(m_container, "image_tools.batch_qrcode.cancelled",
                                "已取消批量生成，已生成 {count} 个文件",
                                {{QStringLiteral("count"), QString::number(written)}}));
    } else if (written == 0) {
        feedback.localFailure(qrText(m_container, "image_tools.batch_qrcode.failed_all",
                                     "批量生成失败: {count} 条内容未生成",
                                     {{QStringLiteral("count"), QString::number(m_state.failedCount)}}));
    } else {
        const QString message = qrText(m_container, m_texts.completeKey, m_texts.completeFallback,
                                       {{QStringLiteral("success"), QString::number(written)},
                                        {QStringLiteral("failed"), QString::number(m_state.failedCount)}});
        // Eight written and two failed gives a warning; ten written and none failed gives the
        // titled success.
        if (m_state.failedCount > 0)
            feedback.warning(message);
        else
            feedback.success(message,
                             {.title = qrText(m_container, "image_tools.batch_qrcode.complete_title", "批量生成完成")});
    }
}
