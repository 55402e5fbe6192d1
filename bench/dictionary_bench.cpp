// Imports a generated 500 MB custom dictionary through a facade on
// 127.0.0.1 and parses a 100 MB synonym file, each in a child process for its
// own time and peak memory, beside the shell tools doing the same passes.
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/plugin_manager/loopback_dictionary_server.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_import_formats.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_operation_notifier.h"
#include "bench_support.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

bool writeFile(const QString &path, qint64 bytes, bool synonyms)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i) {
        if (synonyms)
            block += QStringLiteral("主词%1 同义词%1 近义%1 word%1\n").arg(i).toUtf8();
        else
            block += QStringLiteral("词条%1 n %2\n").arg(i).arg(i % 100).toUtf8();
    }
    qint64 written = 0;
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
    LoopbackDictionaryServer server;
    auto client = server.makeClient();
    ProviderContainer container({analysisDictionaryClientProvider.overrideWith([client](Ref &) { return client; }),
        activeSpaceIdProvider.overrideWithValue(QStringLiteral("bench"))});
    if (!run)
        return 0;
    waitForTask(container.notifier(analysisOperationProvider).importDictionary(path, QStringLiteral("zh")));
    const DictionaryOperationState state = container.read(analysisOperationProvider);
    std::fprintf(stderr, "%s\n", qPrintable(state.message.value_or(state.error.value_or(QString()))));
    return state.message ? 0 : 1;
}

int parseSynonyms(const QString &path)
{
    const QString text = readImportText(path);
    const ParsedSynonyms groups = parseSynonymLines(text);
    std::fprintf(stderr, "%lld groups\n", static_cast<long long>(groups.size()));
    return groups.size() == 0 ? 1 : 0;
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
    if (args.size() == 3 && args.at(1) == QLatin1String("--import"))
        return importThroughLoopback(args.at(2), true);
    if (args.size() == 3 && args.at(1) == QLatin1String("--baseline"))
        return importThroughLoopback(args.at(2), false);
    if (args.size() == 3 && args.at(1) == QLatin1String("--parse"))
        return parseSynonyms(args.at(2));

    QTemporaryDir dir;
    const QString dictionary = dir.filePath(QStringLiteral("custom.txt"));
    const QString synonyms = dir.filePath(QStringLiteral("synonyms.txt"));
    if (!writeFile(dictionary, 500ll << 20, false) || !writeFile(synonyms, 100ll << 20, true)) {
        std::fprintf(stderr, "cannot write the generated files\n");
        return 1;
    }
    const QString self = app.applicationFilePath();
    const auto baseline = BenchSupport::best({self, QStringLiteral("--baseline"), dictionary}, 1);
    const auto import = BenchSupport::best({self, QStringLiteral("--import"), dictionary}, 1);
    const auto shell = BenchSupport::best({QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("iconv -f UTF-8 -t UTF-8 '%1' >/dev/null && split -b 262144 --filter='cat >/dev/null' '%1'")
            .arg(dictionary)}, 1);
    const auto parse = BenchSupport::best({self, QStringLiteral("--parse"), synonyms}, 3);
    const auto awk = BenchSupport::best({QStringLiteral("awk"), QStringLiteral("{print $1}"), synonyms}, 3, true);
    report("client and server started (baseline)", baseline);
    report("import 500 MB through 127.0.0.1", import);
    std::printf("%-46s %9.1f MiB (target below 64)\n", "import memory above baseline",
        (import.peakKiB - baseline.peakKiB) / 1024.0);
    report("iconv check + split -b 262144", shell);
    report("parse 100 MB synonym file", parse);
    report("awk '{print $1}' on the same file", awk);
    std::printf("%-46s %9.2f x (target within 2)\n", "parse time / awk time", awk.ms > 0 ? parse.ms / awk.ms : 0.0);
    return 0;
}
