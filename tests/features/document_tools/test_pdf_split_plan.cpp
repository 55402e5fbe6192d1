/*
 * Checks what a PDF split decides and says, with page counts and strings in place of real
 * documents. pdfSplitPlan turns the page count, mode, pages per file, ranges and base name into an
 * ordered list of parts, each with its file name, pages, log texts, warnings and progress numbers.
 * outputFileCountFor forecasts the number of files from the range text as typed. Once a run is
 * over, splitShownFor words its outcome as a card and a notice, and splitRefusedFor does the same
 * for ranges turned down before anything is written.
 */
#include "features/document_tools/domain/pdf_split_plan.h"
#include "features/document_tools/domain/pdf_split_result.h"

#include "support/app_test.h"
#include "support/interface_language.h"

#include <QtTest/QTest>

namespace {

// "name:first-last" per part (1-based, "-" alone for none), then "skipped
// a,b" when a range reaches outside the document.
QStringList describe(const std::vector<PdfSplitPart> &parts)
{
    QStringList lines;
    for (const PdfSplitPart &part : parts) {
        QString pages = QStringLiteral("-");
        // The indices count from 0 and are shown from 1. Only the first and last are printed, so
        // the order and ends of a part can be checked but not a gap in its middle.
        if (!part.indices.isEmpty())
            pages = QStringLiteral("%1-%2").arg(part.indices.first() + 1).arg(part.indices.last() + 1);
        QString line = part.fileName + QLatin1Char(':') + pages;
        // Skipped numbers are printed as they are, since they already count from 1. Indices 9 to
        // 11 with 13, 14 and 15 skipped give "r_10-15.pdf:10-12 skipped 13,14,15".
        if (!part.skipped.isEmpty()) {
            QStringList numbers;
            for (int n : part.skipped)
                numbers << QString::number(n);
            line += QStringLiteral(" skipped ") + numbers.join(QLatin1Char(','));
        }
        lines << line;
    }
    return lines;
}

class TestPdfSplitPlan final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parts_data();
    void parts();
    void partsSayHowTheyAreTold();
    void warningsFollowTheInterfaceLanguage_data();
    void warningsFollowTheInterfaceLanguage();
    void estimates_data();
    void estimates();
    void shown_data();
    void shown();
    void refusedRangesFailBeforeAFolder();
};

void TestPdfSplitPlan::parts_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QList<PageRange>>("ranges");
    QTest::addColumn<QStringList>("parts");
    const QList<PageRange> none;
    // The modes are stored as int in the table and cast back to PdfSplitMode in parts.
    const int count = int(PdfSplitMode::byPageCount);
    const int range = int(PdfSplitMode::byRange);
    const int each = int(PdfSplitMode::everyPage);
    // clang-format off
    QTest::newRow("10 at 3") << 10 << count << 3 << none
                             << QStringList{"r_part_1.pdf:1-3", "r_part_2.pdf:4-6", "r_part_3.pdf:7-9",
                                            "r_part_4.pdf:10-10"};
    // A part never reaches past the last page: 12 per file on 4 pages gives one part with pages 1
    // to 4.
    QTest::newRow("more per file than pages") << 4 << count << 12 << none << QStringList{"r_part_1.pdf:1-4"};
    // Zero pages per file yields an empty plan.
    QTest::newRow("no pages per file") << 4 << count << 0 << none << QStringList{};
    QTest::newRow("every page") << 3 << each << 1 << none
                                << QStringList{"r_page_1.pdf:1-1", "r_page_2.pdf:2-2", "r_page_3.pdf:3-3"};
    // The file name repeats the range as typed while the pages stop at the end of the document, so
    // r_10-15.pdf holds 10 to 12. A single page is still named as a range, 8-8.
    QTest::newRow("ranges as typed") << 12 << range << 1 << QList<PageRange>{{1, 5}, {8, 8}, {10, 15}}
                                     << QStringList{"r_1-5.pdf:1-5", "r_8-8.pdf:8-8", "r_10-15.pdf:10-12 skipped 13,14,15"};
    // The name keeps the typed order and the pages come out ascending. This differs from
    // parsePageRangeSelection, which reports a reversed range and selects nothing from it.
    QTest::newRow("reversed range") << 5 << range << 1 << QList<PageRange>{{4, 2}} << QStringList{"r_4-2.pdf:2-4"};
    // A range wholly outside stays in the plan with no file name and no pages, so its skipped
    // numbers can still be reported. In 0-1 only the 0 is skipped.
    QTest::newRow("range outside") << 5 << range << 1 << QList<PageRange>{{7, 8}, {0, 1}}
                                   << QStringList{":- skipped 7,8", "r_0-1.pdf:1-1 skipped 0"};
    // clang-format on
}

void TestPdfSplitPlan::parts()
{
    QFETCH(int, pageCount);
    QFETCH(int, mode);
    QFETCH(int, pagesPerFile);
    QFETCH(QList<PageRange>, ranges);
    QFETCH(QStringList, parts);
    QCOMPARE(describe(pdfSplitPlan(pageCount, PdfSplitMode(mode), pagesPerFile, ranges, QStringLiteral("r"))), parts);
}

// Each mode names its parts in the log and the warnings its own way, and
// reports progress in its own unit: ranges, pages, pages.
void TestPdfSplitPlan::partsSayHowTheyAreTold()
{
    // Takes the second range, index 1. Its log line counts from 1, hence "2: 5-5", and progress
    // counts ranges, so it is 2 of 2.
    const PdfSplitPart range = pdfSplitPlan(9, PdfSplitMode::byRange, 1, {{2, 3}, {5, 5}}, QStringLiteral("r"))[1];
    QCOMPARE(range.startedLog, QStringLiteral("处理范围 2: 5-5"));
    QCOMPARE(range.savedLog, QStringLiteral("范围 5-5"));
    QCOMPARE(range.failedLog, QStringLiteral("处理范围 5-5 失败"));
    // The mode decides single, not the number of pages: 5-5 holds one page and is still not
    // single.
    QVERIFY(range.warnsOfMissingPages && !range.single);
    QCOMPARE(range.progressDone, 2);
    QCOMPARE(range.progressTotal, 2);

    // Nine pages at four per file give 1-4, 5-8 and 9-9, so index 2 is the short last part. Its
    // progress is the last page it covers, 9 of 9, not 3 of 3 parts.
    const PdfSplitPart part = pdfSplitPlan(9, PdfSplitMode::byPageCount, 4, {}, QStringLiteral("r"))[2];
    QCOMPARE(part.startedLog, QStringLiteral("处理页面范围: 9 - 9"));
    QCOMPARE(part.savedLog, QStringLiteral("部分 3"));
    QCOMPARE(part.failedLog, QStringLiteral("处理部分 3 失败"));
    QVERIFY(part.warnsOfMissingPages && !part.single);
    QCOMPARE(part.progressDone, 9);
    QCOMPARE(part.progressTotal, 9);

    // Index 3 is page 4. In this mode a part is single and gives no warning of missing pages.
    const PdfSplitPart page = pdfSplitPlan(9, PdfSplitMode::everyPage, 1, {}, QStringLiteral("r"))[3];
    QCOMPARE(page.startedLog, QStringLiteral("处理第 4/9 页"));
    QCOMPARE(page.savedLog, QStringLiteral("页面 4"));
    QCOMPARE(page.failedLog, QStringLiteral("处理第 4 页失败"));
    QVERIFY(!page.warnsOfMissingPages && page.single);
    QCOMPARE(page.progressDone, 4);
    QCOMPARE(page.progressTotal, 9);
}

void TestPdfSplitPlan::warningsFollowTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("range");
    // An empty string in these lists means that the mode has no warning of that kind.
    QTest::addColumn<QStringList>("part");
    QTest::addColumn<QStringList>("page");
    // A range's warnings with no page, skipped pages, a failure and pages
    // missing; a part's failure and pages missing; a page's failure.
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringList{"范围 12-5 没有有效页面", "范围 12-5 跳过无效页面：{pages}",
                                          "范围 12-5 失败：{error}", "范围 12-5 仅成功 {done}/{total} 页"}
                           << QStringList{"", "", "第 3 份失败：{error}", "第 3 份仅成功 {done}/{total} 页"}
                           << QStringList{"", "", "第 4 页失败：{error}", ""};
    // The names in braces stay in the text as they are, because page lists, errors and counts are
    // known only when the split runs. The range keeps its typed order, 12-5.
    QTest::newRow("en_US") << "en_US"
                           << QStringList{"Range 12-5: no valid page", "Range 12-5: invalid pages skipped: {pages}",
                                          "Range 12-5 failed: {error}",
                                          "Range 12-5: only {done} of {total} pages extracted"}
                           << QStringList{"", "", "Part 3 failed: {error}",
                                          "Part 3: only {done} of {total} pages extracted"}
                           << QStringList{"", "", "Page 4 failed: {error}", ""};
}

// The warnings about a part are worded in the interface language, each a
// sentence of its own; what only the run knows is left to fill.
void TestPdfSplitPlan::warningsFollowTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, range);
    QFETCH(QStringList, part);
    QFETCH(QStringList, page);
    // The language is set before the plans are made, since the warnings come out of pdfSplitPlan
    // already worded.
    const InterfaceLanguage inLanguage(language);
    // The order of these four fields must match the order of the strings in the data rows.
    const auto warnings = [](const PdfSplitPart &p) {
        return QStringList{p.noPagesWarning, p.skippedWarning, p.failedWarning, p.partialWarning};
    };
    // The range 12-5 on nine pages is both reversed and partly outside, and the four texts are
    // filled in all the same: the plan prepares each warning whether or not the run will need it.
    QCOMPARE(warnings(pdfSplitPlan(9, PdfSplitMode::byRange, 1, {{12, 5}}, QStringLiteral("r"))[0]), range);
    QCOMPARE(warnings(pdfSplitPlan(9, PdfSplitMode::byPageCount, 4, {}, QStringLiteral("r"))[2]), part);
    QCOMPARE(warnings(pdfSplitPlan(9, PdfSplitMode::everyPage, 1, {}, QStringLiteral("r"))[3]), page);
}

void TestPdfSplitPlan::estimates_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("perFile");
    // The raw text of the input field, not parsed ranges, which is why chunks that are no numbers
    // can occur in it.
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<int>("expected");
    // The division rounds up: 3 + 3 + 3 + 1 pages make four files.
    QTest::newRow("10 at 3") << 10 << int(PdfSplitMode::byPageCount) << 3 << "" << 4;
    QTest::newRow("more per file than pages") << 10 << int(PdfSplitMode::byPageCount) << 12 << "" << 1;
    // The forecast counts non-blank chunks without reading them, so abc adds a file here although
    // it could never be split off.
    QTest::newRow("unchecked chunks count") << 10 << int(PdfSplitMode::byRange) << 1 << "1-3, abc" << 2;
    // Chunks that are empty or only blanks do not count, so 4 is the one file left.
    QTest::newRow("blank chunks skipped") << 10 << int(PdfSplitMode::byRange) << 1 << " , 4,," << 1;
    QTest::newRow("empty range text") << 10 << int(PdfSplitMode::byRange) << 1 << "" << 0;
    QTest::newRow("each page") << 7 << int(PdfSplitMode::everyPage) << 1 << "" << 7;
    QTest::newRow("no pages") << 0 << int(PdfSplitMode::everyPage) << 1 << "" << 0;
}

void TestPdfSplitPlan::estimates()
{
    QFETCH(int, pages);
    QFETCH(int, mode);
    QFETCH(int, perFile);
    QFETCH(QString, ranges);
    QFETCH(int, expected);
    QCOMPARE(outputFileCountFor(pages, PdfSplitMode(mode), perFile, ranges), expected);
}

void TestPdfSplitPlan::shown_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("withoutWarnings");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("outputPath");
    QTest::addColumn<int>("notice");
    QTest::addColumn<QString>("noticeText");
    // A null path means that the card must offer no output at all; shown maps it to an empty
    // optional.
    const QString none;
    const QString folder = QStringLiteral("/tmp/out/pages");
    const QString first = folder + QStringLiteral("/a_page_1.pdf");
    const QStringList two{first, folder + QStringLiteral("/a_page_2.pdf")};
    // One warning more than the message names, so the cut can be seen: the text speaks of 4
    // failures and lists w1, w2 and w3.
    const QStringList four{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3"), QStringLiteral("w4")};
    // clang-format off
    QTest::newRow("written") << false << two << QStringList() << true << "拆分完成" << "已生成 2 个文件到 pages" << first
                             << int(SplitNotice::success) << "拆分完成";
    // With no file left to point at, the output path falls back to the folder, and the run still
    // counts as a success.
    QTest::newRow("none left names the folder") << false << QStringList() << QStringList() << true << "拆分完成"
                                                << "已生成 0 个文件到 pages" << folder << int(SplitNotice::success)
                                                << "拆分完成";
    QTest::newRow("warnings, three named") << false << two << four << false << "部分拆分完成"
                                           << "已生成 2 个文件，4 项失败：w1；w2；w3" << first
                                           << int(SplitNotice::warning) << "部分拆分完成";
    // A failure without files has no output path, and its notice joins the title and the message,
    // where the other outcomes show the title alone.
    QTest::newRow("failed") << true << QStringList() << QStringList() << false << "拆分失败" << "磁盘已满" << none
                            << int(SplitNotice::failure) << "拆分失败：磁盘已满";
    // Files written before the failure are not hidden: the message gains a sentence with their
    // number and folder, and the path leads to the first of them.
    QTest::newRow("failed, parts kept") << true << two << QStringList() << false << "拆分失败"
                                        << "磁盘已满。已写入的 2 个文件保留在 pages" << first
                                        << int(SplitNotice::failure) << "拆分失败：磁盘已满。已写入的 2 个文件保留在 pages";
    // clang-format on
}

void TestPdfSplitPlan::shown()
{
    QFETCH(bool, failed);
    QFETCH(QStringList, files);
    QFETCH(QStringList, warnings);
    QFETCH(bool, withoutWarnings);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, outputPath);
    QFETCH(int, notice);
    QFETCH(QString, noticeText);
    // Must be the same folder as in shown_data, because the expected paths and the folder name in
    // the messages are built from it.
    const QString folder = QStringLiteral("/tmp/out/pages");
    // The failure text is filled only in the failed rows; otherwise it is null and the outcome
    // depends on the files and warnings.
    const SplitShown shown = splitShownFor({.failureText = failed ? QStringLiteral("磁盘已满") : QString(),
                                            .failed = failed,
                                            .outputFiles = files,
                                            .warnings = warnings,
                                            .folder = folder},
                                           fallbackText);
    // A failed run is never "without warnings", even when its warning list is empty, as both
    // failure rows have it.
    QCOMPARE(shown.card.withoutWarnings, withoutWarnings);
    QCOMPARE(shown.card.title, title);
    QCOMPARE(shown.card.message, std::optional<QString>(message));
    QCOMPARE(shown.card.outputPath, outputPath.isNull() ? std::nullopt : std::optional<QString>(outputPath));
    // The folder opens from the card whenever a file is there to show.
    QCOMPARE(shown.card.outputFolder, outputPath.isNull() ? std::nullopt : std::optional<QString>(folder));
    QCOMPARE(int(shown.notice), notice);
    QCOMPARE(shown.noticeText, noticeText);
}

void TestPdfSplitPlan::refusedRangesFailBeforeAFolder()
{
    // The refusal text goes into the card unchanged, and the notice puts the title and a colon in
    // front of it.
    const SplitShown shown = splitRefusedFor(QStringLiteral("“abc”不是有效的数字"), fallbackText);
    // The fields left out here keep their defaults, so the comparison also demands that a refused
    // split offers no output path or folder. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    QCOMPARE(shown.card, (SplitProcessResult{.withoutWarnings = false,
                                             .title = QStringLiteral("拆分失败"),
                                             .message = QStringLiteral("“abc”不是有效的数字")}));
    QCOMPARE(shown.notice, SplitNotice::failure);
    QCOMPARE(shown.noticeText, QStringLiteral("拆分失败：“abc”不是有效的数字"));
}

} // namespace

APP_TEST(TestPdfSplitPlan)
#include "test_pdf_split_plan.moc"
