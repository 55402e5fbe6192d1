// Times the text tools on large inputs, each run in a child process so its
// peak memory is its own:
//   statistics: analyzeFile of a 50 MB mixed Chinese and English text (what
//   the page counts for a loaded file it shows unedited), and a whole text
//   read and analysed (what it counts once the text was edited), each beside
//   `wc -lwm` on the same file (alternating runs, medians);
//   markdown: one preview render (parse and styling) of a 1 MB document.
// Usage: text_stats_bench [runs] [older text_stats_bench]
// With an older build, the statistics rows run it in the same rotation.

#include "bench_support.h"
#include "core/file/text_file_io.h"
#include "core/theme/app_theme.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/ui/pages/markdown_editor/markdown_editor_panes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

#include <cstdio>

using BenchSupport::Measure;

namespace {

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// About `bytes` of UTF-8 prose: Chinese sentences with English words and digits.
QString mixedText(qint64 bytes)
{
    const QStringList chinese{
        QStringLiteral("文档统计会计算字符、单词和段落。"), QStringLiteral("阅读时间按每分钟四百字估算！"),
        QStringLiteral("高频词列出最常见的中文片段？"), QStringLiteral("简单的工具也需要认真测试。")};
    const QStringList english{QStringLiteral("The quick brown fox jumps over the lazy dog."),
                              QStringLiteral("Statistics don't lie, but they're easy to misread!"),
                              QStringLiteral("Version 2 ships in 2026 with 15 fixes.")};
    QString text;
    quint32 seed = 7;
    qint64 size = 0;
    while (size < bytes) {
        seed = seed * 1664525u + 1013904223u;
        const QString &sentence = (seed >> 16) % 3 == 0 ? english[(seed >> 8) % english.size()]
                                                        : chinese[(seed >> 8) % chinese.size()];
        text += sentence;
        size += sentence.toUtf8().size();
        if ((seed >> 20) % 5 == 0) {
            text += (seed >> 24) % 4 == 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
            size += 1;
        }
    }
    return text;
}

// Mostly prose, as written documents are: headings and paragraphs with a
// list, a code block, a small table and a quote in each section. (Qt's
// importer grows quadratically with the number of tables and lists, so a
// document made of nothing but tables is far slower.)
QString markdownDocument(qint64 bytes)
{
    const QString paragraph = QStringLiteral(
        "Markdown keeps writing simple: **bold**, *italic*, `inline code` and [links](https://example.com) stay "
        "readable as plain text, while the preview shows them formatted. 这段文字混合了中文和英文，用来模拟真实的文档内容，"
        "包括标点符号、数字 2026 和较长的句子。\n\n");
    const QString section = QStringLiteral("## Section\n\n") + paragraph + paragraph + paragraph
                            + QStringLiteral("- first item\n- second item\n- [x] done\n\n") + paragraph
                            + QStringLiteral("```cpp\nint main() { return 0; }\n```\n\n") + paragraph
                            + QStringLiteral("| Name | Value |\n|------|-------|\n| a | 1 |\n| b | 2 |\n\n") + paragraph
                            + QStringLiteral("> A quote.\n\n");
    QString text = QStringLiteral("# Benchmark\n\n");
    while (text.toUtf8().size() < bytes)
        text += section;
    return text;
}

// The file counted on its bytes, a block at a time.
int runStatistics(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const DocumentAnalysis analysis = DocumentStatsService::instance().analyzeFile(path);
    std::printf("  child: analyzeFile %.0f ms; %d lines, %d words, %d chars, %lld frequent entries\n",
                timer.nsecsElapsed() / 1e6, analysis.stats.lineCount, analysis.stats.wordCount,
                analysis.stats.charCount, static_cast<long long>(analysis.frequency.size()));
    return 0;
}

// As the statistics page does: the whole text read first, then analysed.
int runTextStatistics(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const QString text = TextFileIo::readUtf8(path);
    const double read = timer.nsecsElapsed() / 1e6;
    const DocumentAnalysis analysis = DocumentStatsService::instance().analyze(text);
    std::printf("  child: read %.0f ms, analyze %.0f ms; %d lines, %d words, %d chars, %lld frequent entries\n", read,
                timer.nsecsElapsed() / 1e6 - read, analysis.stats.lineCount, analysis.stats.wordCount,
                analysis.stats.charCount, static_cast<long long>(analysis.frequency.size()));
    return 0;
}

int runMarkdown(int argc, char **argv, const QString &path)
{
    QApplication app(argc, argv);
    const QString text = TextFileIo::readUtf8(path);
    QTextDocument document;
    QElapsedTimer timer;
    timer.start();
    MarkdownPreview::renderInto(&document, text,
                                AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()));
    std::printf("  child: render %.0f ms, %d blocks\n", timer.nsecsElapsed() / 1e6, document.blockCount());
    return 0;
}

void report(const char *name, const Measure &measure)
{
    std::printf("%-34s %9.0f ms %9ld KiB %s\n", name, measure.ms, measure.peakKiB, measure.ok ? "" : "FAILED");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--stats")
        return runStatistics(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--stats-text")
        return runTextStatistics(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--markdown") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return runMarkdown(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("mixed.txt"));
    const QString markdown = dir.filePath(QStringLiteral("document.md"));
    if (!writeText(text, mixedText(50 * 1000 * 1000)) || !writeText(markdown, markdownDocument(1024 * 1024))) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }
    const QString self = QString::fromLocal8Bit(argv[0]);
    std::printf("%d runs each (whole child process: start, read, work)\n", runs);
    std::printf("statistics of %lld bytes of mixed text\n", static_cast<long long>(QFile(text).size()));
    const QString wc = QStandardPaths::findExecutable(QStringLiteral("wc"));
    const QString older = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!wc.isEmpty()) {
        BenchSupport::printComparisonHeader("wc -lwm");
        const QStringList peer{wc, QStringLiteral("-lwm"), text};
        const QStringList page{self, QStringLiteral("--stats"), text};
        if (!older.isEmpty()) {
            // What the page counted a loaded file with before: its whole text.
            const auto [before, after] =
                BenchSupport::compareWithBefore({older, QStringLiteral("--stats-text"), text}, page, peer, runs);
            BenchSupport::printComparison("statistics 50 MB, page before", before);
            BenchSupport::printComparison("statistics 50 MB, page", after, "<= 1.5 time");
        } else {
            BenchSupport::printComparison("statistics 50 MB, page", BenchSupport::compare(page, peer, runs),
                                          "<= 1.5 time");
        }
        BenchSupport::printComparison("statistics 50 MB, edited text",
                                      BenchSupport::compare({self, QStringLiteral("--stats-text"), text}, peer, runs),
                                      "whole text");
    } else {
        report("analyzeText + getWordFrequency", BenchSupport::best({self, QStringLiteral("--stats"), text}, runs));
    }
    std::printf("markdown render of %lld bytes\n", static_cast<long long>(QFile(markdown).size()));
    report("preview render", BenchSupport::best({self, QStringLiteral("--markdown"), markdown}, runs));
    return 0;
}
