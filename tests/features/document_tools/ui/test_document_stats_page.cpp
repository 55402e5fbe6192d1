/*
 * Drives the document statistics page through its editor, file picker and clipboard, and compares
 * what it shows with a direct run of DocumentStatsService on the same text. The page counts in the
 * background, so a test changes the input, polls until the cards match the expected figures, and
 * only then checks details such as chips, shares or the copied report. File choices are queued in
 * the scripted picker before loadFile runs, and notices are read back from the provider container.
 * Further tests cover the card grid, the two page layouts, keyboard scrolling, reading times by
 * language and the pictures.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_page.h"
#include "features/document_tools/ui/pages/document_stats/document_stats_panel.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <stdexcept>

namespace {

// About `bytes` of UTF-8: Chinese sentences, English words and digits.
QString mixedText(int bytes)
{
    // One unit is 58 characters but 84 bytes in UTF-8, because each of its 13 Chinese characters
    // and marks takes three bytes.
    const QString unit = QStringLiteral("文档统计会计算字符和词频。The quick brown fox jumps over 12 lazy dogs.\n");
    QString text;
    // The division rounds down and the added one makes up for it, so the text is longer than asked
    // and never empty: 5242880 bytes give 62415 + 1 repeats, which is 5242944 bytes.
    const int repeats = bytes / int(unit.toUtf8().size()) + 1;
    text.reserve(unit.size() * repeats);
    for (int i = 0; i < repeats; ++i)
        text += unit;
    return text;
}

// The six figures the cards show, none while the empty hint shows: the count
// runs off the UI thread, so a test waits for these.
QStringList shownFigures(DocumentStatsPage &page)
{
    DocumentStatsPanel *panel = page.statsPanel();
    // An empty list can't equal six figures, so a polling comparison goes on until the panel has
    // left its hint.
    return panel->showsEmptyHint() ? QStringList() : panel->cardValues();
}

// The figures the cards show for the editor's text once it is counted.
QStringList figuresOfInput(DocumentStatsPage &page)
{
    // Analyses what the editor gives back, not the string a test put in, because the editor may
    // change some characters on the way.
    const DocumentStats stats = DocumentStatsService::instance().analyze(page.input()->toPlainText()).stats;
    QStringList figures;
    // The order has to follow the cards, as the lists are compared position by position.
    for (const int value : {stats.charCount, stats.charCountNoSpaces, stats.wordCount, stats.lineCount,
                            stats.paragraphCount, stats.sentenceCount})
        figures << QString::number(value);
    return figures;
}

} // namespace

// The tests share one scripted platform, while each builds its own container and page, so a notice
// or a loaded file can't reach the next test.
class TestDocumentStatsPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // Qt Test runs this before each test function and each data row, so queued picker answers and
    // clipboard text don't carry over.
    void init() { PageTestSupport::resetPlatform(m_platform); }
    void copyPutsReport();
    void spacesShowNoDistribution();
    void firstCharacterAndDeletion();
    void gridColumns_data();
    void gridColumns();
    void loadShowsFileName();
    void loadFailureShowsNotice();
    void editsDuringAnalysisEndCurrent();
    void loadedFileCountedOnItsBytes_data();
    void loadedFileCountedOnItsBytes();
    void sideBySideFromWidth();
    void resultsScrollFromTheKeyboard();
    void readingTimeInPageLanguage_data();
    void readingTimeInPageLanguage();
    void screens();

private:
    FakePlatform m_platform;
};

// The three spellings of one word show that words are counted without regard to case: "Go go GO"
// has 8 characters, 6 without the two spaces, and 3 words that fold into the single chip "go × 3".
void TestDocumentStatsPage::copyPutsReport()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    QVERIFY(page.copyButton()->isHidden());
    page.input()->setPlainText(QStringLiteral("Go go GO"));
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    QVERIFY(!page.copyButton()->isHidden());
    page.copyButton()->click();
    const QString expected = QStringLiteral("文档统计结果\n"
                                            "============\n"
                                            "字符数: 8\n"
                                            "字符数(无空格): 6\n"
                                            "单词数: 3\n"
                                            "行数: 1\n"
                                            "段落数: 1\n"
                                            "句子数: 1\n"
                                            "\n"
                                            "字符分布\n"
                                            "--------\n"
                                            "中文字符: 0\n"
                                            "英文字符: 6\n"
                                            "数字: 0\n"
                                            "标点符号: 0\n"
                                            "\n"
                                            "阅读信息\n"
                                            "--------\n"
                                            "预计阅读时间: 不到 1 分钟\n"
                                            "最长行: 8 字符\n"
                                            "平均行长: 8.0 字符\n");
    QCOMPARE(m_platform.clipboard->currentText, expected);
    // Guards the expected text itself: 21 line ends mean that its last line is closed as well.
    QCOMPARE(expected.count(QLatin1Char('\n')), 21);
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::success);
    QCOMPARE(event->message, QStringLiteral("统计结果已复制到剪贴板"));
    DocumentStatsPanel *panel = page.statsPanel();
    QVERIFY(panel->showsFrequency());
    QCOMPARE(panel->frequencyChips(), QStringList{QStringLiteral("go × 3")});
    QCOMPARE(panel->cardValues(), (QStringList{"8", "6", "3", "1", "1", "1"}));
    QCOMPARE(panel->readingTimeText(), QStringLiteral("不到 1 分钟"));
    QCOMPARE(panel->lineFigures(), (QStringList{QStringLiteral("8 字符"), QStringLiteral("8.0 字符")}));
    const QList<DistributionRow *> rows = panel->visibleDistributionRows();
    QCOMPARE(rows.size(), 4);
    // The share is taken of the classified characters, not of the whole text: 6 letters of 6 give
    // 100.0%, while 6 of all 8 characters would give 75.0%.
    QCOMPARE(rows[1]->valueText(), QStringLiteral("6 (100.0%)"));
    QCOMPARE(rows[0]->valueText(), QStringLiteral("0 (0.0%)"));
}

// Spaces count as text but belong to none of the four distribution groups, so the cards replace
// the hint while the distribution and the frequent words stay away.
void TestDocumentStatsPage::spacesShowNoDistribution()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    page.input()->setPlainText(QStringLiteral("     "));
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    DocumentStatsPanel *panel = page.statsPanel();
    QVERIFY(!panel->showsEmptyHint());
    QCOMPARE(panel->cardValues().constFirst(), QStringLiteral("5"));
    QVERIFY(panel->visibleDistributionRows().isEmpty());
    QVERIFY(!panel->showsFrequency());
}

void TestDocumentStatsPage::firstCharacterAndDeletion()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    DocumentStatsPanel *panel = page.statsPanel();
    QVERIFY(panel->showsEmptyHint());
    QVERIFY(Screens::visibleTexts(panel).contains(QStringLiteral("输入文本后显示统计")));
    // Real key events take the path of a user's typing, which setPlainText would bypass.
    QTest::keyClicks(page.input(), QStringLiteral("a"));
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    QVERIFY(!panel->showsEmptyHint());
    QCOMPARE(panel->cardValues().constFirst(), QStringLiteral("1"));
    QTest::keyClick(page.input(), Qt::Key_Backspace);
    QVERIFY(page.input()->toPlainText().isEmpty());
    // Checked without polling: emptying the editor has to bring the hint back at once, before the
    // event loop turns again.
    QVERIFY(panel->showsEmptyHint());
    QVERIFY(!page.stats());
    QVERIFY(page.copyButton()->isHidden());
    // Copy without figures does nothing.
    page.copyStats();
    QVERIFY(m_platform.clipboard->currentText.isEmpty());
}

// 359 and 360 stand on either side of the step from one column to two. 540 already has three, and
// 900 shows that more room adds no fourth.
void TestDocumentStatsPage::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("540") << 540 << 3;
    QTest::newRow("359") << 359 << 1;
    QTest::newRow("360") << 360 << 2;
    QTest::newRow("wide stays 3") << 900 << 3;
}

void TestDocumentStatsPage::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    StatCardGrid grid;
    QList<QWidget *> cards;
    for (int i = 0; i < 6; ++i) {
        auto *card = new QLabel(QStringLiteral("card"));
        // The same minimum height for each card keeps the rows equal, which the height check at
        // the end relies on.
        card->setMinimumHeight(40);
        grid.addCard(card);
        cards << card;
    }
    grid.show();
    grid.resize(width, grid.heightForWidth(width));
    QCOMPARE(grid.columnCount(), columns);
    // Takes the 12 pixel gaps out before sharing the width: 540 with three columns gives (540 -
    // 24) / 3 = 172, and 360 with two gives (360 - 12) / 2 = 174.
    const int cardWidth = (width - 12 * (columns - 1)) / columns;
    // Allows one pixel, since a width such as 359 or 900 need not be split by the layout with the
    // same rounding as here.
    QVERIFY(qAbs(cards[0]->width() - cardWidth) <= 1);
    // The card whose index equals the column count is the first of the second row, so it must
    // stand below the top. The remainder keeps the index in range should a row ever hold six.
    QCOMPARE(cards[columns % 6]->y() > 0, columns < 6);
    // Rounds up to whole rows: six cards make 2 rows in three columns, 3 in two and 6 in one. The
    // height then adds one gap fewer than there are rows.
    const int rows = (6 + columns - 1) / columns;
    QCOMPARE(grid.heightForWidth(width), rows * cards[0]->height() + (rows - 1) * 12);
}

void TestDocumentStatsPage::loadShowsFileName()
{
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("notes.md")), "第一行\n第二行。");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    page.show();
    // The answer has to be queued before loadFile runs, because the scripted picker replies from
    // this list instead of opening a dialog.
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.loadFile());
    const FilePickRequest request = m_platform.filePicker->fileRequests.constLast();
    QCOMPARE(request.extensions.size(), 16);
    QCOMPARE(request.title, QStringLiteral("选择文本文件"));
    QCOMPARE(page.loadedFileName(), QStringLiteral("notes.md"));
    QVERIFY(Screens::visibleTexts(&page).contains(QStringLiteral("notes.md")));
    QCOMPARE(page.input()->toPlainText(), QStringLiteral("第一行\n第二行。"));
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    // Three Chinese characters on each of the two lines make 6; the full stop at the end is not
    // among them.
    QCOMPARE(page.stats()->chineseChars, 6);
    QCOMPARE(page.stats()->lineCount, 2);
    // Clear empties the input and forgets the file.
    page.clear();
    QVERIFY(!page.loadedPath());
    QVERIFY(page.statsPanel()->showsEmptyHint());
    QVERIFY(!Screens::visibleTexts(&page).contains(QStringLiteral("notes.md")));
}

void TestDocumentStatsPage::loadFailureShowsNotice()
{
    QTemporaryDir dir;
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 can't continue one, so the file exists
    // and still can't be decoded.
    const QString bad =
        PageTestSupport::writeFile(dir.filePath(QStringLiteral("bad.txt")), QByteArray("\xc3\x28 text"));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    page.input()->setPlainText(QStringLiteral("kept"));
    // The second path was never written, so one pass fails in decoding and the other in opening.
    // Both run on the same page, and the file name in the message tells the second notice from the
    // first.
    for (const QString &path : {bad, dir.filePath(QStringLiteral("missing.txt"))}) {
        m_platform.filePicker->answers.push_back({path});
        waitForTask(page.loadFile());
        // A failed load must leave the user's text alone and must not record the path as loaded.
        QCOMPARE(page.input()->toPlainText(), QStringLiteral("kept"));
        QVERIFY(!page.loadedPath());
        const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
        QVERIFY(event);
        QCOMPARE(event->severity, AppFeedbackSeverity::error);
        // A local failure names the file and carries no service guidance.
        QVERIFY2(event->message.startsWith(QStringLiteral("打开文件失败：")), qPrintable(event->message));
        QVERIFY2(event->message.contains(QFileInfo(path).fileName()), qPrintable(event->message));
        QVERIFY2(!event->message.contains(QStringLiteral("诊断编号")), qPrintable(event->message));
    }
}

void TestDocumentStatsPage::editsDuringAnalysisEndCurrent()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    int ticks = 0;
    // The timer lives on the UI thread and fires only when that thread's event loop turns, so
    // ticks seen during the analysis show that the counting did not block it.
    int ticksWhileAnalysing = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, &page, [&] {
        ++ticks;
        if (page.isAnalysing())
            ++ticksWhileAnalysing;
    });
    timer.start();
    // The text has to be large enough for the analysis to outlast three edits; a short one could
    // finish early and fail the checks in the loop.
    page.input()->setPlainText(mixedText(5 * 1024 * 1024));
    QVERIFY(page.isAnalysing());
    // Edits while the first run goes on.
    QTextCursor cursor(page.input()->document());
    cursor.movePosition(QTextCursor::End);
    for (const QString &extra : {QStringLiteral("额外"), QStringLiteral(" words"), QStringLiteral("！")}) {
        // Waits for a fresh tick before each edit, so the edits arrive in separate turns of the
        // event loop and not as one burst.
        QTRY_VERIFY(ticks > 0);
        ticks = 0;
        QVERIFY(page.isAnalysing());
        cursor.insertText(extra);
    }
    const int finalLength = int(page.input()->toPlainText().size());
    QTRY_VERIFY_WITH_TIMEOUT(!page.isAnalysing(), 120000);
    QVERIFY(page.stats());
    // A result left over from an earlier run would be too small. The three edits add 2 + 6 + 1 = 9
    // characters to the first text, and the count has to include them.
    QCOMPARE(page.stats()->charCount, finalLength);
    QVERIFY(page.input()->toPlainText().endsWith(QStringLiteral("额外 words！")));
    // The UI thread kept turning while the text was analysed.
    QVERIFY2(ticksWhileAnalysing >= 3, qPrintable(QString::number(ticksWhileAnalysing)));
}

void TestDocumentStatsPage::loadedFileCountedOnItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edit"); // typed at the end once the file is shown
    // Whether the final figures come from the file's bytes; false where the editor's text differs
    // from the file.
    QTest::addColumn<bool>("onFile");
    QTest::newRow("plain") << QByteArray("第一行 words\n\nsecond line。 It's 2026!\n") << QString() << true;
    // Decoding drops the mark, and the editor never shows it, so the two texts agree and the file
    // can still be counted.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtext 文本") << QString() << true;
    // Starts out counted on the file and must change over to the editor's text once a word is
    // typed.
    QTest::newRow("edited") << QByteArray("one two") << QStringLiteral(" three") << false;
    // The editor gives these back changed: its own text is counted.
    // clang-format off
    QTest::newRow("carriage returns") << QByteArray("a\r\nb\rc") << QString() << false;
    // The editor returns a no-break space as an ordinary space. The literal is split because b is
    // a hex digit and would otherwise be read as part of the escape.
    QTest::newRow("no-break space") << QByteArray("a\xC2\xA0" "b") << QString() << false;
    // U+2028 comes back from the editor as a line feed, and so does U+2029 in the next row.
    QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8" "b") << QString() << false;
    QTest::newRow("paragraph separator") << QByteArray("a\xE2\x80\xA9" "b") << QString() << false;
    // These bytes are U+FDD0, a code that Qt's text document uses inside itself to mark a frame,
    // so its plain text gives a line feed instead.
    QTest::newRow("frame mark") << QByteArray("a\xEF\xB7\x90" "b") << QString() << false;
    // clang-format on
}

void TestDocumentStatsPage::loadedFileCountedOnItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edit);
    QFETCH(bool, onFile);
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir, QStringLiteral("notes.txt"), bytes);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.loadFile());
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    if (!edit.isEmpty()) {
        // Without this check the row could pass on a page that had never counted the file at all.
        QVERIFY(page.countedOnFile());
        QTextCursor cursor(page.input()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(edit);
        QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    }
    // The figures agree whichever source was counted, so the source needs a check of its own.
    QCOMPARE(page.countedOnFile(), onFile);
    // The figures are those of the text the editor shows.
    const DocumentAnalysis expected = DocumentStatsService::instance().analyze(page.input()->toPlainText());
    QVERIFY(page.stats());
    QCOMPARE(*page.stats(), expected.stats);
    QCOMPARE(page.frequency(), expected.frequency);
}

void TestDocumentStatsPage::sideBySideFromWidth()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    DocumentStatsPage page(container);
    page.resize(1280, 850);
    page.show();
    // Layout widths are dependable only after the window is on screen, and the checks that follow
    // poll because a resize reaches the inner widgets through later events.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(page.body()->isSideBySide());
    // Beside the input the panel is compact: each share's label and value stand above its bar.
    QTRY_VERIFY(page.statsPanel()->width() < 600);
    for (DistributionRow *row : page.statsPanel()->visibleDistributionRows())
        QVERIFY(row->isCompactLayout());
    // At 880 the panel moves out from beside the input and gets more of the page's width, so the
    // narrower window gives the wider panel and its rows leave the compact form.
    page.resize(880, 850);
    QTRY_VERIFY(!page.body()->isSideBySide());
    QTRY_VERIFY(page.statsPanel()->width() >= 600);
    QTRY_VERIFY(!page.statsPanel()->visibleDistributionRows().constFirst()->isCompactLayout());
}

// The figures hold no control: their column is a Tab stop of its own, named
// and ringed, so a keyboard reaches and scrolls what lies below its fold.
void TestDocumentStatsPage::resultsScrollFromTheKeyboard()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    DocumentStatsPage page(container);
    page.resize(1280, 700);
    page.show();
    // Keyboard focus belongs to the active window, so focusWidget() could not report the scroll
    // area without this.
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QTRY_VERIFY(page.body()->isSideBySide());
    page.input()->setPlainText(QStringLiteral("One line. Another line.\nA third line with more words in it."));
    QTRY_VERIFY(!page.statsPanel()->showsEmptyHint());
    auto *scroll = page.statsPanel()->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // Makes sure that the results overflow at this height; otherwise Page Down would have nothing
    // to scroll.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Taken before the scroll area has focus, as the base for telling the focus ring from lines
    // that are drawn there anyway.
    const int before = Screens::bandsAcrossLeftEdge(&page, scroll);
    page.input()->setFocus(Qt::TabFocusReason);
    // One Tab has to lead from the editor straight to the results, so the editor must pass the key
    // on and not insert a tab character.
    QTest::keyClick(page.input(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), scroll);
    QCOMPARE(scroll->accessibleName(), QStringLiteral("Basic Statistics"));
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, scroll) > before,
             qPrintable(QString::number(Screens::bandsAcrossLeftEdge(&page, scroll))));
    QTest::keyClick(scroll, Qt::Key_PageDown);
    QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
}

// The rows fit a rate of 400 characters a minute: 600 take 1.5 minutes and show as 2, and 24000
// take 60 minutes and show as 1 hour 0 minutes, with the zero written out.
void TestDocumentStatsPage::readingTimeInPageLanguage_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("chinese");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zh_CN minutes") << "zh_CN" << 600 << "约 2 分钟";
    QTest::newRow("en_US minutes") << "en_US" << 600 << "About 2 min";
    QTest::newRow("zh_CN hours") << "zh_CN" << 24000 << "约 1 小时 0 分钟";
    QTest::newRow("en_US hours") << "en_US" << 24000 << "About 1 h 0 min";
    QTest::newRow("zh_TW under a minute") << "zh_TW" << 10 << "不到 1 分鐘";
}

void TestDocumentStatsPage::readingTimeInPageLanguage()
{
    QFETCH(QString, tag);
    QFETCH(int, chinese);
    QFETCH(QString, shown);
    ProviderContainer container(Screens::languageOverrides(tag));
    DocumentStatsPage page(container);
    // Repeats a single Chinese character, so the length of the text is also its count of Chinese
    // characters.
    page.input()->setPlainText(QString(chinese, QChar(0x5B57)));
    QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
    QCOMPARE(page.statsPanel()->readingTimeText(), shown);
    // The copied report keeps the service's own text.
    QVERIFY(DocumentStatsPage::report(*page.stats())
                .contains(QStringLiteral("预计阅读时间: ") + page.stats()->formattedReadingTime()));
}

void TestDocumentStatsPage::screens()
{
    const QString sample =
        QStringLiteral("文档统计工具会实时计算字符、单词、行数和段落。\n"
                       "Document statistics count words, lines and sentences.\n\n"
                       "统计结果包括阅读时间和高频词，高频词按出现次数排列。Words words words 2024!");
    for (const QString &tag : Screens::languageTags()) {
        // Each language is pictured in the light look, and zh_CN in the dark look as well.
        for (const bool dark : {false, true}) {
            if (dark && tag != QLatin1String("zh_CN"))
                continue;
            // Set before the page is built, so its widgets start out in the look being pictured.
            Screens::applyLook(dark);
            ProviderContainer container(Screens::languageOverrides(tag));
            DocumentStatsPage page(container);
            page.resize(1280, 850);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const QString suffix = tag + (dark ? QStringLiteral("_dark") : QString());
            if (!dark)
                QVERIFY(
                    PageTestSupport::shootSettled(&page, QStringLiteral("document_stats_empty_%1.png").arg(suffix)));
            // English gets a sample of its own so that the later search for Chinese characters can
            // find only interface text. The other languages share the Chinese sample.
            page.input()->setPlainText(tag == QLatin1String("en_US")
                                           ? QStringLiteral("Document statistics count words, lines and sentences.\n\n"
                                                            "Frequent words appear as chips. Words words words 2024!")
                                           : sample);
            QTRY_COMPARE(shownFigures(page), figuresOfInput(page));
            if (tag == QLatin1String("en_US")) {
                // With no Chinese in the input, a Chinese character among the visible texts would
                // be a label that was left untranslated.
                const QStringList texts = Screens::visibleTexts(&page);
                QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1Char('|'))));
                QCOMPARE(page.statsPanel()->readingTimeText(), QStringLiteral("Under 1 minute"));
            }
            QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("document_stats_%1.png").arg(suffix)));
            if (tag == QLatin1String("zh_CN") && !dark) {
                // The whole panel, frequent words included.
                QWidget *content = page.statsPanel()->findChild<QScrollArea *>()->widget();
                QVERIFY(page.statsPanel()->showsFrequency());
                QVERIFY(PageTestSupport::shootSettled(content, QStringLiteral("document_stats_panel_whole.png")));
                page.resize(880, 850);
                QTRY_VERIFY(!page.body()->isSideBySide());
                // The page stacks first and the rows widen in a later layout pass, so the picture
                // waits for both.
                QTRY_VERIFY(!page.statsPanel()->visibleDistributionRows().constFirst()->isCompactLayout());
                QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("document_stats_stacked.png")));
            }
        }
    }
    // The look outlasts the pages, and initTestCase sets it just once, so the light one is put
    // back here.
    Screens::applyLook(false);
}

APP_TEST(TestDocumentStatsPage)
#include "test_document_stats_page.moc"
