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
#include "bench_support.h"
#include "core/async/stream.h"
#include "features/llm/data/services/attachment_upload.h"
#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"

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
    text.truncate(bytes);
    return text;
}

struct RunFigures
{
    double totalMs = 0;
    double worstUs = 0;
    bool correct = false;
};

RunFigures foldAnswer(const QString &answer, int deltas)
{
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
        const RunFigures figures = foldAnswer(answer, runs[i].deltas);
        totals[i] = figures.totalMs;
        std::printf("%-8s %8d %12.2f %16.1f%s\n", runs[i].label, runs[i].deltas, figures.totalMs, figures.worstUs,
                    figures.correct ? "" : "  (content differs from the whole-text result)");
    }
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
    qint64 received = 0;
    int result = 1;
    StreamSubscription subscription = frames.subscribe(
        [&received](const llmpb::UploadRunAttachmentRequest &frame) { received += qint64(frame.chunk().size()); },
        [&app](std::exception_ptr) { app.exit(1); },
        [&] {
            result = received == size ? 0 : 1;
            app.exit(result);
        });
    return app.exec();
}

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
    const BenchSupport::Measure baseline = BenchSupport::best({program, QStringLiteral("upload-baseline")}, 3);
    const BenchSupport::Measure ours = BenchSupport::best({program, QStringLiteral("upload-child"), path}, 3);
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
    return ours.ok && split.ok ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1) == QLatin1String("stream"))
        return stream();
    if (args.at(1) == QLatin1String("upload"))
        return upload(args.at(0), args.value(2));
    if (args.at(1) == QLatin1String("upload-child") && args.size() == 3)
        return uploadChild(app, args.at(2));
    if (args.at(1) == QLatin1String("upload-baseline"))
        return 0;
    std::fprintf(stderr, "usage: assistant_bench stream | upload [file]\n");
    return 2;
}
