// The chat message views: streaming a long Markdown answer into a bubble and
// first paint of long threads. Run: chat_bench [cmark], or chat_bench thread N.
#include "bench_support.h"

#include "core/state/providers.h"
#include "features/llm/ui/widgets/chat/chat_message_list.h"
#include "features/llm/ui/widgets/chat/message_blocks/chat_markdown.h"
#include "core/theme/theme_context_x.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

namespace {

// About 1 MB of prose, lists, code and tables.
QString longAnswer()
{
    QString text;
    int section = 0;
    while (text.size() < 1'000'000) {
        ++section;
        text += QStringLiteral("## Section %1\n\n").arg(section);
        text += QStringLiteral("This paragraph explains part %1 of the answer with **bold** words, `inline code` and a "
                               "[link](https://example.org/%1). ").arg(section).repeated(4)
                + QStringLiteral("\n\n");
        text += QStringLiteral("- first point of %1\n- second point with more words\n- third point\n\n").arg(section);
        text += QStringLiteral("```cpp\nint value%1 = compute(%1);\nreturn value%1 * 2;\n```\n\n").arg(section);
        if (section % 3 == 0)
            text += QStringLiteral("| Name | Value |\n|---|---|\n| a | %1 |\n| b | %2 |\n\n").arg(section).arg(section * 2);
        text += QStringLiteral("> A quoted remark for section %1.\n\n").arg(section);
    }
    return text;
}

void stream(const QString &cmark)
{
    const QString text = longAnswer();
    const ChatMarkdownStyleSheet sheet = buildChatMarkdownStyleSheet(ThemeContextX::of(), false);
    constexpr int kPublishes = 3000;
    constexpr int kWidth = 800;
    QImage canvas(kWidth, 600, QImage::Format_ARGB32_Premultiplied);
    ChatMarkdownLayout layout(sheet);
    double total = 0;
    double worst = 0;
    int worstAt = 0;
    std::vector<double> times;
    for (int i = 1; i <= kPublishes; ++i) {
        const qsizetype end = text.size() * i / kPublishes;
        QElapsedTimer timer;
        timer.start();
        layout.setText(text.left(end), i == kPublishes);
        const double height = layout.heightForWidth(kWidth);
        // The view shows the end of the answer.
        QPainter painter(&canvas);
        painter.translate(0, -(height - 600));
        layout.paint(&painter, QRectF(0, height - 600, kWidth, 600), kWidth);
        painter.end();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        times.push_back(ms);
        if (ms > worst) {
            worst = ms;
            worstAt = i;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("stream 1 MB in %d publishes: total %.0f ms, worst publish %.2f ms (publish %d), 99th percentile "
                "%.2f ms, parts %d, built %d\n",
                kPublishes, total, worst, worstAt, times[times.size() * 99 / 100], layout.partCount(), layout.partsBuilt());

    QElapsedTimer timer;
    timer.start();
    QTextDocument whole;
    whole.setDefaultFont(sheet.body);
    whole.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    whole.setTextWidth(kWidth);
    const double wholeHeight = whole.size().height();
    const double full = timer.nsecsElapsed() / 1e6;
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
        file.close();
        const BenchSupport::Measure run = BenchSupport::best({cmark, path}, 3, true);
        std::printf("cmark on the final text: %.0f ms, peak %ld KiB%s\n", run.ms, run.peakKiB, run.ok ? "" : " (failed)");
    }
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
        m.content = m.role == MessageRole::user ? QStringLiteral("Question %1?").arg(i)
                                                : QStringLiteral("An answer with **some** text and a list:\n\n- one\n- two\n\n"
                                                                 "```\ncode %1\n```\n").arg(i);
        messages.append(m);
    }
    QElapsedTimer timer;
    timer.start();
    ChatMessageScrollView view(container, nullptr);
    view.resize(900, 800);
    view.setMessages(messages);
    view.jumpTo(view.maxExtent());
    view.show();
    QImage canvas(900, 800, QImage::Format_ARGB32_Premultiplied);
    view.render(&canvas);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("thread %d: first paint %.1f ms, rows built %d\n", count, ms, view.builtRowCount());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("thread"))
        return thread(args[2].toInt());
    stream(args.size() >= 2 ? args[1] : QString());
    for (const int count : {500, 5000}) {
        const BenchSupport::Measure run = BenchSupport::best({args[0], QStringLiteral("thread"), QString::number(count)}, 3);
        std::printf("  (child for %d: %.0f ms wall, peak %ld KiB)\n", count, run.ms, run.peakKiB);
    }
    return 0;
}
