/*
 * Drives a text comparison page through its widgets and its tasks, and checks what the user would
 * then see: rows, counts, notices, focus, scrolling and layout. A typical test builds a fresh
 * container and page, puts text into the two editors, waits for the compare task, then reads back
 * the result, the panels' row models and the notice held by the container. Files reach the page
 * through a fake picker, whose answer has to be queued before the load starts. That fake platform
 * is shared by the whole test object, while containers and pages last for one test or data row.
 * Helpers at the top turn models and labels into plain values that can be compared.
 */
#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/text_diff/diff_line_model.h"
#include "features/document_tools/ui/pages/text_diff/text_diff_page.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

using PageTestSupport::notice;
using PageTestSupport::writeFile;

namespace {

// One row of a side's model as a plain value, so that a whole side can be compared with a literal
// list. The fields stand in the order that the brace lists in linesOf and in the tests fill them.
struct Line
{
    DiffType type;
    int number;
    QString text;
    QString icon;

    // QCOMPARE on two lists of rows needs this; it compares the fields one by one, so a wrong icon
    // fails as surely as a wrong text.
    bool operator==(const Line &) const = default;
};

// QtTest finds this overload by argument-dependent lookup and prints a differing row with it, so
// it has to stay in the same namespace as the struct. The returned buffer is allocated by
// QTest::toString and belongs to the caller.
[[maybe_unused]] char *toString(const Line &line)
{
    return QTest::toString(diffTypeText(line.type) + QLatin1Char(' ') + QString::number(line.number) + QLatin1Char(' ')
                           + line.text + QLatin1Char(' ') + line.icon);
}

// Reads through the model's roles, as a view would, so the tests pin what is displayed and not how
// blocks are stored. A block of several lines yields one entry per line.
QList<Line> linesOf(const DiffSidePanel *panel)
{
    QList<Line> lines;
    const DiffLineModel *model = panel->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        lines.append({DiffType(index.data(DiffLineModel::TypeRole).toInt()),
                      index.data(DiffLineModel::LineNumberRole).toInt(), index.data().toString(),
                      index.data(DiffLineModel::IconNameRole).toString()});
    }
    return lines;
}

// Joins without a trailing newline, so the count is also the number of lines: numbered("l", 3)
// gives "l0\nl1\nl2". Two different prefixes such as "l" and "r" give texts with no line in
// common.
QString numbered(const QString &prefix, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << prefix + QString::number(i);
    return lines.join(QLatin1Char('\n'));
}

// Writes straight into the editors and so goes round the file loading. It works in result mode
// too, where the editors still exist behind the displayed blocks.
void setTexts(TextDiffPage &page, const QString &left, const QString &right)
{
    page.panel(DiffSide::left)->editor()->setPlainText(left);
    page.panel(DiffSide::right)->editor()->setPlainText(right);
}

// The stats bar's chips as they read, in order.
QStringList diffChipTexts(const QWidget *page)
{
    // Labels without text are left out, so the list holds just the readable chip texts and the
    // tests can compare it with a literal list.
    QStringList texts;
    for (const QWidget *chip : page->findChildren<QWidget *>(MCPDebugKeys::textDiffStatChip()))
        for (const QLabel *label : chip->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
    return texts;
}

// The compare button is off exactly while a compare runs.
bool compareRunning(const QWidget *page)
{
    return !page->findChild<QToolButton *>(MCPDebugKeys::textDiffCompare())->isEnabled();
}

// findChild gives null when no label has that object name, and the callers use the pointer
// unchecked, so the label must exist as soon as the page is built.
const QLabel *similarityLabel(const QWidget *page)
{
    return page->findChild<QLabel *>(MCPDebugKeys::textDiffSimilarity());
}

// The colour the similarity line is drawn in, as its style sets it.
bool similarityShownIn(const QWidget *page, const QColor &colour)
{
    // The closing semicolon is part of the match, so a colour whose text merely begins with the
    // wanted one does not count.
    return similarityLabel(page)->styleSheet().contains(QStringLiteral("color: ") + cssColor(colour)
                                                        + QLatin1Char(';'));
}

} // namespace

// QtTest runs the private slots in the order they are declared; a slot ending in _data fills the
// rows for the slot of the same name. Picker answers and recorded requests live in the shared
// platform and are not reset between tests, so a test that queues an answer should also use it up.
class TestTextDiffPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // Runs before each test and each data row, so no stored preference carries over. The scrolling
    // test, for one, expects a new page to start with syncing on even after a row that switched it
    // off.
    void init() { m_platform.preferences->values.clear(); }
    void emptySideInforms_data();
    void emptySideInforms();
    void modifiedLine();
    void sidePanelAsksToOpenAndClear();
    void identicalTexts();
    void swappedLines();
    void compareAgainAndBusyState();
    void compareButtonShowsItsFocus();
    void tooLargeKeepsPreviousResult();
    void loadAndClearReturnToEditors();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void gbkFileShowsItsSentenceOnly_data();
    void gbkFileShowsItsSentenceOnly();
    void staleResultDropped();
    void closedPageDropsResult();
    void syncScroll_data();
    void syncScroll();
    void narrowWindowStacks();
    void lineModel();
    void screens_data();
    void screens();

private:
    // Outlives the containers and pages of the single tests. init() empties its preferences but
    // leaves the file picker's queue and request list alone.
    FakePlatform m_platform;
};

void TestTextDiffPage::emptySideInforms_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // Tells whether the row should end in a notice and no result, or in a result and no notice.
    QTest::addColumn<bool>("informs");
    // clang-format off
    QTest::newRow("left empty") << ""
                                << "a" << true;
    QTest::newRow("right empty") << "a"
                                 << "" << true;
    QTest::newRow("both empty") << ""
                                << "" << true;
    // Blank text is not trimmed away: three spaces are a line of their own and get compared with
    // "a".
    QTest::newRow("spaces count as text") << "   "
                                          << "a" << false;
    // clang-format on
}

// The container is new for each row, so a notice found here comes from this compare, and the
// absence of one in the other branch means something.
void TestTextDiffPage::emptySideInforms()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, informs);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    setTexts(page, left, right);
    waitForTask(page.compare());
    if (informs) {
        QCOMPARE(notice(container)->severity, AppFeedbackSeverity::info);
        QCOMPARE(notice(container)->message, QStringLiteral("Please enter or load two texts to compare"));
        QVERIFY(!page.result());
        QVERIFY(!page.panel(DiffSide::left)->showsBlocks());
    } else {
        QVERIFY(!notice(container));
        QVERIFY(page.result());
        QVERIFY(page.panel(DiffSide::left)->showsBlocks());
    }
}

// Follows one changed line through the stats bar, the similarity line and both row models.
void TestTextDiffPage::modifiedLine()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    // The page is never shown in this test, so isVisible() would be false for any child.
    // isHidden() still tells whether the bar itself was hidden explicitly.
    QVERIFY(page.findChild<DiffStatsBar *>()->isHidden());
    setTexts(page, QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc"));
    waitForTask(page.compare());
    QVERIFY(!page.findChild<DiffStatsBar *>()->isHidden());
    // The changed line counts once as modified, not as one removed plus one added. The texts also
    // pin the plural forms: "1 line", but "0 lines" and "2 lines".
    QCOMPARE(diffChipTexts(&page),
             (QStringList{"Same: 2 lines", "Added: 0 lines", "Removed: 0 lines", "Modified: 1 line"}));
    // Two unchanged lines out of three: 2 / 3 = 0.6667, shown with one decimal as 66.7%.
    QCOMPARE(similarityLabel(&page)->text(), QStringLiteral("Similarity: 66.7%"));
    const ThemeData theme = toolKitTheme(container);
    QVERIFY(similarityShownIn(&page, ThemeDataVisualX::statusVisual(theme).warning));
    // Both sides give the changed line the number 2 and the same icon, but each keeps its own
    // text, "b" on the left and "x" on the right. Unchanged rows have an empty icon name.
    const QList<Line> left{
        {DiffType::same, 1, "a", ""}, {DiffType::modified, 2, "b", "edit"}, {DiffType::same, 3, "c", ""}};
    const QList<Line> right{
        {DiffType::same, 1, "a", ""}, {DiffType::modified, 2, "x", "edit"}, {DiffType::same, 3, "c", ""}};
    QCOMPARE(linesOf(page.panel(DiffSide::left)), left);
    QCOMPARE(linesOf(page.panel(DiffSide::right)), right);
    QVERIFY(page.panel(DiffSide::left)->showsBlocks());
    QVERIFY(page.panel(DiffSide::right)->showsBlocks());
}

// The upper end of the scale: with both lines equal the similarity is 100.0%, and its colour
// changes from the warning one of a partial match to the success one.
void TestTextDiffPage::identicalTexts()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    setTexts(page, QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo"));
    waitForTask(page.compare());
    QCOMPARE(similarityLabel(&page)->text(), QStringLiteral("Similarity: 100.0%"));
    QVERIFY(similarityShownIn(&page, ThemeDataVisualX::statusVisual(toolKitTheme(container)).success));
    QCOMPARE(diffChipTexts(&page).first(), QStringLiteral("Same: 2 lines"));
}

void TestTextDiffPage::swappedLines()
{
    ProviderContainer container;
    TextDiffPage page(container);
    setTexts(page, QStringLiteral("a\nb"), QStringLiteral("b\na"));
    waitForTask(page.compare());
    QCOMPARE(linesOf(page.panel(DiffSide::left)),
             (QList<Line>{{DiffType::removed, 1, "a", "remove"}, {DiffType::same, 2, "b", ""}}));
    QCOMPARE(linesOf(page.panel(DiffSide::right)),
             (QList<Line>{{DiffType::same, 1, "b", ""}, {DiffType::added, 2, "a", "add"}}));
    // One kept line in texts of two lines each: 1 / 2. The value is a fraction here; the
    // percentage exists just in the label.
    QCOMPARE(page.result()->similarity, 0.5);
}

// The round compare button's own sheet takes the application's focus ring
// away: it draws the ring of every filled button, which stands out from its
// fill and the page around it.
void TestTextDiffPage::compareButtonShowsItsFocus()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    TextDiffPage page(container);
    page.resize(1000, 700);
    page.show();
    page.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below cannot hold before
    // the window system has activated the page.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *button = page.findChild<QToolButton *>(MCPDebugKeys::textDiffCompare());
    const QRgb ring = ThemeRenderer::focusRingColor(toolKitTheme(container)).rgb();
    // Samples one pixel in from the left edge at half height, for example (1, 20) in an image 40
    // pixels high. At that height a round outline comes closest to the edge, so a ring drawn there
    // is hit.
    const auto edge = [button] {
        const QImage image = button->grab().toImage();
        return image.pixelColor(1, image.height() / 2);
    };
    // Focus goes to an editor first, so that the count taken next measures the button without its
    // ring. Without this step the button might already hold the focus and the two counts would be
    // equal.
    page.findChild<QPlainTextEdit *>()->setFocus(Qt::TabFocusReason);
    const int plain = Screens::bandsAcrossLeftEdge(&page, button);
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    QCOMPARE(edge().rgb(), ring);
    // More colour bands across the edge than before mean that the ring is distinguishable from
    // both the fill and the page, which the single pixel above cannot show.
    QVERIFY(Screens::bandsAcrossLeftEdge(&page, button) > plain);
}

// Checks the busy state from both sides: a compare started by calling the page, whose task can be
// waited on, and one started by clicking the button.
void TestTextDiffPage::compareAgainAndBusyState()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    auto *button = page.findChild<QToolButton *>(MCPDebugKeys::textDiffCompare());
    QCOMPARE(button->toolTip(), QStringLiteral("Start Compare"));
    // No line is shared, so the 400 lines pair up as 400 modified ones, and the compare is still
    // running when the call returns.
    setTexts(page, numbered(QStringLiteral("l"), 400), numbered(QStringLiteral("r"), 400));
    // The task is kept, not awaited, so the checks that follow see the page while it is busy. The
    // button must already be off when compare() returns, before the event loop runs again.
    auto first = page.compare();
    QVERIFY(compareRunning(&page));
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Comparing..."));
    // A second press while busy starts nothing: it returns at once, the first still running.
    waitForTask(page.compare());
    QVERIFY(compareRunning(&page));
    QCOMPARE(button->toolTip(), QStringLiteral("Comparing..."));
    waitForTask(std::move(first));
    QVERIFY(!compareRunning(&page));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Start Compare"));
    QCOMPARE(page.result()->modifiedLines, 400);
    // In result mode the same texts are compared again.
    button->click();
    // The click gives no task to wait for. The button is off at once, and the next line runs the
    // event loop until it is on again.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(page.result()->modifiedLines, 400);
    QVERIFY(page.panel(DiffSide::right)->showsBlocks());
}

// A compare that fails must leave the last good result in place, although the editors already hold
// the new texts.
void TestTextDiffPage::tooLargeKeepsPreviousResult()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    setTexts(page, QStringLiteral("a"), QStringLiteral("a\nb"));
    waitForTask(page.compare());
    // A copy, because the page may replace the result behind the pointer, and comparing it with
    // itself would prove nothing.
    const DiffResult previous = *page.result();
    // The same 9,000 lines in the opposite order: about 18,000 edits, past the search's bound.
    QStringList reversed = numbered(QStringLiteral("l"), 9000).split(QLatin1Char('\n'));
    std::reverse(reversed.begin(), reversed.end());
    // Lines in opposite order can share just one in sequence, so the other 8,999 are removed and
    // 8,999 added: 17,998 edits.
    setTexts(page, numbered(QStringLiteral("l"), 9000), reversed.join(QLatin1Char('\n')));
    waitForTask(page.compare());
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::error);
    QVERIFY2(notice(container)->message.startsWith(QStringLiteral("Compare failed: texts too large to compare")),
             qPrintable(notice(container)->message));
    QCOMPARE(*page.result(), previous);
    QVERIFY(page.panel(DiffSide::left)->showsBlocks());
    // Still the figure of the first compare: "a" against "a\nb" keeps one line out of two.
    QCOMPARE(similarityLabel(&page)->text(), QStringLiteral("Similarity: 50.0%"));
    QVERIFY(!compareRunning(&page));
}

// Loading a file and clearing a side each end result mode on both sides, since the shown blocks no
// longer match the texts. The test starts each of the two from a finished compare.
void TestTextDiffPage::loadAndClearReturnToEditors()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("notes.md"), "left\nfrom file");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    DiffSidePanel *left = page.panel(DiffSide::left);
    DiffSidePanel *right = page.panel(DiffSide::right);
    QVERIFY(PageTestSupport::diffClearButton(left)->isHidden());
    setTexts(page, QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(!PageTestSupport::diffClearButton(left)->isHidden());
    waitForTask(page.compare());
    QVERIFY(left->showsBlocks() && right->showsBlocks());

    // The answer has to be queued before the click, because the picker is asked as part of the
    // load that the click starts.
    m_platform.filePicker->answers.push_back({path});
    page.findChild<QPushButton *>(MCPDebugKeys::textDiffLeftOpen())->click();
    // The load goes on after click() returns, so the test polls until the old result is gone; the
    // checks after it rely on that.
    QTRY_VERIFY(!page.result());
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions.size(), 20);
    QVERIFY(m_platform.filePicker->fileRequests.last().extensions.contains(QStringLiteral("yml")));
    QVERIFY(!left->showsBlocks() && !right->showsBlocks());
    QVERIFY(page.findChild<DiffStatsBar *>()->isHidden());
    QCOMPARE(left->editor()->toPlainText(), QStringLiteral("left\nfrom file"));
    QCOMPARE(page.filePath(DiffSide::left), std::optional<QString>(path));
    QCOMPARE(PageTestSupport::diffFileName(left), QStringLiteral("notes.md"));

    // Back to result mode, so that the clearing below also has blocks and a result to remove.
    waitForTask(page.compare());
    QVERIFY(page.result());
    PageTestSupport::diffClearButton(right)->click();
    QVERIFY(!page.result());
    QVERIFY(!left->showsBlocks() && !right->showsBlocks());
    QCOMPARE(right->editor()->toPlainText(), QString());
    QVERIFY(PageTestSupport::diffClearButton(right)->isHidden());
    PageTestSupport::diffClearButton(left)->click();
    // Clearing drops the path and the displayed name as well as the text; otherwise the side would
    // go on naming a file whose content is gone.
    QCOMPARE(page.filePath(DiffSide::left), std::nullopt);
    QCOMPARE(PageTestSupport::diffFileName(left), QString());
    // A cancelled picker changes nothing.
    setTexts(page, QStringLiteral("x"), QStringLiteral("y"));
    // The one queued answer was used by the load above, so the fake picker has none left, which
    // stands for a cancelled dialog.
    waitForTask(page.loadFile(DiffSide::right));
    QCOMPARE(right->editor()->toPlainText(), QStringLiteral("y"));
}

void TestTextDiffPage::unreadableFileChangesNothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("not utf-8") << true;
    QTest::newRow("missing") << false;
}

// A failed load must touch nothing but the notice: text, result and the unset path stay as they
// were.
void TestTextDiffPage::unreadableFileChangesNothing()
{
    QFETCH(bool, exists);
    QTemporaryDir dir;
    // The byte 0xFF never occurs in UTF-8, so decoding fails at the start of the file. In the
    // other row filePath() merely builds a name in the directory and creates no file.
    const QString path = exists ? writeFile(dir, QStringLiteral("bad.txt"), "\xFF\xFE\x00x")
                                : dir.filePath(QStringLiteral("gone.txt"));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextDiffPage page(container);
    setTexts(page, QStringLiteral("a"), QStringLiteral("b"));
    waitForTask(page.compare());
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.loadFile(DiffSide::left));
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::error);
    QVERIFY(notice(container)->message.startsWith(QStringLiteral("Open file failed: ")));
    QCOMPARE(page.panel(DiffSide::left)->editor()->toPlainText(), QStringLiteral("a"));
    QVERIFY(page.result());
    QCOMPARE(page.filePath(DiffSide::left), std::nullopt);
}

void TestTextDiffPage::gbkFileShowsItsSentenceOnly_data()
{
    Screens::addLanguageAndThemeRows();
}

// A file read here that is not UTF-8 says so in one sentence: nothing was
// sent to a service, so there is no state to refresh and no diagnostic id.
void TestTextDiffPage::gbkFileShowsItsSentenceOnly()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    // "会议纪要：下周一开会" in GBK.
    const QString path =
        writeFile(dir, QStringLiteral("gbk-notes.txt"),
                  QByteArray("\xBB\xE1\xD2\xE9\xBC\xCD\xD2\xAA\xA3\xBA\xCF\xC2\xD6\xDC\xD2\xBB\xBF\xAA\xBB\xE1\n"));
    ProviderContainer container(Screens::languageOverrides(language));
    {
        // The container is declared outside this block, so it outlives the page and the frame that
        // use it.
        auto *page = new TextDiffPage(container);
        FeedbackFrame frame(container, page, QSize(1280, 850));
        m_platform.filePicker->answers.push_back({path});
        waitForTask(page->loadFile(DiffSide::left));
        const std::optional<AppFeedbackEvent> event = notice(container);
        QVERIFY(event);
        QCOMPARE(event->severity, AppFeedbackSeverity::error);
        // The expected message is built from the translation keys, not written out, so the check
        // holds for each language row: the inner sentence names the file and is then placed into
        // the outer "open file failed" text.
        const QString sentence = i18n::tr(&container, QStringLiteral("common.local_failure.not_utf8"), QString(),
                                          {{QStringLiteral("file"), QStringLiteral("gbk-notes.txt")}});
        QCOMPARE(event->message, i18n::tr(&container, QStringLiteral("document_tools.open_file_failed"), QString(),
                                          {{QStringLiteral("error"), sentence}}));
        QVERIFY(!event->message.contains(QLatin1Char('\n')));
        QVERIFY(!event->diagnosticId);
        QVERIFY(!event->errorGuidance);
        QTRY_VERIFY(frame.barShown());
        QVERIFY(frame.barHasNoServiceGuidance());
        const QString shown = Screens::visibleTexts(&frame.window).join(QLatin1Char('|'));
        QVERIFY(!shown.contains(QStringLiteral("QX-")));
        // The dark row is named by its look and the others by their language, for example
        // text_diff_gbk_file_en_US.png.
        const QString suffix = dark ? QStringLiteral("dark") : language;
        QVERIFY(Screens::shoot(&frame.window, QStringLiteral("text_diff_gbk_file_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(shown), qPrintable(shown));
        QCOMPARE(page->filePath(DiffSide::left), std::nullopt);
    }
    // The look belongs to the application, not to the page, so the light one is put back for the
    // tests that follow.
    Screens::applyLook(false);
}

// A compare works on the texts it was started with. If one of them changes before it ends, its
// result describes something no longer on screen and must not switch the panels to blocks.
void TestTextDiffPage::staleResultDropped()
{
    ProviderContainer container;
    TextDiffPage page(container);
    setTexts(page, numbered(QStringLiteral("l"), 300), numbered(QStringLiteral("r"), 300));
    auto running = page.compare();
    // Comes after compare() has started and before its task is awaited; in any other order nothing
    // would be stale.
    page.clearSide(DiffSide::right);
    page.panel(DiffSide::right)->editor()->setPlainText(QStringLiteral("new"));
    waitForTask(std::move(running));
    // Dropping the result must still end the busy state, or the button would stay off for good.
    QVERIFY(!compareRunning(&page));
    QVERIFY(!page.result());
    QVERIFY(!page.panel(DiffSide::left)->showsBlocks());
}

// The task outlives the page it was started from, so finishing it must neither reach into the
// deleted page nor post a notice. The page is on the heap so that it can be deleted midway.
void TestTextDiffPage::closedPageDropsResult()
{
    ProviderContainer container;
    auto *page = new TextDiffPage(container);
    setTexts(*page, numbered(QStringLiteral("l"), 300), numbered(QStringLiteral("r"), 300));
    auto running = page->compare();
    delete page;
    waitForTask(std::move(running));
    QVERIFY(!notice(container));
}

// Syncing has to work for both pairs of scroll bars, those of the editors and those of the result
// lists, so each mode is run with the toggle on and off.
void TestTextDiffPage::syncScroll_data()
{
    QTest::addColumn<bool>("resultMode");
    QTest::addColumn<bool>("sync");
    QTest::newRow("editing, sync") << false << true;
    QTest::newRow("editing, no sync") << false << false;
    QTest::newRow("result, sync") << true << true;
    QTest::newRow("result, no sync") << true << false;
}

void TestTextDiffPage::syncScroll()
{
    QFETCH(bool, resultMode);
    QFETCH(bool, sync);
    ProviderContainer container;
    TextDiffPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(page.syncScroll());
    // Texts of unequal length, 300 and 250 lines, give the two bars different ranges; a synced
    // move carries over the value itself, not a proportion.
    setTexts(page, numbered(QStringLiteral("same "), 300), numbered(QStringLiteral("same "), 250));
    if (resultMode) {
        waitForTask(page.compare());
        QVERIFY(page.panel(DiffSide::left)->showsBlocks());
    }
    auto *toggle = page.findChild<QCheckBox *>(MCPDebugKeys::textDiffSyncScroll());
    QVERIFY(toggle->isChecked());
    toggle->setChecked(sync);
    QCOMPARE(page.syncScroll(), sync);
    // Which bar is active depends on the mode, so they are fetched after the compare; taken
    // earlier, they would belong to the hidden editors.
    QScrollBar *left = page.panel(DiffSide::left)->activeScrollBar();
    QScrollBar *right = page.panel(DiffSide::right)->activeScrollBar();
    // The ranges are set once the layout has run, hence the polling. Both must exceed 100 because
    // setValue() clamps to the range, and the moves below go to 60 and 90.
    QTRY_VERIFY(left->maximum() > 100 && right->maximum() > 100);
    QSignalSpy leftMoves(left, &QScrollBar::valueChanged);
    right->setValue(60);
    QCOMPARE(left->value(), sync ? 60 : 0);
    QCOMPARE(right->value(), 60);
    // One move on the right gives exactly one on the left when synced, and none otherwise.
    QCOMPARE(leftMoves.count(), sync ? 1 : 0);
    // Created after the first move, so it counts just what the left bar's jump to 90 causes. With
    // syncing the right bar goes from 60 to 90 in one step; without, it stays at 60.
    QSignalSpy rightMoves(right, &QScrollBar::valueChanged);
    left->setValue(90);
    QCOMPARE(right->value(), sync ? 90 : 60);
    // The jump is not echoed back to the side that scrolled.
    QCOMPARE(left->value(), 90);
    QCOMPARE(rightMoves.count(), sync ? 1 : 0);
}

// The layout switches somewhere between 800 and 1280 pixels of width; the test pins the two
// outcomes, not the exact limit.
void TestTextDiffPage::narrowWindowStacks()
{
    ProviderContainer container;
    TextDiffPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(!page.isStacked());
    DiffSidePanel *left = page.panel(DiffSide::left);
    DiffSidePanel *right = page.panel(DiffSide::right);
    QTRY_VERIFY(left->geometry().right() < right->geometry().left());
    // The sides share the space equally; two pixels are allowed for rounding.
    QVERIFY(std::abs(left->width() - right->width()) <= 2);
    page.resize(800, 850);
    QVERIFY(page.isStacked());
    // The stacked flag is expected right after the resize, but the panels' geometry follows with
    // the layout, so it is polled.
    QTRY_VERIFY(left->geometry().bottom() < right->geometry().top());
    QVERIFY(std::abs(left->height() - right->height()) <= 2);
}

void TestTextDiffPage::lineModel()
{
    DiffLineModel model;
    // Watches the model's signals from here on and reports a broken model contract, such as a row
    // count that changes unannounced, as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setBlocks({{DiffType::same, "a\nb", 1, 2}, {DiffType::removed, "", 3, 3}, {DiffType::modified, "c", 4, 4}});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(1).data(DiffLineModel::LineNumberRole).toInt(), 2);
    // Row 0 opens the two-line block without closing it, and row 1 closes it.
    QVERIFY(model.index(0).data(DiffLineModel::BlockFirstRole).toBool());
    QVERIFY(!model.index(0).data(DiffLineModel::BlockLastRole).toBool());
    QVERIFY(model.index(1).data(DiffLineModel::BlockLastRole).toBool());
    QCOMPARE(model.index(2).data().toString(), QString());
    QCOMPARE(model.index(2).data(DiffLineModel::IconNameRole).toString(), QStringLiteral("remove"));
    QCOMPARE(model.index(3).data(DiffLineModel::IconNameRole).toString(), QStringLiteral("edit"));
    model.setBlocks({});
    QCOMPARE(model.rowCount(), 0);
}

// Two light rows per language, editing and result, plus a single dark one, which is enough to
// picture the dark colours without doubling the set.
void TestTextDiffPage::screens_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("result");
    for (const QString &tag : Screens::languageTags()) {
        QTest::newRow(qPrintable(tag + QStringLiteral(" editing"))) << tag << false << false;
        QTest::newRow(qPrintable(tag + QStringLiteral(" result"))) << tag << false << true;
    }
    QTest::newRow("zh_CN dark result") << QStringLiteral("zh_CN") << true << true;
}

void TestTextDiffPage::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(bool, result);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    {
        ProviderContainer container(Screens::languageOverrides(language));
        TextDiffPage page(container);
        page.resize(1280, 850);
        page.show();
        // The left text comes through the picker, so the picture shows a file name too. Against it
        // the right text has one changed line, the third, and one added at the end.
        m_platform.filePicker->answers.push_back(
            {writeFile(dir, QStringLiteral("release_notes_v1.txt"),
                       "Title\nfirst line\nsecond line\nthird line\nclosing\t\"quoted\"")});
        waitForTask(page.loadFile(DiffSide::left));
        page.panel(DiffSide::right)
            ->editor()
            ->setPlainText(QStringLiteral(
                "Title\nfirst line\nsecond line changed\nthird line\nclosing\t\"quoted\"\nadded line 中文"));
        if (result) {
            waitForTask(page.compare());
            QVERIFY(page.result());
        }
        // Lets pending layout and paint events run, so that the picture shows the finished state.
        QCoreApplication::processEvents();
        // The parts are optional suffixes: text_diff_en_US.png for plain editing,
        // text_diff_zh_CN_result_dark.png for the dark row.
        const QString name = QStringLiteral("text_diff_%1%2%3.png")
                                 .arg(language, result ? QStringLiteral("_result") : QString(),
                                      dark ? QStringLiteral("_dark") : QString());
        QVERIFY(Screens::shoot(&page, name));
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
    }
    Screens::applyLook(false);
}

APP_TEST(TestTextDiffPage)
// A side only asks; the page connects the asking to the loading and clearing.
void TestTextDiffPage::sidePanelAsksToOpenAndClear()
{
    // The panel stands alone here, without a page, so nothing answers its signals and the spies
    // count the bare requests. click() works on a hidden button as long as it is enabled, which
    // matters because an empty side hides its clear button.
    ProviderContainer container;
    DiffSidePanel panel(container, toolKitTheme(container), DiffSide::right);
    QSignalSpy opens(&panel, &DiffSidePanel::openRequested);
    QSignalSpy clears(&panel, &DiffSidePanel::clearRequested);
    panel.findChild<QPushButton *>(MCPDebugKeys::textDiffRightOpen())->click();
    PageTestSupport::diffClearButton(&panel)->click();
    QCOMPARE(opens.size(), 1);
    QCOMPARE(clears.size(), 1);
}

#include "test_text_diff_page.moc"
