// The chat message views: streaming a long Markdown answer into a bubble and
// through the whole message list (each publish as the provider delivers it,
// then the passes of the event loop it causes, each block of the UI thread
// timed), and first paint of long threads.
// Run: chat_bench [cmark], chat_bench list [KB] (prose), chat_bench fence [KB]
// (one open code block), or chat_bench thread N.
#include "bench_support.h"

#include "core/state/providers.h"
#include "core/theme/theme_context_x.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/ui/widgets/chat/chat_message_list.h"
#include "features/llm/ui/widgets/chat/message_blocks/chat_markdown.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

#include <time.h>

namespace {

// About 1 MB of prose, lists, code and tables.
QString longAnswer()
{
    // Length is tested only before a section starts, so the last one is finished whole and the
    // text ends a little past 1,000,000 characters. Its section number sets each section apart
    // from the others, and the text is plain ASCII, so characters and UTF-8 bytes count the same.
    QString text;
    int section = 0;
    while (text.size() < 1'000'000) {
        ++section;
        text += QStringLiteral("## Section %1\n\n").arg(section);
        // The single arg() fills both %1 markers before repeated(4) copies the sentence, so a
        // section holds one long paragraph of four equal sentences with the blank line after the
        // last.
        text += QStringLiteral("This paragraph explains part %1 of the answer with **bold** words, `inline code` and a "
                               "[link](https://example.org/%1). ")
                    .arg(section)
                    .repeated(4)
                + QStringLiteral("\n\n");
        text += QStringLiteral("- first point of %1\n- second point with more words\n- third point\n\n").arg(section);
        text += QStringLiteral("```cpp\nint value%1 = compute(%1);\nreturn value%1 * 2;\n```\n\n").arg(section);
        // Sections 3, 6, 9 and so on get a table; section 6 has the values 6 and 12.
        if (section % 3 == 0)
            text +=
                QStringLiteral("| Name | Value |\n|---|---|\n| a | %1 |\n| b | %2 |\n\n").arg(section).arg(section * 2);
        text += QStringLiteral("> A quoted remark for section %1.\n\n").arg(section);
    }
    return text;
}

// Feeds growing prefixes of one answer to a single layout that lives through the whole loop, so
// work it keeps from earlier publishes counts in its favour. The same text rendered once by
// QTextDocument, and by cmark if a path is given, gives the figures to compare with.
void stream(const QString &cmark)
{
    const QString text = longAnswer();
    const ChatMarkdownStyleSheet sheet = buildChatMarkdownStyleSheet(ThemeContextX::of(), false);
    constexpr int kPublishes = 3000;
    constexpr int kWidth = 800;
    // One canvas serves all publishes, so allocating its pixels is in none of the times.
    QImage canvas(kWidth, 600, QImage::Format_ARGB32_Premultiplied);
    ChatMarkdownLayout layout(sheet);
    double total = 0;
    double worst = 0;
    int worstAt = 0;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    const auto threadCpuMs = [] {
        // This clock counts only the CPU time of the calling thread. Time spent waiting or
        // preempted shows in the wall time but not here, and work done on another thread is not
        // counted either.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    for (int i = 1; i <= kPublishes; ++i) {
        // Multiplying before dividing spreads the rounding: a text of 1,000,000 characters is cut
        // at 333, 666 and 1000, and the last publish gets exactly the full size.
        const qsizetype end = text.size() * i / kPublishes;
        // The prefix is copied before either clock starts, so only the layout and the painting are
        // measured.
        const QString published = text.left(end);
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        layout.setText(published, i == kPublishes);
        const double height = layout.heightForWidth(kWidth);
        // The view shows the end of the answer.
        QPainter painter(&canvas);
        // Moves the last 600 units of the answer onto the canvas: with a height of 5000 the shift
        // is -4400, so 4400 to 5000 lands on 0 to 600. While the answer is shorter than the canvas
        // the shift is positive and it sits at the bottom edge.
        painter.translate(0, -(height - 600));
        layout.paint(&painter, QRectF(0, height - 600, kWidth, 600), kWidth);
        // Ended by hand so that whatever the painter still has to finish falls before the clock is
        // read; its destructor would run only after that.
        painter.end();
        const double ms = timer.nsecsElapsed() / 1e6;
        cpuTimes.push_back(threadCpuMs() - cpuStart);
        total += ms;
        times.push_back(ms);
        // The number of the worst publish has to be noted here, because the sort below loses the
        // order of the publishes.
        if (ms > worst) {
            worst = ms;
            worstAt = i;
        }
    }
    std::sort(times.begin(), times.end());
    // With 3000 sorted times the 99th percentile is the entry at index 2970, which leaves 29
    // publishes after it.
    std::printf("stream 1 MB in %d publishes: total %.0f ms, worst publish %.2f ms (publish %d), 99th percentile "
                "%.2f ms, parts %d, built %d\n",
                kPublishes, total, worst, worstAt, times[times.size() * 99 / 100], layout.partCount(),
                layout.partsBuilt());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    double cpuTotal = 0;
    for (const double t : cpuTimes)
        cpuTotal += t;
    std::printf("  in CPU time of the thread: total %.0f ms, worst publish %.2f ms, 99th percentile %.2f ms\n",
                cpuTotal, cpuTimes.back(), cpuTimes[cpuTimes.size() * 99 / 100]);

    QElapsedTimer timer;
    timer.start();
    QTextDocument whole;
    whole.setDefaultFont(sheet.body);
    whole.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    whole.setTextWidth(kWidth);
    // QTextDocument lays out its text when the result is needed, so asking for the size keeps the
    // layout inside the timed span.
    const double wholeHeight = whole.size().height();
    const double full = timer.nsecsElapsed() / 1e6;
    // The estimate takes the cost as proportional to length, so an average publish costs half a
    // full render: 100 ms for the full text gives 100 * 3000 / 2 / 1000 = 150 s.
    std::printf("one full render of the final text: %.0f ms (height %.0f); naive streaming would redo it %d times "
                "(about %.0f s at half the size on average)\n",
                full, wholeHeight, kPublishes, full * kPublishes / 2 / 1000);
    std::printf("streamed total / one full render: %.2f\n", total / full);

    if (!cmark.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("answer.md"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        // QFile buffers what is written, so the file is closed before cmark starts reading it.
        file.close();
        const BenchSupport::Measure run = BenchSupport::best({cmark, path}, 3, true);
        std::printf("cmark on the final text: %.0f ms, peak %ld KiB%s\n", run.ms, run.peakKiB,
                    run.ok ? "" : " (failed)");
    }
}

// Streams an answer of about kb kilobytes into the message list in publishes
// of about 330 characters (so a longer answer takes more publishes), after
// a short history; fence: the answer is one open code block instead.
void streamList(int kb, bool fence)
{
    QString text;
    if (fence) {
        // The fence is opened and never closed, so each publish lengthens the same code block.
        text = QStringLiteral("Here is the file:\n\n```cpp\n");
        // Adds whole lines only, so the listing may pass kb * 1000 characters by less than one
        // line.
        for (int i = 0; text.size() < kb * 1000; ++i)
            text += QStringLiteral("    int value%1 = compute(%1) * 2; // line %1 of the listing\n").arg(i);
    } else {
        // The cut may fall inside a word or a block. left() cannot return more than longAnswer()
        // builds, so prose is meant for a kb of up to about 1000.
        text = longAnswer().left(kb * 1000);
    }
    ProviderContainer container;
    QList<ChatMessage> history;
    for (int i = 0; i < 6; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("h%1").arg(i);
        m.role = i % 2 == 0 ? MessageRole::user : MessageRole::assistant;
        m.content = m.role == MessageRole::user
                        ? QStringLiteral("Question %1?").arg(i)
                        : QStringLiteral("A short answer with **bold** text.\n\n- one\n- two\n");
        history.append(m);
    }
    auto &notifier = container.notifier(messageListProvider);
    notifier.setState(AsyncValue<QList<ChatMessage>>::data(history));
    ChatMessageList list(container);
    list.resize(900, 800);
    list.show();
    // A meter of its own takes the cost of showing the list and laying out the history, which
    // keeps it out of the streaming figures.
    BenchSupport::StallMeter idle;
    idle.drain(300);
    ChatMessage answer;
    answer.id = QStringLiteral("answer");
    answer.role = MessageRole::assistant;
    answer.isStreaming = true;
    answer.status = MessageStatus::streaming;
    BenchSupport::StallMeter meter;
    constexpr qsizetype kDelta = 330;
    // Rounds up so that a remainder gets its own publish: 100,000 characters make 304 publishes,
    // the last with only 10 new characters.
    const qsizetype publishes = (text.size() + kDelta - 1) / kDelta;
    QElapsedTimer wall;
    wall.start();
    for (qsizetype i = 1; i <= publishes; ++i) {
        answer.content = text.left(std::min(text.size(), i * kDelta));
        // Starts from the history each time, so the list always ends in one answer with the same
        // id and longer content, not in a growing row of answers. It is built outside the metered
        // step.
        QList<ChatMessage> messages = history;
        messages.append(answer);
        meter.step([&] { notifier.setState(AsyncValue<QList<ChatMessage>>::data(messages)); });
        // The passes that publish causes (layout, paint, following the end).
        meter.drainUntilIdle(50);
    }
    // The last publish repeats the full content and changes only the streaming flag and status, so
    // the switch to a finished message is metered too.
    answer.isStreaming = false;
    answer.status = MessageStatus::completed;
    QList<ChatMessage> messages = history;
    messages.append(answer);
    meter.step([&] { notifier.setState(AsyncValue<QList<ChatMessage>>::data(messages)); });
    meter.drain(300);
    // The wall time also covers cutting the prefixes and the final drain, so it is longer than the
    // sum of the metered blocks.
    std::printf("list, %s of %d KB in %lld publishes (%lld ms wall):\n", fence ? "one open code block" : "answer", kb,
                qlonglong(publishes), qlonglong(wall.elapsed()));
    meter.print("  streaming");
    std::printf("  UI-thread CPU per KB: %.2f ms\n", meter.totalCpuMs() / kb);
}

// First paint of a thread of count messages; run in a child for its own peak memory.
int thread(int count)
{
    ProviderContainer container;
    QList<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.role = i % 2 == 0 ? MessageRole::user : MessageRole::assistant;
        m.content = m.role == MessageRole::user
                        ? QStringLiteral("Question %1?").arg(i)
                        : QStringLiteral("An answer with **some** text and a list:\n\n- one\n- two\n\n"
                                         "```\ncode %1\n```\n")
                              .arg(i);
        messages.append(m);
    }
    QElapsedTimer timer;
    timer.start();
    // The messages are ready before the timer starts; building the view, giving it the messages
    // and painting are all inside it.
    ChatMessageScrollView view(container, nullptr);
    view.resize(900, 800);
    view.setMessages(messages);
    // Jumps to the end before the view is shown, so the first paint is of the newest messages.
    view.jumpTo(view.maxExtent());
    view.show();
    QImage canvas(900, 800, QImage::Format_ARGB32_Premultiplied);
    // render() paints into the image at once, so no event loop has to run before the time is
    // taken.
    view.render(&canvas);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("thread %d: first paint %.1f ms, rows built %d\n", count, ms, view.builtRowCount());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. It replaces a
    // value inherited from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("thread"))
        return thread(args[2].toInt());
    if (args.size() >= 2 && (args[1] == QStringLiteral("list") || args[1] == QStringLiteral("fence"))) {
        const bool fence = args[1] == QStringLiteral("fence");
        if (args.size() >= 3) {
            streamList(args[2].toInt(), fence);
        } else {
            for (const int kb : {100, 200, 400})
                streamList(kb, fence);
        }
        return 0;
    }
    // A first argument that names no mode is taken as the path of cmark.
    stream(args.size() >= 2 ? args[1] : QString());
    // Each count runs in fresh processes, so its peak memory holds nothing left by the streaming
    // above or by the other count.
    for (const int count : {500, 5000}) {
        const BenchSupport::Measure run =
            BenchSupport::best({args[0], QStringLiteral("thread"), QString::number(count)}, 3);
        std::printf("  (child for %d: %.0f ms wall, peak %ld KiB)\n", count, run.ms, run.peakKiB);
    }
    return 0;
}
