// Times the text tools on large inputs, each run in a child process so its
// peak memory is its own:
// - the line diff of two generated 5,000-line files with 5 % of the lines
//   changed, beside the system's diff on the same files;
// - every text transform over a 50 MB text of mixed Chinese and English,
//   file to standard output through TextTransformService::runOnFile in
//   text_transform_run (beside this program; "--text" there runs the page's
//   way); those that coreutils (or sed, awk) also do beside that tool in
//   alternating runs, medians. "--write-mixed FILE" writes the 50 MB input for
//   runs by hand.
// Usage: text_bench [runs] [folder of an older text_transform_run]
// With an older build, each transform row runs it in the same rotation.

#include "bench_support.h"
#include "core/file/text_file_io.h"
#include "features/document_tools/data/services/text_diff_service.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_catalog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Source-like lines; every twentieth line of the second file differs.
void diffInputs(QString *left, QString *right)
{
    QRandomGenerator generator(7);
    QStringList a;
    QStringList b;
    for (int i = 0; i < 5000; ++i) {
        const QString line = QStringLiteral("    value_%1 = compute(%2, \"item %3\"); // step %1")
                                 .arg(i)
                                 .arg(generator.bounded(100000))
                                 .arg(generator.bounded(1000));
        a << line;
        b << (i % 20 == 7 ? line + QStringLiteral(" changed") : line);
    }
    *left = a.join(QLatin1Char('\n'));
    *right = b.join(QLatin1Char('\n'));
}

QString mixedText(qsizetype utf8Bytes)
{
    static const QStringList chunks{
        QStringLiteral("中华人民共和国"),  QStringLiteral("Hello World"),        QStringLiteral("银行"),
        QStringLiteral("重庆的长江大桥"),  QStringLiteral("<b>bold</b>"),        QStringLiteral("camelCaseWord"),
        QStringLiteral("ＡＢＣ１２３"),    QStringLiteral("2026年12月"),         QStringLiteral("汉字转换"),
        QStringLiteral("snake_case_name"), QStringLiteral("  extra   spaces  "), QStringLiteral("繁體中文")};
    QRandomGenerator generator(3);
    QString text;
    qsizetype bytes = 0;
    int line = 0;
    while (bytes < utf8Bytes) {
        QString row = QString::number(++line) + QStringLiteral(". ");
        for (int i = 0; i < 8; ++i)
            row += chunks.at(generator.bounded(int(chunks.size()))) + QLatin1Char(' ');
        row += QLatin1Char('\n');
        bytes += row.toUtf8().size();
        text += row;
    }
    return text;
}

int runDiff(const QString &leftPath, const QString &rightPath)
{
    const QString left = TextFileIo::readUtf8(leftPath);
    const QString right = TextFileIo::readUtf8(rightPath);
    QElapsedTimer timer;
    timer.start();
    const DiffResult result = TextDiffService::instance().compareTexts(left, right);
    std::printf("    in process: %.1f ms (same %d, modified %d)\n", timer.nsecsElapsed() / 1e6, result.sameLines,
                result.modifiedLines);
    return 0;
}

// The transforms a shell user would do with a stock tool, and that tool.
struct Peer
{
    const char *key;
    const char *command; // run by sh -c with the input as $0
};
constexpr Peer peers[] = {
    {"toUpperCase", "tr a-z A-Z < \"$0\""},
    {"toLowerCase", "tr A-Z a-z < \"$0\""},
    {"toTitleCase", "sed 's/\\b./\\u&/g' \"$0\""},
    {"trimSpaces", "tr -s ' ' < \"$0\""},
    {"trimEmptyLines", "sed '/^[[:space:]]*$/d' \"$0\""},
    {"collapseWhitespace", "tr -s ' \\t\\n' ' ' < \"$0\""},
    {"removeAllWhitespace", "tr -d ' \\t\\n\\r\\v\\f' < \"$0\""},
    {"stripHtmlTags", "sed 's/<[^>]*>//g' \"$0\""},
    {"removeNumbers", "tr -d 0-9 < \"$0\""},
    {"keepOnlyNumbers", "tr -cd 0-9 < \"$0\""},
    {"keepOnlyLetters", "tr -cd a-zA-Z < \"$0\""},
    {"sortLinesAsc", "LC_ALL=C sort \"$0\""},
    {"sortLinesDesc", "LC_ALL=C sort -r \"$0\""},
    {"removeDuplicateLines", "awk '!seen[$0]++' \"$0\""},
    {"reverseLines", "tac \"$0\""},
    {"addLineNumbers", "nl -b a -w 1 -s '. ' \"$0\""},
    {"removeLineNumbers", "sed -E 's/^[0-9]+[.:)[:space:]]+//' \"$0\""},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0)
        return runDiff(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--write-mixed") == 0)
        return writeText(QString::fromLocal8Bit(argv[2]), mixedText(50 * 1000 * 1000)) ? 0 : 1;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString self = QCoreApplication::applicationFilePath();
    const QString transformRun = QCoreApplication::applicationDirPath() + QStringLiteral("/text_transform_run");
    const QString olderRun = argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/text_transform_run")
                                      : QString();

    QTemporaryDir dir;
    const QString leftPath = dir.filePath(QStringLiteral("left.txt"));
    const QString rightPath = dir.filePath(QStringLiteral("right.txt"));
    const QString mixedPath = dir.filePath(QStringLiteral("mixed.txt"));
    QString left;
    QString right;
    diffInputs(&left, &right);
    if (!writeText(leftPath, left) || !writeText(rightPath, right)
        || !writeText(mixedPath, mixedText(50 * 1000 * 1000))) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }

    std::printf("Line diff, 5,000 lines each, 250 changed (best of %d, whole process):\n", runs);
    const BenchSupport::Measure ours = BenchSupport::best({self, QStringLiteral("--diff"), leftPath, rightPath}, runs);
    std::printf("  TextDiffService %9.1f ms, peak %7ld KiB\n", ours.ms, ours.peakKiB);
    // diff exits with 1 when the files differ.
    const BenchSupport::Measure system = BenchSupport::best({QStringLiteral("diff"), leftPath, rightPath}, runs, true);
    std::printf("  diff            %9.1f ms, peak %7ld KiB\n", system.ms, system.peakKiB);

    const qint64 bytes = QFile(mixedPath).size();
    std::printf(
        "\nTransforms over %lld bytes of mixed text, file to standard output (medians of %d alternating runs):\n",
        static_cast<long long>(bytes), runs);
    BenchSupport::printComparisonHeader("tool");
    for (const Peer &peer : peers) {
        const QStringList ours{transformRun, QString::fromLatin1(peer.key), mixedPath};
        const QStringList tool{QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(peer.command),
                               mixedPath};
        if (olderRun.isEmpty()) {
            BenchSupport::printComparison(peer.key, BenchSupport::compare(ours, tool, runs), "<= 2 time");
            continue;
        }
        const auto [before, after] =
            BenchSupport::compareWithBefore({olderRun, QString::fromLatin1(peer.key), mixedPath}, ours, tool, runs);
        BenchSupport::printComparison(qPrintable(QString::fromLatin1(peer.key) + QStringLiteral(" before")), before);
        BenchSupport::printComparison(peer.key, after, "<= 2 time");
    }
    std::printf("\nThe others, one run each:\n");
    for (const TextTransformInfo &info : TextTransformCatalog::transforms()) {
        if (std::any_of(std::begin(peers), std::end(peers),
                        [&](const Peer &peer) { return info.key == QLatin1String(peer.key); }))
            continue;
        const BenchSupport::Measure m = BenchSupport::spawn({transformRun, info.key, mixedPath}, true);
        std::printf("  %-24s %9.1f ms, peak %7ld KiB%s\n", qPrintable(info.key), m.ms, m.peakKiB,
                    m.ok ? "" : " (failed)");
    }
    return 0;
}
