// The file-change review: the fallback diff of two 2,000-line files with a
// tenth of their lines changed, and opening an 80,000-character unified view
// and a 2,000-line side-by-side view (model and first paint), each beside
// `diff -u` on the same files. Run offscreen: file_change_bench [runs].
#include "bench_support.h"

#include "core/i18n/i18n_service.h"
#include "features/llm/presentation/screens/file_change_rules.h"
#include "features/llm/ui/widgets/chat/file_changes/file_change_views.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Source-like lines; every tenth line (at seeded places) differs in the new text.
std::pair<QString, QString> twoFiles(int lines)
{
    // The fixed seed makes every run build the same two texts, so times and hunk counts from
    // separate runs can be compared.
    QRandomGenerator random(7);
    QStringList before;
    QStringList after;
    for (int i = 0; i < lines; ++i) {
        const QString line =
            QStringLiteral("    int value%1 = compute(%2, \"text %3\"); // line %1").arg(i).arg(i * 7).arg(i % 13);
        before.append(line);
        // bounded(10) gives 0 to 9, so about 200 of 2,000 lines change, and neighbouring lines may
        // both change. Lines are replaced in place, never added or removed, so both lists keep the
        // same length.
        after.append(random.bounded(10) == 0 ? line + QStringLiteral(" changed") : line);
    }
    // The closing newline keeps diff -u from adding its "No newline at end of file" notes to the
    // output.
    return {before.join(QLatin1Char('\n')) + QLatin1Char('\n'), after.join(QLatin1Char('\n')) + QLatin1Char('\n')};
}

// The file closes when the function returns, which flushes it, so the child processes started
// later can read the text. An empty text counts as success, because write() then returns 0 and
// only -1 means an error.
bool write(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Each run gets its own timer, and the median keeps one slow run, such as a cold first one, from
// moving the result much.
double medianOf(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return BenchSupport::median(times);
}

// Builds the view and paints its first frame at 900 × 600.
double openView(int runs, const std::function<QWidget *(QWidget *)> &build)
{
    // Allocated once outside the timed work, so the figure leaves out the cost of the canvas.
    QImage canvas(900, 600, QImage::Format_ARGB32_Premultiplied);
    // The parent is destroyed at the end of the lambda, before medianOf reads its timer, so
    // tearing down the widgets is part of the measured time.
    return medianOf(runs, [&] {
        QWidget parent;
        QWidget *view = build(&parent);
        view->resize(900, 600);
        // Polishing normally comes with the first show, and this view is never shown, so it is
        // asked for here.
        view->ensurePolished();
        view->render(&canvas);
    });
}

} // namespace

// Child mode: the fallback diff of two files, printed like diff -u prints its own.
int diffFiles(const QString &oldPath, const QString &newPath)
{
    QFile oldFile(oldPath);
    QFile newFile(newPath);
    if (!oldFile.open(QIODevice::ReadOnly) || !newFile.open(QIODevice::ReadOnly))
        return 2;
    FileChangeItem change;
    change.path = newPath;
    change.action = FileChangeAction::write;
    change.originalContent = QString::fromUtf8(oldFile.readAll());
    change.modifiedContent = QString::fromUtf8(newFile.readAll());
    // The child's time covers start-up, reading, decoding and encoding as well as the diff, which
    // is why it has its own row beside the in-process figure.
    const QByteArray out = file_changes::buildFallbackDiff(change).text.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// The program is also its own child process: the timed shell command starts it again with --diff.
// The exit status is 0 when both views meet the target, 2 when either misses it and 1 when the
// inputs can't be written.
int main(int argc, char **argv)
{
    // Handled before QApplication exists, so the child timed against diff doesn't pay for GUI
    // start-up.
    if (argc == 4 && QByteArray(argv[1]) == "--diff")
        return diffFiles(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // Has to come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max raises that to 1, so there is at least one
    // time to take a median of.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const I18nService i18n;
    QTemporaryDir dir;
    const auto [before, after] = twoFiles(2000);
    const QString oldPath = dir.filePath(QStringLiteral("old.txt"));
    const QString newPath = dir.filePath(QStringLiteral("new.txt"));
    if (!write(oldPath, before) || !write(newPath, after)) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }
    FileChangeItem change;
    change.path = QStringLiteral("src/big.cpp");
    change.action = FileChangeAction::write;
    change.originalContent = before;
    change.modifiedContent = after;

    file_changes::FallbackDiff diff;
    // The last run's result stays in diff, and the hunk count and the unified view below both use
    // it.
    const double fallbackMs = medianOf(runs, [&] { diff = file_changes::buildFallbackDiff(change); });
    // Both as whole processes through the shell (diff answers 1 for files that differ).
    const BenchSupport::Comparison processes = BenchSupport::compare(
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("\"$0\" --diff \"$1\" \"$2\""),
         QCoreApplication::applicationFilePath(), oldPath, newPath},
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("diff -u \"$0\" \"$1\"; test $? -le 1"), oldPath,
         newPath},
        runs);
    // Matches a hunk header only straight after a line break, so "@@ " inside a line isn't
    // counted.
    const int hunks = int(diff.text.count(QStringLiteral("\n@@ ")));
    std::printf("inputs: 2,000 lines each, %lld characters, fallback diff %lld characters in %d hunks\n",
                qlonglong(before.size()), qlonglong(diff.text.size()), hunks);
    std::printf("%-34s %10s %12s\n", "step", "ours ms", "diff -u ms");
    std::printf("%-34s %10.2f %12s\n", "fallback diff, in process", fallbackMs, "-");
    // A failed comparison prints -1 in both columns instead of a misleading time.
    std::printf("%-34s %10.2f %12.2f\n", "fallback diff, whole process", processes.ok ? processes.oursMs : -1.0,
                processes.ok ? processes.peerMs : -1.0);

    // An unified text of exactly 80,000 characters: the fallback repeated.
    QString unified = diff.text;
    // Each pass adds at least the line break, so the loop ends; it usually overshoots, and the
    // truncation then cuts to the exact limit, possibly in the middle of a line.
    while (unified.size() < file_changes::unifiedCharLimit)
        unified += QLatin1Char('\n') + diff.text;
    unified.truncate(file_changes::unifiedCharLimit);
    const double unifiedMs = openView(
        runs, [&](QWidget *parent) { return file_changes::buildUnifiedDiff(i18n, change, unified, false, parent); });
    std::printf("%-34s %10.2f %12s   (target: first paint within 50 ms)\n", "unified view 80,000 chars", unifiedMs,
                "-");
    const double sideMs =
        openView(runs, [&](QWidget *parent) { return file_changes::buildSideBySide(i18n, change, parent); });
    std::printf("%-34s %10.2f %12s   (target: first paint within 50 ms)\n", "side by side 2,000 lines", sideMs, "-");
    // Only the two view times decide the result; the diff rows are for information.
    const bool met = unifiedMs <= 50 && sideMs <= 50;
    std::printf("first paint target %s\n", met ? "met" : "missed");
    return met ? 0 : 2;
}
