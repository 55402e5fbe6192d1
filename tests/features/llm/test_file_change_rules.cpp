/*
 * Pins down the rules behind the file-change card and the review dialog: the diff built for a
 * change that carries none, row kinds, length limits, git log parsing, path filtering, labels,
 * sizes and the choice of the approval for a changeset. The tests call the rule functions
 * directly, without widgets, and share no state. The fallback diff is checked in three ways:
 * against fixed texts, against the output of the system's diff program, and with a bound small
 * enough to make it give up comparing.
 */
#include "core/i18n/i18n_service.h"
#include "core/utils/format_utils.h"
#include "features/llm/presentation/screens/file_change_rules.h"
#include "support/app_test.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// QTest columns store their values in a QVariant, which needs the metatype. The macro has to stand
// outside the namespaces and before the first addColumn of this type.
Q_DECLARE_METATYPE(FileChangeItem)

namespace {

// Leaves the item's own diff empty, which is the case the fallback diff is made for. Sizes are not
// filled in either, so do not use it where they matter.
FileChangeItem change(FileChangeAction action, const QString &before, const QString &after,
                      const QString &path = QStringLiteral("p"))
{
    FileChangeItem item;
    item.path = path;
    item.action = action;
    item.originalContent = before;
    item.modifiedContent = after;
    return item;
}

// Joins the numbers from..to, both included, without a final line break. numbered(1, 4, 2, "B")
// gives "1\nB\n3\n4"; the default of -1 matches no line of the ranges used here.
QString numbered(int from, int to, int replaced = -1, const QString &with = {})
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(i == replaced ? with : QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

RunApproval approval(const QString &id, const QString &runId, RunApprovalType type = RunApprovalType::fileChanges,
                     RunApprovalStatus status = RunApprovalStatus::pending)
{
    RunApproval a;
    a.id = id;
    a.projectId = QStringLiteral("proj");
    a.runId = runId;
    a.type = type;
    a.status = status;
    return a;
}

} // namespace

class TestFileChangeRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty expected text means there is no diff to show. whole is false in these rows because
    // none of them reaches the bound at which the comparison is given up.
    void fallbackDiff_data()
    {
        QTest::addColumn<FileChangeItem>("item");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("whole");
        QTest::newRow("new file") << change(FileChangeAction::write, {}, QStringLiteral("a\nb"))
                                  << QStringLiteral("--- /dev/null\n+++ b/p\n@@ -0,0 +1 @@\n+a\n+b") << false;
        // An empty new text in a write gives no diff, not a removal of x. A removal against
        // /dev/null takes the delete_ action, as in the "deleted" row.
        QTest::newRow("empty modified") << change(FileChangeAction::write, QStringLiteral("x"), {}) << QString()
                                        << false;
        QTest::newRow("nothing") << change(FileChangeAction::write, {}, {}) << QString() << false;
        QTest::newRow("deleted") << change(FileChangeAction::delete_, QStringLiteral("a\nb"), {})
                                 << QStringLiteral("--- a/p\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n-b") << false;
        QTest::newRow("deleted empty file") << change(FileChangeAction::delete_, {}, {}) << QString() << false;
        QTest::newRow("changed line") << change(FileChangeAction::write, QStringLiteral("a\nb\nc"),
                                                QStringLiteral("a\nB\nc"))
                                      << QStringLiteral("--- a/p\n+++ b/p\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c") << false;
        QTest::newRow("same texts") << change(FileChangeAction::write, QStringLiteral("a\nb"), QStringLiteral("a\nb"))
                                    << QString() << false;
        QTest::newRow("context of three")
            << change(FileChangeAction::write, numbered(1, 10), numbered(1, 10, 2, QStringLiteral("B")))
            << QStringLiteral("--- a/p\n+++ b/p\n@@ -1,5 +1,5 @@\n 1\n-2\n+B\n 3\n 4\n 5") << false;
        // Six equal lines between two changes join them; seven part them.
        QString joined = numbered(1, 10, 2, QStringLiteral("B"));
        joined.replace(QStringLiteral("\n9\n"), QStringLiteral("\nI\n"));
        QTest::newRow("one hunk across six")
            << change(FileChangeAction::write, numbered(1, 10), joined)
            << QStringLiteral("--- a/p\n+++ b/p\n@@ -1,10 +1,10 @@\n 1\n-2\n+B\n 3\n 4\n 5\n 6\n 7\n 8\n-9\n+I\n 10")
            << false;
        QString parted = numbered(1, 12, 2, QStringLiteral("B"));
        parted.replace(QStringLiteral("\n10\n"), QStringLiteral("\nX\n"));
        QTest::newRow("two hunks across seven")
            << change(FileChangeAction::write, numbered(1, 12), parted)
            << QStringLiteral(
                   "--- a/p\n+++ b/p\n@@ -1,5 +1,5 @@\n 1\n-2\n+B\n 3\n 4\n 5\n@@ -7,6 +7,6 @@\n 7\n 8\n 9\n-10\n+X\n 11\n 12")
            << false;
        // A count of one is left out of the hunk header: the old side reads -1 and the new side,
        // with two lines, +1,2.
        QTest::newRow("insert at start") << change(FileChangeAction::append, QStringLiteral("a"),
                                                   QStringLiteral("z\na"))
                                         << QStringLiteral("--- a/p\n+++ b/p\n@@ -1 +1,2 @@\n+z\n a") << false;
        QTest::newRow("all removed but one")
            << change(FileChangeAction::write, QStringLiteral("a\nb"), QStringLiteral("c"))
            << QStringLiteral("--- a/p\n+++ b/p\n@@ -1,2 +1 @@\n-a\n-b\n+c") << false;
    }

    void fallbackDiff()
    {
        QFETCH(FileChangeItem, item);
        QFETCH(QString, expected);
        QFETCH(bool, whole);
        const file_changes::FallbackDiff made = file_changes::buildFallbackDiff(item);
        QCOMPARE(made.text, expected);
        QCOMPARE(made.wholeNewContent, whole);
    }

    // Uses diff -u as the reference for an input too large to write out by hand, and skips where
    // that program is not installed.
    void largeFilesGetTheHunksOfDiffU()
    {
        const QString diff = QStandardPaths::findExecutable(QStringLiteral("diff"));
        if (diff.isEmpty())
            QSKIP("no diff on this machine");
        // 30,000 lines with repeated braces and blank lines; about 1 % edited,
        // removed or inserted at seeded places. (Where a run of equal lines
        // grows or shrinks, diff -u moves the change to the run's end while
        // the table walk takes its start, so the inserted lines are new ones.)
        QRandomGenerator random(5);
        QStringList before;
        QStringList after;
        for (int i = 0; i < 30000; ++i) {
            const QString line = i % 7 == 6   ? QStringLiteral("}")
                                 : i % 5 == 4 ? QString()
                                              : QStringLiteral("code %1").arg(i);
            before.append(line);
            // Four of 300 values change something: 0 edits the line, 1 adds a line after it, 2
            // adds one before it, and 3 drops it. The other 296 copy it. The fixed seed keeps the
            // places the same from run to run.
            const int roll = random.bounded(300);
            if (roll == 0)
                after.append(line + QStringLiteral(" edited"));
            else if (roll == 1)
                after << line << QStringLiteral("added %1").arg(i);
            else if (roll == 2)
                after << QStringLiteral("new %1").arg(i) << line;
            else if (roll != 3)
                after.append(line);
        }
        QTemporaryDir dir;
        // The QFile closes when the lambda returns, so the content is on disk before diff starts.
        // The final line break keeps diff from adding its note about a missing newline at the end
        // of the file.
        const auto write = [&](const QString &name, const QStringList &lines) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly)
                   && file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
        };
        QVERIFY(write(QStringLiteral("old"), before) && write(QStringLiteral("new"), after));
        QProcess process;
        process.start(diff,
                      {QStringLiteral("-u"), dir.filePath(QStringLiteral("old")), dir.filePath(QStringLiteral("new"))});
        // The exit code is left unchecked because diff returns 1 when the files differ.
        QVERIFY(process.waitForFinished(60000));
        const QString expected = QString::fromUtf8(process.readAllStandardOutput());
        const file_changes::FallbackDiff made = file_changes::buildFallbackDiff(
            change(FileChangeAction::write, before.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                   after.join(QLatin1Char('\n')) + QLatin1Char('\n')));
        QVERIFY(!made.wholeNewContent);
        // Cuts off the two file header lines, where diff writes real paths and times that cannot
        // match. With no hunk, indexOf gives -1 and the whole text would come back, so the next
        // line first makes sure that diff found one.
        const auto hunks = [](const QString &text) { return text.mid(text.indexOf(QStringLiteral("\n@@ ")) + 1); };
        QVERIFY(expected.contains(QStringLiteral("\n@@ ")));
        // The built text ends without a line break while the program's output ends with one, so it
        // is added before comparing.
        QCOMPARE(hunks(made.text) + QLatin1Char('\n'), hunks(expected));
    }

    void fallbackWithNoLineInCommonIsOneHunk()
    {
        // 50,000 lines a side and none in common: no search is left, so no bound is reached.
        QStringList before;
        QStringList after;
        for (int i = 0; i < 50000; ++i) {
            before.append(QStringLiteral("old %1").arg(i));
            after.append(QStringLiteral("new %1").arg(i));
        }
        const file_changes::FallbackDiff made = file_changes::buildFallbackDiff(
            change(FileChangeAction::write, before.join(QLatin1Char('\n')), after.join(QLatin1Char('\n'))));
        QVERIFY(!made.wholeNewContent);
        // With nothing in common both sides form a single hunk, with the removed lines first and
        // then the added ones.
        QStringList expected{QStringLiteral("--- a/p"), QStringLiteral("+++ b/p"),
                             QStringLiteral("@@ -1,50000 +1,50000 @@")};
        for (const QString &line : before)
            expected.append(QLatin1Char('-') + line);
        for (const QString &line : after)
            expected.append(QLatin1Char('+') + line);
        QCOMPARE(made.text, expected.join(QLatin1Char('\n')));
    }

    void fallbackPastTheBoundListsTheNewText()
    {
        // The same lines in the opposite order: four edits, past a bound of four positions.
        const FileChangeItem item =
            change(FileChangeAction::write, QStringLiteral("a\nb\nc"), QStringLiteral("c\nb\na"));
        // One of the three lines can be kept, so two are removed and two added: 2 + 2 = 4 edits.
        // On reaching the bound the result lists the new text as added lines and sets
        // wholeNewContent, so a caller can tell that nothing was compared.
        const file_changes::FallbackDiff made = file_changes::buildFallbackDiff(item, 4);
        QCOMPARE(made.text, QStringLiteral("--- a/p\n+++ b/p\n@@ -0,0 +1 @@\n+c\n+b\n+a"));
        QVERIFY(made.wholeNewContent);
    }

    void workerOnlyForLargeComparisons()
    {
        // An old text of exactly backgroundDiffChars against one character is enough for a worker.
        // The same amount against an empty old text is not, as there is nothing to compare, nor is
        // a change that brings its own diff.
        const QString big(file_changes::backgroundDiffChars, QLatin1Char('x'));
        QVERIFY(file_changes::fallbackNeedsWorker(change(FileChangeAction::write, big, QStringLiteral("y"))));
        QVERIFY(!file_changes::fallbackNeedsWorker(
            change(FileChangeAction::write, QStringLiteral("a"), QStringLiteral("b"))));
        QVERIFY(!file_changes::fallbackNeedsWorker(change(FileChangeAction::write, {}, big)));
        FileChangeItem withDiff = change(FileChangeAction::write, big, big + QLatin1Char('y'));
        withDiff.diff = QStringLiteral("@@");
        QVERIFY(!file_changes::fallbackNeedsWorker(withDiff));
    }

    void safeSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // An empty text has no lines at all, where QString::split would return one empty string.
        // Other texts keep their empty last line, so "a\n" gives two entries.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("trailing break") << QStringLiteral("a\n") << QStringList{QStringLiteral("a"), QString()};
        QTest::newRow("two") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("one break") << QStringLiteral("\n") << QStringList{QString(), QString()};
    }

    void safeSplit()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(file_changes::safeSplit(text), lines);
    }

    void humanSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 B");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        // The unit is chosen from the byte count before rounding: 1048575 is still below 1024 *
        // 1024, and 1023.999 KB then rounds to 1024.0 KB.
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024.0 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 MB");
        // The qint64 comes first so that the whole product is computed in 64 bits; 2 * 1024 * 1024
        // * 1024 does not fit a 32-bit int.
        QTest::newRow("2 GiB stays in MB") << qint64(2) * 1024 * 1024 * 1024 << QStringLiteral("2048.0 MB");
    }

    void humanSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The file-change card writes its sizes so, whatever the size.
        QCOMPARE(formatBytes(bytes, byte_sizes::tenthsToMega), text);
    }

    void unifiedRowKinds_data()
    {
        QTest::addColumn<QString>("row");
        // Enum values travel as int, which QTest can store and print without registering the enum.
        QTest::addColumn<int>("kind");
        QTest::newRow("new header") << QStringLiteral("+++ b/p") << int(file_changes::UnifiedRowKind::fileHeader);
        QTest::newRow("old header") << QStringLiteral("--- a/p") << int(file_changes::UnifiedRowKind::fileHeader);
        // A removed line "--- rule" gets one more dash as its marker and then starts like a file
        // header. The row records that the prefix decides, with no look at the position in the
        // diff.
        QTest::newRow("removed dashes read as header")
            << QStringLiteral("---- rule") << int(file_changes::UnifiedRowKind::fileHeader);
        QTest::newRow("added") << QStringLiteral("+x") << int(file_changes::UnifiedRowKind::added);
        QTest::newRow("removed") << QStringLiteral("-x") << int(file_changes::UnifiedRowKind::removed);
        QTest::newRow("hunk") << QStringLiteral("@@ -1 +1 @@") << int(file_changes::UnifiedRowKind::hunk);
        QTest::newRow("context") << QStringLiteral(" x") << int(file_changes::UnifiedRowKind::context);
        QTest::newRow("empty") << QString() << int(file_changes::UnifiedRowKind::context);
    }

    void unifiedRowKinds()
    {
        QFETCH(QString, row);
        QFETCH(int, kind);
        QCOMPARE(int(file_changes::classifyUnifiedRow(row)), kind);
    }

    void limits()
    {
        // The text has no line break and so forms one row, whose length shows where the cut fell.
        // The limit itself still passes whole; one character more sets truncated.
        const file_changes::UnifiedRows exact =
            file_changes::unifiedRows(QString(file_changes::unifiedCharLimit, QLatin1Char('x')));
        QVERIFY(!exact.truncated);
        QCOMPARE(exact.rows.first().size(), file_changes::unifiedCharLimit);
        const file_changes::UnifiedRows over =
            file_changes::unifiedRows(QString(file_changes::unifiedCharLimit + 1, QLatin1Char('x')));
        QVERIFY(over.truncated);
        QCOMPARE(over.rows.first().size(), file_changes::unifiedCharLimit);
        QCOMPARE(file_changes::lineListing(2000).rowCount, 2000);
        QVERIFY(!file_changes::lineListing(2000).truncated);
        QCOMPARE(file_changes::lineListing(2001).rowCount, 2000);
        QVERIFY(file_changes::lineListing(2001).truncated);
    }

    void gitLog()
    {
        // Blank lines are dropped, and the first space splits hash from message. A line without a
        // space is all hash. One that starts with a space has nothing before the split, so it is
        // kept whole as the hash, and spaces at the end of a message survive.
        const QList<file_changes::GitLogEntry> entries = file_changes::parseGitLog(
            QStringLiteral("abc123 First commit\n\n   \nlonehash\n leading space\ndef456 Second one  "));
        const QList<file_changes::GitLogEntry> expected{{QStringLiteral("abc123"), QStringLiteral("First commit")},
                                                        {QStringLiteral("lonehash"), QString()},
                                                        {QStringLiteral(" leading space"), QString()},
                                                        {QStringLiteral("def456"), QStringLiteral("Second one  ")}};
        QCOMPARE(entries, expected);
        QVERIFY(file_changes::parseGitLog(QStringLiteral("\n \n")).isEmpty());
    }

    void filterMatchesTheFullPathIgnoringCase()
    {
        const QList<FileChangeItem> changes{change(FileChangeAction::write, {}, {}, QStringLiteral("app/src/x.cpp")),
                                            change(FileChangeAction::write, {}, {}, QStringLiteral("docs/readme.md")),
                                            change(FileChangeAction::write, {}, {}, QStringLiteral("Src/y.h"))};
        // The result holds positions in the given list, not items, so callers can get back to the
        // original change. "SRC/" finds app/src/x.cpp at 0 and Src/y.h at 2; an empty filter keeps
        // all three.
        QCOMPARE(file_changes::filterChanges(changes, QStringLiteral("SRC/")), (QList<int>{0, 2}));
        QCOMPARE(file_changes::filterChanges(changes, QString()), (QList<int>{0, 1, 2}));
        QVERIFY(file_changes::filterChanges(changes, QStringLiteral("nothing")).isEmpty());
    }

    void vocabulary()
    {
        // Default-built, without a language loaded, so the labels are the built-in fallback texts.
        const I18nService fallbacks;
        QCOMPARE(file_changes::actionLabel(fallbacks, FileChangeAction::write), QStringLiteral("修改"));
        QCOMPARE(file_changes::actionLabel(fallbacks, FileChangeAction::mkdir), QStringLiteral("创建"));
        QCOMPARE(file_changes::actionLabel(fallbacks, FileChangeAction::unspecified), QStringLiteral("未知"));
        QCOMPARE(file_changes::actionTone(FileChangeAction::append), file_changes::ActionTone::warning);
        QCOMPARE(file_changes::actionTone(FileChangeAction::delete_), file_changes::ActionTone::danger);
        QCOMPARE(file_changes::actionTone(FileChangeAction::copy), file_changes::ActionTone::tertiary);
        // The underscore that keeps delete_ apart from the C++ keyword does not show in the
        // printed name.
        QCOMPARE(enumName(FileChangeAction::delete_), QStringLiteral("FileChangeAction.delete"));
        FileChangeItem moved = change(FileChangeAction::move, {}, {}, QStringLiteral("a"));
        moved.destinationPath = QStringLiteral("b");
        QCOMPARE(file_changes::cardRowPath(moved), QStringLiteral("a → b"));
        // The destination is still set, yet a copy shows the source path alone; the arrow is for
        // moves.
        moved.action = FileChangeAction::copy;
        QCOMPARE(file_changes::cardRowPath(moved), QStringLiteral("a"));
        QCOMPARE(file_changes::fileName(QStringLiteral("app/src/x.cpp")), QStringLiteral("x.cpp"));
        QCOMPARE(file_changes::fileName(QStringLiteral("x.cpp")), QStringLiteral("x.cpp"));
    }

    void approvalOfTheStagingRun()
    {
        // A match needs the right run, the fileChanges type and the pending status. For R2 the
        // first entry fails on type and the second on status, so a2 wins, and it comes before a3
        // in the list. An unknown or empty run id finds nothing.
        const QList<RunApproval> pending{
            approval(QStringLiteral("input"), QStringLiteral("R2"), RunApprovalType::userInput),
            approval(QStringLiteral("done"), QStringLiteral("R2"), RunApprovalType::fileChanges,
                     RunApprovalStatus::approved),
            approval(QStringLiteral("a1"), QStringLiteral("R1")), approval(QStringLiteral("a2"), QStringLiteral("R2")),
            approval(QStringLiteral("a3"), QStringLiteral("R2"))};
        QCOMPARE(file_changes::approvalForChangeset(pending, QStringLiteral("R2"))->id, QStringLiteral("a2"));
        QCOMPARE(file_changes::approvalForChangeset(pending, QStringLiteral("R1"))->id, QStringLiteral("a1"));
        QVERIFY(!file_changes::approvalForChangeset(pending, QStringLiteral("R3")));
        QVERIFY(!file_changes::approvalForChangeset(pending, QString()));
    }
};

APP_TEST(TestFileChangeRules)
#include "test_file_change_rules.moc"
