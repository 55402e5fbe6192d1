// Times the assistant's stream folding: a long answer (prose with fenced code
// and JSON) arrives as many small deltas, and every event produces the new
// message the way the chat does. Reports the total and the slowest event, for
// 100 KB in 2,000 deltas and 1 MB in 20,000 deltas; with folding that grows
// with the answer, the second run takes about ten times the first.
//   assistant_bench stream
// The upload mode frames a 1 GiB file through the attachment upload stream
// into a listener that drops the frames, in a child process, beside split(1)
// cutting the same file into 256 KiB pieces that go to /dev/null; and a child
// that only starts, for the program's own baseline memory.
//   assistant_bench upload [file]
// The thread mode loads a 10,000-message thread in 100 pages from a fake run
// service into the message list, in a child process, beside jq counting the
// same messages written as JSON; then masks a 20 MB diagnostic report beside
// sed -E with the report's four patterns.
//   assistant_bench thread
#include "bench_support.h"
#include "core/async/stream.h"
#include "features/llm/data/services/attachment_upload.h"
#include "features/llm/domain/diagnostic_export.h"
#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"
#include "protocol/llm/wire_text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Appends whole paragraphs until the text is long enough, then cuts it to exactly the wanted
// length. The text is plain ASCII, so QString's count of UTF-16 units equals the byte count. Each
// paragraph brings prose and a C++ block; paragraphs 3, 6, 9 and so on add a JSON block.
QString answerOfSize(qsizetype bytes)
{
    QString text;
    int paragraph = 0;
    while (text.size() < bytes) {
        ++paragraph;
        for (int line = 0; line < 6; ++line) {
            text += QStringLiteral("Paragraph %1, line %2: the run explains what it did and why it chose this way.\n")
                        .arg(paragraph)
                        .arg(line);
        }
        text += QStringLiteral("\n```cpp\n");
        for (int line = 0; line < 8; ++line)
            text += QStringLiteral("    int value%1 = compute(%1, \"step\"); // keeps the cache warm\n").arg(line);
        text += QStringLiteral("```\n\n");
        if (paragraph % 3 == 0) {
            text += QStringLiteral("```json\n{\n  \"id\": %1,\n  \"name\": \"result\",\n  \"items\": [1, 2, 3],\n"
                                   "  \"nested\": {\"ok\": true, \"score\": 0.75}\n}\n```\n\n")
                        .arg(paragraph);
        }
    }
    // The loop stops only after a full paragraph, so the text usually overshoots. The cut can fall
    // inside a fence, and the answer may then end with a code block still open.
    text.truncate(bytes);
    return text;
}

struct RunFigures
{
    double totalMs = 0;
    double worstUs = 0;
    bool correct = false;
};

// Feeds the answer slice by slice to StreamEventHandler, then a completed event, carrying the same
// message and session state from one event to the next. The total covers slicing and the clock
// calls too; the worst figure covers a single handleEvent call only.
RunFigures foldAnswer(const QString &answer, int deltas)
{
    // Rounded up so that the slices cover the whole answer, which can make them fewer than asked
    // for: 102,400 characters in 2,000 deltas gives a step of 52 and 1,970 events. deltas must not
    // be zero.
    const qsizetype step = (answer.size() + deltas - 1) / deltas;
    ChatMessage message;
    message.id = QStringLiteral("assistant");
    message.role = MessageRole::assistant;
    message.isStreaming = true;
    message.status = MessageStatus::streaming;
    message.currentPhase = StreamPhase::init;
    StreamSessionState state;

    using Clock = std::chrono::steady_clock;
    RunFigures figures;
    const auto started = Clock::now();
    auto fold = [&](const StreamEvent &event) {
        const auto before = Clock::now();
        // The message is moved in and the result taken back. A second reference kept here would
        // make Qt's implicitly shared strings copy the whole text at the next append, and that
        // cost would show up as folding time.
        message = StreamEventHandler::handleEvent(event, std::move(message), state);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
        figures.worstUs = std::max(figures.worstUs, us);
    };
    for (qsizetype at = 0; at < answer.size(); at += step) {
        StreamEvent event;
        event.phase = StreamPhase::llmDelta;
        event.contentDelta = answer.mid(at, step);
        fold(event);
    }
    StreamEvent done;
    done.phase = StreamPhase::completed;
    fold(done);
    figures.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    // Compared only after the total was taken, so cleaning the whole text in one go does not count
    // as folding time.
    figures.correct = message.content == MessageSanitizer::visibleContent(answer);
    return figures;
}

int stream()
{
    const struct
    {
        const char *label;
        qsizetype bytes;
        int deltas;
    } runs[] = {{"100 KB", 100 * 1024, 2000}, {"1 MB", 1024 * 1024, 20000}};
    double totals[2] = {};
    std::printf("%-8s %8s %12s %16s\n", "answer", "deltas", "total ms", "worst event us");
    for (int i = 0; i < 2; ++i) {
        const QString answer = answerOfSize(runs[i].bytes);
        foldAnswer(answer, runs[i].deltas); // warm-up
        // Only this second pass is reported; the first one's result is dropped.
        const RunFigures figures = foldAnswer(answer, runs[i].deltas);
        totals[i] = figures.totalMs;
        std::printf("%-8s %8d %12.2f %16.1f%s\n", runs[i].label, runs[i].deltas, figures.totalMs, figures.worstUs,
                    figures.correct ? "" : "  (content differs from the whole-text result)");
    }
    // The text grows 10.24 times and the deltas 10 times, so folding with a constant cost per
    // character lands near 10. Work that went over the whole text again at every delta would come
    // out near 100.
    std::printf("1 MB / 100 KB: %.1fx (target: at most about 12x)\n", totals[1] / totals[0]);
    return 0;
}

// The child: frames the whole file and drops every frame.
int uploadChild(QCoreApplication &app, const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    llmpb::UploadRunAttachmentRequest metadata;
    metadata.mutable_metadata()->set_declared_size(size);
    Stream<llmpb::UploadRunAttachmentRequest> frames =
        attachmentUploadFrames(std::move(metadata), size, fileBlockReader(path));
    // Counts payload bytes only. A frame that carries no chunk adds 0, because protobuf returns an
    // empty value for an unset bytes field.
    qint64 received = 0;
    int result = 1;
    // The callbacks capture received, result and app by reference, so these must stay alive as
    // long as the subscription; all of them live until the event loop returns.
    StreamSubscription subscription = frames.subscribe(
        [&received](const llmpb::UploadRunAttachmentRequest &frame) { received += qint64(frame.chunk().size()); },
        [&app](std::exception_ptr) { app.exit(1); },
        [&] {
            // The run counts as good only when the chunks add up to the size read before the
            // start, so a short or doubled read gives exit code 1 and the parent prints FAILED.
            result = received == size ? 0 : 1;
            app.exit(result);
        });
    return app.exec();
}

// Fills the file with 1 MiB blocks of the byte 0x5a. Only whole blocks are written, so a size
// between two multiples is rounded up; the 1 GiB used here is exactly 1,024 blocks.
bool writeZeros(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, '\x5a');
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Without a path, the input is generated inside the temporary directory and goes away with it on
// return. A file named by the caller lies outside that directory and is left alone.
int upload(const QString &program, QString path)
{
    QTemporaryDir dir;
    if (path.isEmpty()) {
        path = QDir(dir.path()).filePath(QStringLiteral("upload.bin"));
        if (!writeZeros(path, qint64(1) << 30)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const double mib = double(QFileInfo(path).size()) / (1 << 20);
    // This child builds the application object and returns at once. Taking its peak from the
    // upload child's leaves what framing the file itself needed.
    const BenchSupport::Measure baseline = BenchSupport::best({program, QStringLiteral("upload-baseline")}, 3);
    const BenchSupport::Measure ours = BenchSupport::best({program, QStringLiteral("upload-child"), path}, 3);
    // With --filter, GNU split pipes each piece into a shell command instead of creating a file,
    // so no disk writes count against it. The piece_ prefix only forms the name handed to that
    // command.
    const BenchSupport::Measure split = BenchSupport::best(
        {QStringLiteral("split"), QStringLiteral("-b"), QStringLiteral("262144"),
         QStringLiteral("--filter=cat >/dev/null"), path, QDir(dir.path()).filePath(QStringLiteral("piece_"))},
        3);
    std::printf("file: %.0f MiB\n", mib);
    std::printf("%-28s %10s %12s\n", "", "ms", "peak KiB");
    std::printf("%-28s %10.0f %12ld%s\n", "upload frames (ours)", ours.ms, ours.peakKiB, ours.ok ? "" : "  FAILED");
    std::printf("%-28s %10.0f %12ld\n", "  program baseline", baseline.ms, baseline.peakKiB);
    std::printf("%-28s %10.0f %12ld%s\n", "split -b 262144 --filter", split.ms, split.peakKiB,
                split.ok ? "" : "  FAILED");
    std::printf("time ours / split: %.2fx (target: at most 1.5x); memory above baseline: %ld KiB (target: under "
                "16384)\n",
                ours.ms / split.ms, ours.peakKiB - baseline.peakKiB);
    // The targets are printed for the reader and do not decide the exit code; that depends only on
    // whether every run of both commands succeeded.
    return ours.ok && split.ok ? 0 : 1;
}

constexpr int kThreadPages = 100;
constexpr int kPageSize = 100;

// Both the fake service and the JSON file take their text from here, so the message list and jq
// handle the same contents. One arg call fills both places marked %1.
QString messageText(int index)
{
    return QStringLiteral("Message %1: the run explains the step it took, with a path /srv/data/%1/report.txt "
                          "and a few more words so the text is of a usual size.")
        .arg(index);
}

// Pages of a long thread, one after the other; every other call fails.
class PagedRunService final : public LLMRunService
{
public:
    // The page token is simply the page number as text, and no token means page 0. Token "7"
    // yields messages 700 to 799.
    QCoro::Task<llmpb::ListThreadMessagesResponse> listMessages(std::optional<QString> pageToken,
                                                                QString threadId) override
    {
        Q_UNUSED(threadId);
        const int page = pageToken ? pageToken->toInt() : 0;
        llmpb::ListThreadMessagesResponse reply;
        reply.set_success(true);
        for (int i = 0; i < kPageSize; ++i) {
            const int index = page * kPageSize + i;
            llmpb::Message *record = reply.add_messages();
            record->set_message_id(toWire(QStringLiteral("m-%1").arg(index)));
            record->set_role(index % 2 == 0 ? llmpb::MESSAGE_ROLE_USER : llmpb::MESSAGE_ROLE_ASSISTANT);
            record->set_content(toWire(messageText(index)));
            record->set_status(llmpb::CHAT_MESSAGE_STATUS_COMPLETED);
            record->set_total_tokens(10);
        }
        // Page 99, the last one, leaves the token unset, which is the only sign to the caller that
        // the thread ends there.
        if (page + 1 < kThreadPages)
            reply.set_next_page_token(toWire(QString::number(page + 1)));
        co_return reply;
    }
    QCoro::Task<> rateMessage(QString, int, QString) override { co_return; }
    // The body has no co_ keyword, so this is an ordinary function and not a coroutine: the
    // exception leaves at the call itself, before there is a task to await.
    QCoro::Task<RunStreamSession> startRunStream(RunStartInput) override { throw StateError(QStringLiteral("no")); }
    QCoro::Task<RunStreamSession> regenerateRunStream(QString, QList<SkillSecretInputFields>, QString) override
    {
        throw StateError(QStringLiteral("no"));
    }
    RunStreamSession resumeRunStream(const QString &) override { return {}; }
    QCoro::Task<> cancelRun(QString) override { co_return; }
    std::optional<PendingRunStart> pendingRunStart(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> reconcilePendingRunStart(QString) override { co_return false; }
    QCoro::Task<QList<RunInfo>> listRuns(int, QString) override { co_return QList<RunInfo>{}; }
    QCoro::Task<RunInfo> getRunInfo(QString) override { co_return RunInfo{}; }
    QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString) override
    {
        co_return QList<SkillSecretInputRequirement>{};
    }
    QCoro::Task<QString> resolveRunArtifactAccess(QString, bool) override { co_return QString(); }
};

int threadChild(QCoreApplication &app)
{
    // Declared before the container, which is given its address; locals are destroyed in reverse
    // order, so the service outlives the container.
    PagedRunService service;
    ProviderContainer container({llmRunServiceProvider.overrideWithValue(&service)});
    ChatProject project;
    project.id = QStringLiteral("p");
    project.threadId = QStringLiteral("t");
    container.notifier(currentProjectProvider).setProject(project);
    int result = 1;
    // QCoreApplication::exit has no effect before exec has started. When the load ends inside
    // listen, this flag makes the return below skip a loop that nobody would stop any more.
    bool loaded = false;
    Subscription keep = container.listen(
        messageListProvider,
        [&](const AsyncValue<QList<ChatMessage>> *, const AsyncValue<QList<ChatMessage>> &next) {
            if (next.isLoading())
                return;
            // A state without a value, such as an error, also ends the run, with code 1. Success
            // needs exactly 10,000 messages, so a missing or repeated page fails the child.
            result = next.valueOrNull() && next.valueOrNull()->size() == kThreadPages * kPageSize ? 0 : 1;
            loaded = true;
            app.exit(result);
        },
        true);
    // The fake answers at once: the load may be over before the loop runs.
    return loaded ? result : app.exec();
}

bool writeThreadJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out = "[";
    for (int index = 0; index < kThreadPages * kPageSize; ++index) {
        if (index > 0)
            out += ',';
        // The text goes in without JSON escaping, which holds only while messageText has no
        // quotes, backslashes or control characters. Index 0 starts as {"id":"m-0","role":"user".
        out += QStringLiteral("{\"id\":\"m-%1\",\"role\":\"%2\",\"content\":\"%3\",\"status\":\"completed\","
                              "\"totalTokens\":10}")
                   .arg(index)
                   .arg(index % 2 == 0 ? QStringLiteral("user") : QStringLiteral("assistant"), messageText(index))
                   .toUtf8();
    }
    out += "]\n";
    return file.write(out) == out.size();
}

// Writes whole lines until the UTF-8 size is reached, so the file can run over by part of a line.
// Each line contains matches for all four patterns, and non-ASCII characters so that decoding is
// part of the work.
bool writeReport(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    qint64 written = 0;
    for (int line = 0; written < bytes; ++line) {
        const QByteArray text =
            QStringLiteral(
                "- 结果：step %1 used Bearer abc%1.def token: t%1, api_key=k%1; wrote /home/u/work/%1/out.txt "
                "with sk-abcdefgh%1 and password = p%1 done\n")
                .arg(line)
                .toUtf8();
        if (file.write(text) != text.size())
            return false;
        written += text.size();
    }
    return true;
}

int maskChild(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString masked = diagnosticText(QString::fromUtf8(file.readAll()));
    QFile out(QStringLiteral("/dev/null"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(masked.toUtf8());
    return masked.contains(QStringLiteral("password=<redacted>")) ? 0 : 1;
}

int thread(const QString &program)
{
    QTemporaryDir dir;
    const QString json = QDir(dir.path()).filePath(QStringLiteral("thread.json"));
    const QString report = QDir(dir.path()).filePath(QStringLiteral("report.md"));
    if (!writeThreadJson(json) || !writeReport(report, 20 * 1000 * 1000)) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }
    const BenchSupport::Measure baseline = BenchSupport::best({program, QStringLiteral("upload-baseline")}, 3);
    const BenchSupport::Measure load = BenchSupport::best({program, QStringLiteral("thread-child")}, 3, true);
    const BenchSupport::Measure jq =
        BenchSupport::best({QStringLiteral("jq"), QStringLiteral("length"), json}, 3, true);
    const BenchSupport::Measure mask = BenchSupport::best({program, QStringLiteral("mask-child"), report}, 3, true);
    // Applied in this order to each line: "Bearer abc7.def" becomes "Bearer <redacted>",
    // "sk-abcdefgh7" becomes "<redacted-secret>", "token: t7" becomes "token=<redacted>", and
    // "/home/u/work/7/out.txt" becomes "<path>/out.txt". The last rule uses # as its delimiter
    // because its pattern and replacement contain slashes.
    const QString script =
        QStringLiteral(R"(s/\bBearer\s+[A-Za-z0-9._~+\/=-]+/Bearer <redacted>/gI;)"
                       R"(s/\bsk-[A-Za-z0-9_-]{8,}\b/<redacted-secret>/g;)"
                       R"(s/\b(api[_-]?key|token|secret|password)\b\s*[:=]\s*([^[:space:],;]+)/\1=<redacted>/gI;)"
                       R"(s#(([A-Za-z]:\\)|/)([^[:space:]/\\]+[/\\])+([^[:space:]/\\]+)#<path>/\4#g)");
    const BenchSupport::Measure sed =
        BenchSupport::best({QStringLiteral("sed"), QStringLiteral("-E"), script, report}, 3, true);
    std::printf("%-34s %10s %12s\n", "", "ms", "peak KiB");
    std::printf("%-34s %10.0f %12ld%s\n", "load 10,000 messages (ours)", load.ms, load.peakKiB,
                load.ok ? "" : "  FAILED");
    std::printf("%-34s %10.0f %12ld\n", "  program baseline", baseline.ms, baseline.peakKiB);
    std::printf("%-34s %10.0f %12ld%s\n", "jq length (same messages)", jq.ms, jq.peakKiB, jq.ok ? "" : "  FAILED");
    std::printf("%-34s %10.0f %12ld%s\n", "mask 20 MB report (ours)", mask.ms, mask.peakKiB, mask.ok ? "" : "  FAILED");
    std::printf("%-34s %10.0f %12ld%s\n", "sed -E, four patterns", sed.ms, sed.peakKiB, sed.ok ? "" : "  FAILED");
    // Only our own two children decide the exit code. On a machine without jq or sed those rows
    // say FAILED, and the bench can still return 0.
    return load.ok && mask.ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Built before the mode is chosen, so every child, the baseline included, carries the same Qt
    // start-up cost.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1) == QLatin1String("stream"))
        return stream();
    if (args.at(1) == QLatin1String("upload"))
        return upload(args.at(0), args.value(2));
    // The child modes are started by this program through its own args.at(0) and are left out of
    // the usage text. With a wrong argument count they fall through to exit code 2, which the
    // parent sees as a failed run.
    if (args.at(1) == QLatin1String("upload-child") && args.size() == 3)
        return uploadChild(app, args.at(2));
    if (args.at(1) == QLatin1String("upload-baseline"))
        return 0;
    if (args.at(1) == QLatin1String("thread"))
        return thread(args.at(0));
    if (args.at(1) == QLatin1String("thread-child"))
        return threadChild(app);
    if (args.at(1) == QLatin1String("mask-child") && args.size() == 3)
        return maskChild(args.at(2));
    std::fprintf(stderr, "usage: assistant_bench stream | upload [file] | thread\n");
    return 2;
}
