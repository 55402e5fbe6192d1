// Imports a generated 500 MB custom dictionary through a facade on
// 127.0.0.1, exports 500 MB from it, parses a 100 MB synonym file and a
// 200,000-line batch paste, and filters 100,000 stop words per keystroke,
// each in a child process for its own time and peak memory, beside the shell
// tools doing the same passes.
#include "bench_support.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"
#include "features/plugin_manager/ui/pages/settings/analysis/stopwords_view.h"
#include "protocol/analysis/dictionary_requests.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

// Fills a file to an exact size by repeating one block of whole lines, so only about 1 MiB has to
// be formatted and held in memory however large the file gets.
bool writeFile(const QString &path, qint64 bytes, bool synonyms)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    // The block ends with the first line that reaches 1 MiB, so it never cuts a line or a
    // multi-byte character.
    for (int i = 0; block.size() < (1 << 20); ++i) {
        // A synonym line holds a main word and three others, separated by spaces; a dictionary
        // line holds a word, the letter n and a number from 0 to 99.
        if (synonyms)
            block += QStringLiteral("主词%1 同义词%1 近义%1 word%1\n").arg(i).toUtf8();
        else
            block += QStringLiteral("词条%1 n %2\n").arg(i).arg(i % 100).toUtf8();
    }
    qint64 written = 0;
    // Only blocks that still fit are written. What is left is shorter than one block and may be 0,
    // in which case the last write adds nothing and still succeeds.
    for (; written + block.size() <= bytes; written += block.size()) {
        if (file.write(block) < 0)
            return false;
    }
    // ASCII for the rest, so the file stays valid UTF-8 at its exact size.
    return file.write(QByteArray(bytes - written, '\n')) >= 0;
}

// Child modes.
int importThroughLoopback(const QString &path, bool run)
{
    // The order of these locals matters: they are destroyed in reverse, so the container and the
    // client go before the server they talk to.
    LoopbackDictionaryServer server;
    auto client = server.makeClient();
    // The overrides make the notifier use this client and a fixed space id, so its requests go to
    // the server in this same process.
    ProviderContainer container({analysisDictionaryClientProvider.overrideWith([client](Ref &) { return client; }),
                                 activeSpaceIdProvider.overrideWithValue(QStringLiteral("bench"))});
    // The baseline stops once the server, client and container exist. Its peak memory, taken from
    // that of a full run, leaves what the import itself needed.
    if (!run)
        return 0;
    // The task has to finish before the state is read, since the outcome is taken from the state
    // and not from the task.
    waitForTask(container.notifier(analysisOperationProvider).importDictionary(path, QStringLiteral("zh")));
    const DictionaryOperationState state = container.read(analysisOperationProvider);
    std::fprintf(stderr, "%s\n", qPrintable(state.message.value_or(state.error.value_or(QString()))));
    // A state with a message counts as success; without one, the line printed above is the error,
    // if there is one.
    return state.message ? 0 : 1;
}

int parseSynonyms(const QString &path)
{
    const QString text = readImportText(path);
    const ParsedSynonyms groups = parseSynonymLines(text);
    std::fprintf(stderr, "%lld groups\n", static_cast<long long>(groups.size()));
    // A file that yields no group fails, so a parser that returned at once could not pass as fast.
    return groups.size() == 0 ? 1 : 0;
}

int exportThroughLoopback(const QString &path, qint64 bytes)
{
    LoopbackDictionaryServer server;
    // Sets how much the server sends, and is done before the export is requested.
    server.exportBytes = bytes;
    auto client = server.makeClient();
    ProviderContainer container({analysisDictionaryClientProvider.overrideWith([client](Ref &) { return client; }),
                                 activeSpaceIdProvider.overrideWithValue(QStringLiteral("bench"))});
    // Zero bytes is the baseline for the export: everything is set up, but nothing is requested
    // and no file is written.
    if (bytes == 0)
        return 0;
    waitForTask(container.notifier(analysisOperationProvider).exportDictionary("d", QStringLiteral("zh"), path));
    const DictionaryOperationState state = container.read(analysisOperationProvider);
    // A message alone is not enough; the file must also have exactly the size asked for, which
    // catches a cut-off export.
    return state.message && QFileInfo(path).size() == bytes ? 0 : 1;
}

QString batchText(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("词条%1 n %2.5 多余\n").arg(i).arg(i % 10);
    return text;
}

int parseBatch(const QString &path)
{
    const QString text = readImportText(path);
    const auto request = batchAddDictionaryEntriesRequest(QStringLiteral("s"), QStringLiteral("d"), text);
    std::fprintf(stderr, "%d entries\n", request.entries_size());
    // Each line has to give one entry, so this number is tied to the batchText(200000) call in
    // main().
    return request.entries_size() == 200000 ? 0 : 1;
}

// Typing a query into the filter of 100,000 words: the slowest keystroke.
int filterStopwords(const QString &path)
{
    const QString text = readImportText(path);
    StopwordRowsModel model;
    // The file ends in a newline, which would add an empty word if empty parts were kept.
    model.setWords(text.split(u'\n', Qt::SkipEmptyParts));
    const QString query = QStringLiteral("word9999");
    double slowest = 0;
    double total = 0;
    // Sets the query one letter longer each time, eight in all. The first four letters are common
    // to all the words in the file, so those queries are the least selective.
    for (int n = 1; n <= query.size(); ++n) {
        QElapsedTimer timer;
        timer.start();
        // Each keystroke has a fresh timer around this call alone; cutting the prefix is a small
        // part of it.
        model.setQuery(query.left(n));
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf("%-46s %9.2f ms slowest, %.2f ms mean (target under 16)\n", "filter 100,000 stop words per key",
                slowest, total / query.size());
    // Checks the result of the last, full query, so a filter that drops everything fails.
    return model.filteredCount() > 0 ? 0 : 1;
}

void report(const char *what, const BenchSupport::Measure &m)
{
    std::printf("%-46s %9.0f ms %9.1f MiB%s\n", what, m.ms, m.peakKiB / 1024.0, m.ok ? "" : "  (failed)");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Each mode expects an exact number of arguments. A call that fits none of them falls through
    // and runs the whole benchmark.
    if (args.size() == 3 && args.at(1) == QLatin1String("--import"))
        return importThroughLoopback(args.at(2), true);
    if (args.size() == 3 && args.at(1) == QLatin1String("--baseline"))
        return importThroughLoopback(args.at(2), false);
    if (args.size() == 3 && args.at(1) == QLatin1String("--parse"))
        return parseSynonyms(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("--export"))
        return exportThroughLoopback(args.at(2), args.at(3).toLongLong());
    if (args.size() == 3 && args.at(1) == QLatin1String("--batch"))
        return parseBatch(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--filter"))
        return filterStopwords(args.at(2));

    QTemporaryDir dir;
    const QString dictionary = dir.filePath(QStringLiteral("custom.txt"));
    const QString synonyms = dir.filePath(QStringLiteral("synonyms.txt"));
    // The shifts give 500 MiB and 100 MiB in bytes. If the first file cannot be written, the
    // second is not tried.
    if (!writeFile(dictionary, 500ll << 20, false) || !writeFile(synonyms, 100ll << 20, true)) {
        std::fprintf(stderr, "cannot write the generated files\n");
        return 1;
    }
    const QString self = app.applicationFilePath();
    // The 500 MB passes run once, the shorter ones three times.
    const auto baseline = BenchSupport::best({self, QStringLiteral("--baseline"), dictionary}, 1);
    const auto import = BenchSupport::best({self, QStringLiteral("--import"), dictionary}, 1);
    // The && lets split start only if iconv accepts the whole file. split then runs one cat per
    // piece: 524,288,000 / 262,144 makes 2000 of them.
    const auto shell = BenchSupport::best(
        {QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("iconv -f UTF-8 -t UTF-8 '%1' >/dev/null && split -b 262144 --filter='cat >/dev/null' '%1'")
             .arg(dictionary)},
        1);
    const auto parse = BenchSupport::best({self, QStringLiteral("--parse"), synonyms}, 3);
    const auto awk = BenchSupport::best({QStringLiteral("awk"), QStringLiteral("{print $1}"), synonyms}, 3, true);
    report("client and server started (baseline)", baseline);
    report("import 500 MB through 127.0.0.1", import);
    std::printf("%-46s %9.1f MiB (target below 64)\n", "import memory above baseline",
                (import.peakKiB - baseline.peakKiB) / 1024.0);
    report("iconv check + split -b 262144", shell);
    report("parse 100 MB synonym file", parse);
    report("awk '{print $1}' on the same file", awk);
    // The test avoids a division by zero if no time was measured for awk.
    std::printf("%-46s %9.2f x (target within 2)\n", "parse time / awk time", awk.ms > 0 ? parse.ms / awk.ms : 0.0);

    const QString exported = dir.filePath(QStringLiteral("exported.txt"));
    const QString copied = dir.filePath(QStringLiteral("copied.txt"));
    const qint64 exportBytes = 500ll << 20;
    // The export has a baseline of its own, taken with the byte count 0.
    const auto exportBase = BenchSupport::best({self, QStringLiteral("--export"), exported, QStringLiteral("0")}, 1);
    const auto exporting =
        BenchSupport::best({self, QStringLiteral("--export"), exported, QString::number(exportBytes)}, 1);
    // Copies the dictionary file, which has the same 500 MiB as the export.
    const auto cat = BenchSupport::best(
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat '%1' > '%2'").arg(dictionary, copied)}, 1);
    report("export 500 MB from 127.0.0.1 into a file", exporting);
    std::printf("%-46s %9.1f MiB (target below 64)\n", "export memory above baseline",
                (exporting.peakKiB - exportBase.peakKiB) / 1024.0);
    report("cat 500 MB into a file", cat);
    // Together these two files take about 1000 MiB of temporary space, freed before the next
    // inputs are written.
    QFile::remove(exported);
    QFile::remove(copied);

    const QString batch = dir.filePath(QStringLiteral("batch.txt"));
    const QString words = dir.filePath(QStringLiteral("stopwords.txt"));
    {
        // The braces close both files, and so flush their buffers, before any child opens them.
        QFile file(batch);
        QFile list(words);
        if (!file.open(QIODevice::WriteOnly) || !list.open(QIODevice::WriteOnly))
            return 1;
        file.write(batchText(200000).toUtf8());
        for (int i = 0; i < 100000; ++i)
            list.write(QStringLiteral("word%1\n").arg(i).toUtf8());
    }
    const auto batchParse = BenchSupport::best({self, QStringLiteral("--batch"), batch}, 3);
    const auto batchAwk =
        BenchSupport::best({QStringLiteral("awk"), QStringLiteral("{print $1, $2, $3}"), batch}, 3, true);
    report("parse a 200,000-line batch paste", batchParse);
    report("awk '{print $1, $2, $3}' on the same text", batchAwk);
    // The child prints its own line with the slowest and mean keystroke, so the measure of the
    // whole process is not used.
    BenchSupport::spawn({self, QStringLiteral("--filter"), words});
    // The word is found in 11 lines, word9999 and word99990 to word99999, so grep ends with
    // success.
    const auto grep =
        BenchSupport::best({QStringLiteral("grep"), QStringLiteral("-F"), QStringLiteral("word9999"), words}, 3, true);
    report("grep -F over the same 100,000 words", grep);
    return 0;
}
