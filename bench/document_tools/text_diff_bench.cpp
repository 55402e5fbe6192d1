// The line diff at scale: two 100,000-line source-like files with 1 % of the
// lines changed (most edited in place, some removed, some inserted), as the
// diff page compares them and as the file-change view prints their unified
// diff, each against `diff -u` on the same files in alternating whole-process
// runs. The unified hunks are checked against diff -u's. The diffs run in
// text_diff_run and file_change_diff_run (beside this program).
// Usage: text_diff_bench [runs] [lines] [folder of older builds of both]
// With older builds, they run in the same rotation.

#include "bench_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every eighth line is a closing brace, every ninth empty, the rest distinct.
void inputs(int lines, QString *left, QString *right)
{
    QRandomGenerator generator(11);
    QStringList a;
    QStringList b;
    a.reserve(lines);
    b.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        QString line;
        if (i % 8 == 7)
            line = QStringLiteral("    }");
        else if (i % 9 == 8)
            line = QString();
        else
            line = QStringLiteral("    value_%1 = compute(%2, \"item %3\"); // step %1")
                       .arg(i)
                       .arg(generator.bounded(100000))
                       .arg(generator.bounded(1000));
        a << line;
        const int roll = generator.bounded(1000);
        if (roll < 8)
            b << line + QStringLiteral(" changed");
        else if (roll == 8)
            continue; // removed
        else if (roll == 9)
            b << line << QStringLiteral("    inserted_%1();").arg(i);
        else
            b << line;
    }
    *left = a.join(QLatin1Char('\n')) + QLatin1Char('\n');
    *right = b.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Everything from the first hunk header on.
QByteArray hunks(const QByteArray &unified)
{
    const qsizetype at = unified.indexOf("\n@@ ");
    return at < 0 ? QByteArray() : unified.mid(at + 1);
}

QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int lines = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100000;
    const QString older = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString here = QCoreApplication::applicationDirPath();
    const QString pageRun = QStringLiteral("/text_diff_run");
    const QString unifiedRun = QStringLiteral("/file_change_diff_run");

    QTemporaryDir dir;
    const QString leftPath = dir.filePath(QStringLiteral("left.txt"));
    const QString rightPath = dir.filePath(QStringLiteral("right.txt"));
    QString left;
    QString right;
    inputs(lines, &left, &right);
    if (!writeText(leftPath, left) || !writeText(rightPath, right)) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }
    const QByteArray ourHunks = hunks(output(here + unifiedRun, {leftPath, rightPath}));
    const QByteArray peerHunks = hunks(output(QStringLiteral("diff"), {QStringLiteral("-u"), leftPath, rightPath}));
    const bool same = !peerHunks.isEmpty() && ourHunks == peerHunks;
    const double bothMiB = double(QFile(leftPath).size() + QFile(rightPath).size()) / (1024.0 * 1024.0);
    std::printf("inputs: %d lines, %lld bytes (both files %.1f MiB); diff -u: %lld hunks; our hunks %s diff -u's\n",
                lines, qlonglong(QFile(leftPath).size()), bothMiB, qlonglong(peerHunks.count("\n@@ ") + 1),
                same ? "equal" : "DIFFER FROM");
    std::printf("medians of %d alternating whole-process runs\n", runs);

    // diff exits with 1 when the files differ.
    const QStringList peer{QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("diff -u \"$0\" \"$1\"; test $? -le 1"), leftPath, rightPath};
    // The page keeps both texts (as UTF-16, twice their bytes) and a block per
    // line a side: at most three times the files in all.
    const auto target = [&](int files) {
        return QStringLiteral("<= %1 cpu, <= %2 MiB").arg(lines >= 1000000 ? 3 : 2).arg(files * bothMiB, 0, 'f', 0);
    };
    BenchSupport::printComparisonHeader("diff -u");
    for (const QString &runner : {pageRun, unifiedRun}) {
        const QString name = runner == pageRun ? QStringLiteral("diff page") : QStringLiteral("diff unified");
        const QStringList ours{here + runner, leftPath, rightPath};
        if (older.isEmpty()) {
            BenchSupport::printComparison(qPrintable(name), BenchSupport::compare(ours, peer, runs),
                                          qPrintable(target(runner == pageRun ? 3 : 4)));
            continue;
        }
        const auto [before, after] =
            BenchSupport::compareWithBefore({older + runner, leftPath, rightPath}, ours, peer, runs);
        BenchSupport::printComparison(qPrintable(name + QStringLiteral(" before")), before);
        BenchSupport::printComparison(qPrintable(name), after, qPrintable(target(runner == pageRun ? 3 : 4)));
    }
    return same ? 0 : 2;
}
