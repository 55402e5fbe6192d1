// The import dialog's scan of dropped files and the folder scan of an
// import, beside the shell tools on the same paths. Run by hand:
//   build-test/bench/knowledge_import_bench [files=10000] [tree=200000]
#include "features/knowledge_base/data/services/local_path_source.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

namespace {

// Resident set size now, in KiB (Linux).
long residentKiB()
{
    // Opened afresh on each call, since the figures describe the process at the time of reading.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:    5120 kB", mid(6) drops the label, trimmed() the padding,
        // and the first part is 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Puts 100 empty files in each e folder and 100 e folders in each d folder. File 123456 lands in
// d12/e34 and, as 123456 % 7 is 4, is named f123456.Docx.
void makeTree(const QString &root, int count)
{
    const char *extensions[] = {"pdf", "TXT", "md", "exe", "Docx", "png", "bin"};
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / 10000).arg((i / 100) % 100);
        // A hundred consecutive numbers share a folder, so it is made once, at the first of them.
        // This relies on i rising from 0.
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/f%2.%3").arg(folder).arg(i).arg(QLatin1String(extensions[i % 7])));
        file.open(QIODevice::WriteOnly);
    }
}

// The time includes starting the shell. The redirection is appended as text, so it covers only the
// last command of a sequence.
double runShell(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + QStringLiteral(" > /dev/null")});
    return timer.nsecsElapsed() / 1e6;
}

struct FolderRun
{
    int entries = 0;
    double ms = 0;
    long rssGrowthKiB = 0;
};

// Drains the source batch by batch and samples memory after each one while the batch is still
// held. A peak that comes and goes inside next() isn't seen, and the sampling itself counts
// towards the time.
FolderRun scanFolder(const QString &root)
{
    FolderRun run;
    const long before = residentKiB();
    long peak = before;
    QElapsedTimer timer;
    timer.start();
    // Shared with the source, which does the counting; the total is read from here once the loop
    // has ended.
    auto produced = std::make_shared<std::atomic<int>>(0);
    FolderScanPathSource source({root}, produced);
    for (auto batch = source.next(1000); !batch.empty(); batch = source.next(1000))
        peak = std::max(peak, residentKiB());
    run.ms = timer.nsecsElapsed() / 1e6;
    run.entries = produced->load();
    // Where /proc can't be read, both samples are -1 and the growth comes out as 0.
    run.rssGrowthKiB = peak - before;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int dropped = argc > 1 ? atoi(argv[1]) : 10000;
    const int tree = argc > 2 ? atoi(argv[2]) : 200000;
    QTemporaryDir dir;

    // Dropped files: stat for type and size.
    const QString flat = dir.filePath(QStringLiteral("flat"));
    QDir().mkpath(flat);
    QStringList paths;
    for (int i = 0; i < dropped; ++i) {
        // Every third file, starting with number 0, is a TXT and the others are pdf.
        paths << QStringLiteral("%1/file%2.%3")
                     .arg(flat)
                     .arg(i)
                     .arg(i % 3 ? QStringLiteral("pdf") : QStringLiteral("TXT"));
        QFile file(paths.constLast());
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    QFile list(dir.filePath(QStringLiteral("paths.txt")));
    list.open(QIODevice::WriteOnly);
    list.write(paths.join(QLatin1Char('\n')).toUtf8());
    // Closing flushes the list, so the shell command below reads all the paths.
    list.close();
    QElapsedTimer timer;
    timer.start();
    const ImportPathScan scan = scanImportPaths(paths, {}, true);
    const double scanMs = timer.nsecsElapsed() / 1e6;
    // Splitting on line breaks alone keeps a path with spaces in one piece.
    const double statMs = runShell(QStringLiteral("xargs -d '\\n' stat -c %s < '%1'").arg(list.fileName()));
    std::printf("dialog scan of %d dropped files: %.1f ms (%lld listed); xargs stat -c %%s: %.1f ms\n", dropped, scanMs,
                static_cast<long long>(scan.files.size()), statMs);

    // Folder scan: small tree, then the large one; memory must stay flat.
    QStringList patterns;
    // Built from the importer's own list of extensions, so find looks for the same types; -iname
    // also matches upper-case names such as TXT.
    for (const QString &extension : acceptedImportExtensions())
        patterns << QStringLiteral("-iname '*.%1'").arg(extension);
    // The parentheses make -type f apply to every pattern; without them it would bind to the first
    // one only. The %1 stays open until each tree's root is filled in.
    const QString find =
        QStringLiteral("find '%1' -type f \\( ") + patterns.join(QStringLiteral(" -o ")) + QStringLiteral(" \\)");
    // With the default of 200,000 this scans 20,000 files and then 200,000, so growth that follows
    // the file count shows up between the two rows.
    for (int count : {tree / 10, tree}) {
        const QString root = dir.filePath(QStringLiteral("tree%1").arg(count));
        makeTree(root, count);
        const FolderRun run = scanFolder(root);
        const double findMs = runShell(find.arg(root));
        std::printf("folder scan of %d files: %.1f ms, %d entries, RSS growth %ld KiB; find: %.1f ms\n", count, run.ms,
                    run.entries, run.rssGrowthKiB, findMs);
    }
    return 0;
}
