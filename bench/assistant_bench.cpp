// Times the assistant's stream folding: a long answer (prose with fenced code
// and JSON) arrives as many small deltas, and every event produces the new
// message the way the chat does. Reports the total and the slowest event, for
// 100 KB in 2,000 deltas and 1 MB in 20,000 deltas; with folding that grows
// with the answer, the second run takes about ten times the first.
//   assistant_bench stream
#include "features/llm/domain/message_sanitizer.h"
#include "features/llm/presentation/providers/stream/llm_stream_handler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.at(1) == QLatin1String("stream"))
        return stream();
    std::fprintf(stderr, "usage: assistant_bench stream\n");
    return 2;
}
