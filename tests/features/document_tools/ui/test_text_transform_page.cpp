/*
 * Checks the text transform catalogue, the service behind it and the page that ties them together.
 * A transform is known by a string key: the catalogue maps the key to a category and a label, the
 * service runs it on text or on a file, and the page offers it as a chip on that category's tab.
 * Setting the input runs the chosen transform at once, so outputs are compared without waiting,
 * while loading and saving return tasks that have to be awaited. All tests share one platform
 * fake, whose picker is given its answers before the call that uses them.
 */
#include "core/debug/keys/document_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "features/document_tools/data/services/pinyin_converter.h"
#include "features/document_tools/data/services/text_transform_service.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_page.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_strips.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <functional>

using TextOperation = std::function<QString(const QString &)>;
// Makes the function type known to Qt's meta-type system, so that it can be a test data column.
// The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(TextOperation)

using PageTestSupport::buttonWithTip;
using PageTestSupport::notice;
using PageTestSupport::readFile;
using PageTestSupport::writeFile;

namespace {

// The page's own type isn't needed, because the editor is looked up by object name. It gives null
// if no such editor exists, and the callers use the result unchecked.
QPlainTextEdit *inputOf(QWidget *page)
{
    return page->findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput());
}

// The label must exist, as its text is read without a null check. The name is a plain Latin-1 key
// from MCPDebugKeys::text.
QString labelText(QWidget *page, const char *name)
{
    return page->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

} // namespace

class TestTextTransformPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // Clears just the stored preferences. Clipboard text, queued picker answers and recorded
    // requests are not touched here, so a test sets the clipboard text it depends on, looks at the
    // last request, and should use up each answer it queues.
    void init() { m_platform.preferences->values.clear(); }
    void catalogRunsService_data();
    void catalogRunsService();
    void catalogTable();
    void initialTabs_data();
    void initialTabs();
    void automationKeys();
    void typingTransforms();
    void tabChangeShowsThatTabsOwnOutput();
    void sameChipDoesNotRerun();
    void emptyOutputDisablesSaveAndCopy();
    void copyPutsOutputOnClipboard();
    void pasteReplacesWholeInput();
    void swapAndClear();
    void transformButtonShowsItsFocus();
    void saveNeverReplaces();
    void saveFailureLeavesNoFile();
    void loadFile_data();
    void loadFile();
    void transformFailureKeepsOutput();
    void narrowWindowStacks();
    void chipsStayInsideTheRow_data();
    void chipsStayInsideTheRow();
    void closedPageDropsLateAnswers();
    void screens_data();
    void screens();

private:
    FakePlatform m_platform;
};

// One row per catalogue key, 37 in all, the number catalogTable() expects. Each row pairs the key
// with a direct call of the method it should stand for, so a key wired to the wrong method shows
// up as a different result.
void TestTextTransformPage::catalogRunsService_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<TextOperation>("operation");
    const TextTransformService &s = TextTransformService::instance();
    auto add = [](const char *key, TextOperation operation) {
        QTest::newRow(key) << QString::fromLatin1(key) << operation;
    };
    // Wraps a member function in a TextOperation. The method pointer is captured by value, since
    // it would be gone when this function returns; s refers to the service instance itself, which
    // stays valid while the rows run.
    auto bind = [&s](QString (TextTransformService::*method)(const QString &) const) {
        return TextOperation([&s, method](const QString &text) { return (s.*method)(text); });
    };
    add("toUpperCase", bind(&TextTransformService::toUpperCase));
    add("toLowerCase", bind(&TextTransformService::toLowerCase));
    add("toTitleCase", bind(&TextTransformService::toTitleCase));
    add("toSentenceCase", bind(&TextTransformService::toSentenceCase));
    add("toggleCase", bind(&TextTransformService::toggleCase));
    add("toCamelCase", bind(&TextTransformService::toCamelCase));
    add("toPascalCase", bind(&TextTransformService::toPascalCase));
    add("toSnakeCase", bind(&TextTransformService::toSnakeCase));
    add("toKebabCase", bind(&TextTransformService::toKebabCase));
    add("toConstantCase", bind(&TextTransformService::toConstantCase));
    add("toTraditional", bind(&TextTransformService::toTraditional));
    add("toSimplified", bind(&TextTransformService::toSimplified));
    add("toPinyinWithTone", bind(&TextTransformService::toPinyinWithTone));
    add("toPinyin", bind(&TextTransformService::toPinyin));
    // Goes to the converter directly, because this key is checked against PinyinConverter's
    // initials() and not against a service method of the same name.
    add("toPinyinInitials", [](const QString &text) { return PinyinConverter::instance().initials(text); });
    add("toPinyinWithToneNumber", bind(&TextTransformService::toPinyinWithToneNumber));
    // Two keys share one service method and differ only in the style argument, so a mix-up of
    // bracket and inline would be caught by their two rows.
    add("addPinyinBracket",
        [&s](const QString &text) { return s.addPinyinAnnotation(text, QStringLiteral("bracket")); });
    add("addPinyinInline", [&s](const QString &text) { return s.addPinyinAnnotation(text, QStringLiteral("inline")); });
    add("toHalfWidth", bind(&TextTransformService::toHalfWidth));
    add("toFullWidth", bind(&TextTransformService::toFullWidth));
    add("trimSpaces", bind(&TextTransformService::trimSpaces));
    add("trimEmptyLines", bind(&TextTransformService::trimEmptyLines));
    add("collapseWhitespace", bind(&TextTransformService::collapseWhitespace));
    add("removeAllWhitespace", bind(&TextTransformService::removeAllWhitespace));
    add("stripHtmlTags", bind(&TextTransformService::stripHtmlTags));
    add("removeSpecialChars", bind(&TextTransformService::removeSpecialChars));
    add("removeNumbers", bind(&TextTransformService::removeNumbers));
    add("keepOnlyNumbers", bind(&TextTransformService::keepOnlyNumbers));
    add("keepOnlyLetters", bind(&TextTransformService::keepOnlyLetters));
    add("keepOnlyChinese", bind(&TextTransformService::keepOnlyChinese));
    add("sortLinesAsc", bind(&TextTransformService::sortLinesAsc));
    add("sortLinesDesc", bind(&TextTransformService::sortLinesDesc));
    add("removeDuplicateLines", bind(&TextTransformService::removeDuplicateLines));
    add("reverseLines", bind(&TextTransformService::reverseLines));
    add("addLineNumbers", bind(&TextTransformService::addLineNumbers));
    add("removeLineNumbers", bind(&TextTransformService::removeLineNumbers));
    add("reverseText", bind(&TextTransformService::reverseText));
}

// Takes one key through its three routes, text, file and page, and expects the same result from
// each as from the direct call.
void TestTextTransformPage::catalogRunsService()
{
    QFETCH(QString, key);
    QFETCH(TextOperation, operation);
    // A text every operation changes in its own way: cases, Chinese of both
    // forms, full-width letters, HTML, numbered and repeated lines.
    const QString text =
        QStringLiteral("  3. <b>Hello</b>  wORLD_foo-bar 中国 銀行 ＡＢ１\n1. zeta 42!\n\n1. zeta 42!\n");
    // The expected text comes from the direct call, so this test proves that the routes agree, not
    // that the transform itself is right.
    const QString expected = operation(text);
    QCOMPARE(TextTransformService::instance().run(key, text), expected);
    // On a file, with a byte form or through the text; a file that is not UTF-8 is refused either way.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    TextTransformService::instance().runOnFile(key, path, out);
    QCOMPARE(out.data(), expected.toUtf8());
    // Opening with WriteOnly truncates the file, so it holds the same text again, now followed by
    // two bad bytes. 0xC0 is never valid in UTF-8, and since it stands after the whole text, a
    // check of just the beginning would miss it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8() + "\xC0\xAF");
    file.close();
    // The buffer still holds the output of the good run and may have been written to again, so its
    // content is not looked at after this.
    QVERIFY_THROWS_EXCEPTION(FormatError, TextTransformService::instance().runOnFile(key, path, out));

    // Through the page: the key's chip on its own tab, then typing.
    ProviderContainer container;
    TextTransformPage page(container);
    const TextTransformInfo *info = TextTransformCatalog::find(key);
    QVERIFY(info);
    const auto &categories = TextTransformCatalog::categories();
    const auto category = std::find_if(categories.cbegin(), categories.cend(),
                                       [&](const TextTransformCategory &c) { return c.id == info->category; });
    // Tabs and categories share one order, so the position of the category in the list is the tab
    // index. The tab is changed before the key is chosen, so that the chip is picked on the tab
    // that shows it.
    page.setCurrentTab(int(category - categories.cbegin()));
    page.chooseTransform(key);
    QCOMPARE(page.selectedTransform(), key);
    // Set last, so the text is transformed once, by the chosen key, and the output can't stem from
    // the tab's default transform.
    inputOf(&page)->setPlainText(text);
    QCOMPARE(page.outputText(), expected);
}

void TestTextTransformPage::catalogTable()
{
    const QList<TextTransformInfo> &all = TextTransformCatalog::transforms();
    QCOMPARE(all.size(), 37);
    QStringList defaults;
    // Walks the tab values 0 to 6 in order, so the list below also fixes the order of the tabs:
    // index 5, for example, must start with keepOnlyNumbers.
    for (int tab = 0; tab < 7; ++tab)
        defaults << TextTransformCatalog::defaultTransform(TextTransformTab(tab));
    QCOMPARE(defaults, (QStringList{"toUpperCase", "toTraditional", "toPinyinWithTone", "toHalfWidth", "trimSpaces",
                                    "keepOnlyNumbers", "sortLinesAsc"}));
    QCOMPARE(TextTransformCatalog::transformsOf(QStringLiteral("extract")).size(), 3);
    QCOMPARE(textTransformTabText(TextTransformTab::caseConvert), QStringLiteral("TextTransformTab.caseConvert"));
    // A key the service doesn't know leaves the text as it was instead of failing.
    QCOMPARE(TextTransformService::instance().run(QStringLiteral("noSuchKey"), QStringLiteral("abc")),
             QStringLiteral("abc"));
    // 中 is read zhong and 国 guo, and one letter is kept of each, so zhong gives z and not zh. The
    // space and the Latin letters pass through.
    QCOMPARE(TextTransformService::instance().run(QStringLiteral("toPinyinInitials"), QStringLiteral("中国 abc")),
             QStringLiteral("zg abc"));
    // An unknown key gives an empty label. With no context to translate in, a known key gives its
    // English one.
    QCOMPARE(TextTransformCatalog::labelForKey(nullptr, QStringLiteral("noSuchKey")), QString());
    QCOMPARE(TextTransformCatalog::labelForKey(nullptr, QStringLiteral("sortLinesAsc")),
             QStringLiteral("Sort Lines (Asc)"));
}

// Each tool id leads to a starting tab, and two of them, text_transform and case_convert, share
// tab 0. The indexes go from 4 to 6 because no tool in this table opens tab 5.
void TestTextTransformPage::initialTabs_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("badge");
    // clang-format off
    QTest::newRow("text_transform") << "text_transform" << 0 << "toUpperCase"
                                    << "UPPERCASE";
    QTest::newRow("case_convert") << "case_convert" << 0 << "toUpperCase"
                                  << "UPPERCASE";
    QTest::newRow("chinese_convert") << "chinese_convert" << 1 << "toTraditional"
                                     << "Simplified to Traditional";
    QTest::newRow("pinyin_convert") << "pinyin_convert" << 2 << "toPinyinWithTone"
                                    << "Pinyin (with tone)";
    QTest::newRow("width_convert") << "width_convert" << 3 << "toHalfWidth"
                                   << "Fullwidth to Halfwidth";
    QTest::newRow("text_clean") << "text_clean" << 4 << "trimSpaces"
                                << "Trim Spaces";
    QTest::newRow("line_sort") << "line_sort" << 6 << "sortLinesAsc"
                               << "Sort Lines (Asc)";
    // clang-format on
}

void TestTextTransformPage::chipsStayInsideTheRow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::newRow("en_US 900") << "en_US" << 900;
    QTest::newRow("en_US 560") << "en_US" << 560;
    QTest::newRow("zh_CN 700") << "zh_CN" << 700;
}

void TestTextTransformPage::chipsStayInsideTheRow()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    ProviderContainer container(Screens::languageOverrides(language));
    TextTransformPage page(container, TextTransformTab::caseConvert);
    page.resize(width, 800);
    page.show();
    auto *strip = page.findChild<TextTransformOptionStrip *>();
    auto *tabs = page.findChild<TextTransformTabStrip *>();
    for (int category = 0; category < int(TextTransformCatalog::categories().size()); ++category) {
        tabs->tab(category)->click();
        // Lets the layout place the chips of the newly shown category before their positions are
        // read.
        QCoreApplication::processEvents();
        // Every chip of the category is whole inside the strip; none waits past the right edge.
        for (const QString &key : strip->shownKeys()) {
            QPushButton *chip = strip->chip(key);
            // Chip positions are relative to their direct parent, so the corner is mapped into the
            // strip's coordinates before it is compared with the strip's own rectangle.
            const QRect box(chip->mapTo(strip, QPoint(0, 0)), chip->size());
            QVERIFY2(strip->rect().contains(box), qPrintable(key
                                                             + QStringLiteral(" %1,%2 %3x%4 in %5x%6")
                                                                   .arg(box.x())
                                                                   .arg(box.y())
                                                                   .arg(box.width())
                                                                   .arg(box.height())
                                                                   .arg(strip->width())
                                                                   .arg(strip->height())));
        }
    }
    // Taken once, after the loop, so the picture shows the last category at the narrowest of the
    // tested widths.
    if (width == 560)
        QVERIFY(Screens::shoot(&page, QStringLiteral("text_transform_chips_560.png")));
}

void TestTextTransformPage::initialTabs()
{
    QFETCH(QString, tool);
    QFETCH(int, tab);
    QFETCH(QString, selected);
    QFETCH(QString, badge);
    // The page is opened the way a tool id would open it: the id is turned into a tab first, and
    // an unknown id would give no value here.
    const std::optional<TextTransformTab> initial = TextTransformCatalog::tabForTool(tool);
    QVERIFY(initial);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container, *initial);
    QCOMPARE(page.currentTabIndex(), tab);
    QCOMPARE(page.selectedTransform(), selected);
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformBadge), badge);
    auto *chip = page.findChild<QPushButton *>(MCPDebugKeys::textTransformOption(selected));
    QVERIFY(chip->isChecked());
    // isHidden() is used because the page is never shown in this test. isVisible() would be false
    // for every chip, whereas isHidden() tells if the chip itself was hidden.
    QVERIFY(!chip->isHidden());
    const QString category = TextTransformCatalog::categoryOf(*initial);
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("text_transform_category_") + category)->isChecked());
    QStringList shown;
    for (const TextTransformInfo &info : TextTransformCatalog::transformsOf(category))
        shown << info.key;
    // Compares order as well as content: the strip has to list the chips of the category just as
    // the catalogue does.
    QCOMPARE(page.findChild<TextTransformOptionStrip *>()->shownKeys(), shown);
}

void TestTextTransformPage::automationKeys()
{
    ProviderContainer container;
    TextTransformPage page(container);
    for (const TextTransformCategory &category : TextTransformCatalog::categories())
        QVERIFY2(page.findChild<QPushButton *>(QStringLiteral("text_transform_category_") + category.id),
                 qPrintable(category.id));
    // Object names use the key in lower case, so reverseLines is found as
    // text_transform_option_reverselines. Two keys that differ only in case would collide.
    for (const TextTransformInfo &info : TextTransformCatalog::transforms())
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("text_transform_option_") + info.key.toLower()));
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionTouppercase()));
    QVERIFY(page.findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput()));
    auto *output = page.findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformOutput());
    QVERIFY(output && output->isReadOnly());
    QVERIFY(page.findChild<QToolButton *>(MCPDebugKeys::textTransformApply()));
    // Chips and tabs are real controls: clicking them drives the page.
    page.findChild<QPushButton *>(MCPDebugKeys::textTransformCategoryLines())->click();
    // The lines category is the last of the seven tabs, hence index 6.
    QCOMPARE(page.currentTabIndex(), 6);
    page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionReverselines())->click();
    QCOMPARE(page.selectedTransform(), QStringLiteral("reverseLines"));
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionReverselines())->isChecked());
    // The sort chip was this tab's default, so it was checked before the click. Only one chip may
    // stay checked.
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionSortlinesasc())->isChecked());
}

void TestTextTransformPage::typingTransforms()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    page.show();
    QPlainTextEdit *input = inputOf(&page);
    input->setFocus();
    const QString word = QStringLiteral("Hello");
    for (qsizetype i = 0; i < word.size(); ++i) {
        QTest::keyClicks(input, word.mid(i, 1));
        // The output has to follow each key press: after "He" it must already be "HE", not just
        // once the word is complete.
        QCOMPARE(page.outputText(), word.left(i + 1).toUpper());
    }
    QCOMPARE(page.outputText(), QStringLiteral("HELLO"));
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformInputCount), QStringLiteral("5 chars"));
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformOutputCount), QStringLiteral("5 chars"));
    // Removing the five letters one at a time must end with an empty output and a count of 0, not
    // with the last result left standing.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(input, Qt::Key_Backspace);
    QCOMPARE(page.inputText(), QString());
    QCOMPARE(page.outputText(), QString());
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformOutputCount), QStringLiteral("0 chars"));
    // Counts are UTF-16 code units.
    input->insertPlainText(QStringLiteral("😀a"));
    // The emoji lies outside the basic plane and takes two code units, the letter takes one, which
    // makes 3 for two visible characters.
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformInputCount), QStringLiteral("3 chars"));
}

// Outputs belong to a tab and to the input they were made from. The test moves between two tabs,
// first with the same input and then with a changed one, and checks when a stored output may
// return.
void TestTextTransformPage::tabChangeShowsThatTabsOwnOutput()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    inputOf(&page)->setPlainText(QStringLiteral("汉字 abc"));
    // Upper-casing leaves the Chinese characters alone, so this output differs from the converted
    // one on tab 1 in both parts.
    QCOMPARE(page.outputText(), QStringLiteral("汉字 ABC"));
    page.setCurrentTab(1);
    QCOMPARE(page.selectedTransform(), QStringLiteral("toTraditional"));
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformBadge), QStringLiteral("Simplified to Traditional"));
    // Nothing has run under this tab yet.
    QCOMPARE(page.outputText(), QString());
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformOutputCount), QStringLiteral("0 chars"));
    // Changing tabs only selects that tab's transform. The button is what runs it on the input
    // already there.
    page.findChild<QToolButton *>(MCPDebugKeys::textTransformApply())->click();
    QCOMPARE(page.outputText(), QStringLiteral("漢字 abc"));
    // Back on a tab whose category holds the selection, its own output is back.
    page.setCurrentTab(0);
    QCOMPARE(page.selectedTransform(), QStringLiteral("toUpperCase"));
    QCOMPARE(page.outputText(), QStringLiteral("汉字 ABC"));
    page.setCurrentTab(1);
    QCOMPARE(page.outputText(), QStringLiteral("漢字 abc"));
    // An output made from an earlier input is not shown again.
    page.setCurrentTab(0);
    inputOf(&page)->setPlainText(QStringLiteral("字 x"));
    QCOMPARE(page.outputText(), QStringLiteral("字 X"));
    page.setCurrentTab(1);
    // The output stored for this tab was 漢字 abc, made from the earlier input. Showing it beside 字
    // x would pair a result with the wrong text, so the field has to be empty.
    QCOMPARE(page.outputText(), QString());
}

void TestTextTransformPage::sameChipDoesNotRerun()
{
    ProviderContainer container;
    TextTransformPage page(container);
    inputOf(&page)->setPlainText(QStringLiteral("Hello"));
    page.swap();
    QCOMPARE(page.inputText(), QStringLiteral("HELLO"));
    // Swap exchanges the two texts without running the transform. A run would have turned the
    // output into HELLO, and the rest of this test depends on that difference.
    QCOMPARE(page.outputText(), QStringLiteral("Hello"));
    // A re-run would upper-case the output again.
    page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionTouppercase())->click();
    QCOMPARE(page.outputText(), QStringLiteral("Hello"));
    QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionTouppercase())->isChecked());
    page.findChild<QPushButton *>(MCPDebugKeys::textTransformOptionTolowercase())->click();
    // Choosing another chip does run, and it works on the current input HELLO.
    QCOMPARE(page.outputText(), QStringLiteral("hello"));
}

void TestTextTransformPage::emptyOutputDisablesSaveAndCopy()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    QToolButton *save = buttonWithTip<QToolButton>(&page, QStringLiteral("Save"));
    QVERIFY(save);
    QVERIFY(!save->isEnabled());
    m_platform.clipboard->currentText = QStringLiteral("before");
    buttonWithTip<QToolButton>(&page, QStringLiteral("Copy"))->click();
    QVERIFY(!notice(container));
    // The clipboard is given a known value before the click, so an empty output that was copied by
    // mistake would show as a lost "before".
    QCOMPARE(m_platform.clipboard->currentText, QStringLiteral("before"));
    inputOf(&page)->setPlainText(QStringLiteral("x"));
    QVERIFY(save->isEnabled());
    page.clear();
    QVERIFY(!save->isEnabled());
    // Saving with nothing to save asks for no path.
    waitForTask(page.saveFile());
    // The list of requests lives as long as the fake, which init() does not empty of them. This
    // check therefore depends on no earlier test having opened a save dialog, and slots run in the
    // order they are declared.
    QVERIFY(m_platform.filePicker->saveRequests.isEmpty());
}

void TestTextTransformPage::copyPutsOutputOnClipboard()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    inputOf(&page)->setPlainText(QStringLiteral("copy me"));
    buttonWithTip<QToolButton>(&page, QStringLiteral("Copy"))->click();
    // The text is in upper case, which shows that the output was copied and not the input.
    QCOMPARE(m_platform.clipboard->currentText, QStringLiteral("COPY ME"));
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(notice(container)->message, QStringLiteral("Copied to clipboard"));
}

void TestTextTransformPage::pasteReplacesWholeInput()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    QPlainTextEdit *input = inputOf(&page);
    input->setPlainText(QStringLiteral("old text here"));
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(4);
    // Positions 4 to 8 select the word "text". An ordinary paste would replace just that and give
    // "old pasted here", while the page's button has to replace everything.
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    input->setTextCursor(cursor);
    m_platform.clipboard->currentText = QStringLiteral("pasted");
    buttonWithTip<QToolButton>(&page, QStringLiteral("Paste"))->click();
    QCOMPARE(page.inputText(), QStringLiteral("pasted"));
    QCOMPARE(page.outputText(), QStringLiteral("PASTED"));
    cursor = input->textCursor();
    // This time there is a bare cursor inside "pasted". Inserting there would give "pasagainted",
    // so the check below tells replacing from inserting.
    cursor.setPosition(3);
    input->setTextCursor(cursor);
    m_platform.clipboard->currentText = QStringLiteral("again");
    page.paste();
    QCOMPARE(page.inputText(), QStringLiteral("again"));
    QCOMPARE(page.outputText(), QStringLiteral("AGAIN"));
    // A clipboard without text changes nothing.
    m_platform.clipboard->currentText.clear();
    page.paste();
    QCOMPARE(page.inputText(), QStringLiteral("again"));
}

// The round transform button, focused from the keyboard, shows a ring that
// stands out from its fill and the page around it.
void TestTextTransformPage::transformButtonShowsItsFocus()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    page.resize(1280, 800);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *button = page.findChild<QToolButton *>(MCPDebugKeys::textTransformApply());
    QVERIFY(button && button->isVisible());
    // Focus is put on the input first, so that the button is measured without its ring and the
    // later count has something to be compared with.
    page.findChild<QPlainTextEdit *>(MCPDebugKeys::textTransformInput())->setFocus(Qt::TabFocusReason);
    const int plain = Screens::bandsAcrossLeftEdge(&page, button);
    // The focus reason matters, as a ring may be drawn for focus that came from the keyboard and
    // not for other kinds.
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    // The ring must add at least one more band of colour across the button's left edge. The count
    // without it is printed if the check fails.
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, button) > plain, qPrintable(QString::number(plain)));
}

void TestTextTransformPage::swapAndClear()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    page.show();
    QPlainTextEdit *input = inputOf(&page);
    input->setPlainText(QStringLiteral("abc"));
    buttonWithTip<QToolButton>(&page, QStringLiteral("Swap"))->click();
    QCOMPARE(page.inputText(), QStringLiteral("ABC"));
    QCOMPARE(page.outputText(), QStringLiteral("abc"));
    page.setCurrentTab(0);
    page.chooseTransform(QStringLiteral("toLowerCase"));
    QCOMPARE(page.outputText(), QStringLiteral("abc"));
    input->setFocus();
    // Without this the letter could land in front of ABC, and the expected output would be dabc
    // instead of abcd.
    input->moveCursor(QTextCursor::End);
    QTest::keyClicks(input, QStringLiteral("D"));
    QCOMPARE(page.outputText(), QStringLiteral("abcd"));
    buttonWithTip<QToolButton>(&page, QStringLiteral("Clear"))->click();
    QCOMPARE(page.inputText(), QString());
    QCOMPARE(page.outputText(), QString());
    QCOMPARE(labelText(&page, MCPDebugKeys::text::textTransformInputCount), QStringLiteral("0 chars"));
}

// The picker answers with a path that is already taken. The old file must keep its content, the
// output must go to a numbered name beside it, and the notice must give the name really used.
void TestTextTransformPage::saveNeverReplaces()
{
    QTemporaryDir dir;
    const QString existing = writeFile(dir, QStringLiteral("transformed.txt"), "keep");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    inputOf(&page)->setPlainText(QStringLiteral("héllo 中文"));
    m_platform.filePicker->answers.push_back({existing});
    waitForTask(page.saveFile());
    const SavePathRequest request = m_platform.filePicker->saveRequests.last();
    QCOMPARE(request.suggestedName, QStringLiteral("transformed.txt"));
    QCOMPARE(request.extensions, QStringList{QStringLiteral("txt")});
    QCOMPARE(request.title, QStringLiteral("Save File"));
    QCOMPARE(readFile(existing), QByteArray("keep"));
    // The accented letter and the Chinese characters make sure the bytes on disk are UTF-8.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("transformed_1.txt"))), QStringLiteral("HÉLLO 中文").toUtf8());
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(notice(container)->message, QStringLiteral("Saved to: transformed_1.txt"));
    // A cancelled dialog writes nothing and says nothing new.
    const int id = notice(container)->id;
    // The single queued answer was used by the first save, so this request finds none, which
    // stands for a cancelled dialog.
    waitForTask(page.saveFile());
    QCOMPARE(notice(container)->id, id);
    // The two files are the one that was there before and the numbered one. A third would mean
    // that the cancelled save had written something.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestTextTransformPage::saveFailureLeavesNoFile()
{
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container);
    inputOf(&page)->setPlainText(QStringLiteral("text"));
    // A folder that is a file cannot hold the output.
    const QString blocker = writeFile(dir, QStringLiteral("blocker"), "x");
    // The parent of this path is an ordinary file, so creating the output fails on every platform,
    // whatever rights the user has.
    const QString target = blocker + QStringLiteral("/out.txt");
    m_platform.filePicker->answers.push_back({target});
    waitForTask(page.saveFile());
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::error);
    QVERIFY2(notice(container)->message.startsWith(QStringLiteral("Save failed: ")),
             qPrintable(notice(container)->message));
    QVERIFY(!QFileInfo::exists(target));
    // Lists every entry, not just the target, so a temporary file left behind by the failed save
    // would be found too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});
}

void TestTextTransformPage::loadFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("line one\n中文") << true << QStringLiteral("line one\n中文");
    // The three leading bytes are the UTF-8 byte-order mark. It must be dropped, or the text would
    // start with an invisible character.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFhi") << true << QStringLiteral("hi");
    // In UTF-8, 0xE9 opens a sequence of three bytes, but the file ends right after it. The same
    // bytes are a valid word in Latin-1, and they must be refused, not guessed at.
    QTest::newRow("latin-1") << QByteArray("caf\xE9") << false << QString();
    // The first two of the three bytes of 中. The good text before them must not be loaded on its
    // own.
    QTest::newRow("cut sequence") << QByteArray("ok\xE4\xB8") << false << QString();
}

void TestTextTransformPage::loadFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("in.txt"), bytes);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container, TextTransformTab::lines);
    // Gives the page an input and an output of its own, so a refused file can be seen to leave
    // both as they were.
    inputOf(&page)->setPlainText(QStringLiteral("b\na"));
    QCOMPARE(page.outputText(), QStringLiteral("a\nb"));
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.loadFile());
    // Read with last(), because requests made by earlier rows may still be in the list.
    const FilePickRequest request = m_platform.filePicker->fileRequests.last();
    QCOMPARE(request.extensions, (QStringList{"txt", "md", "json", "xml", "html", "css", "js"}));
    QCOMPARE(request.title, QString());
    if (loads) {
        QCOMPARE(page.inputText(), text);
        // A loaded file is transformed like typed text, here with sortLinesAsc, the default of the
        // lines tab.
        QCOMPARE(page.outputText(), TextTransformService::instance().sortLinesAsc(text));
        QVERIFY(!notice(container));
    } else {
        QCOMPARE(page.inputText(), QStringLiteral("b\na"));
        QCOMPARE(page.outputText(), QStringLiteral("a\nb"));
        QCOMPARE(notice(container)->severity, AppFeedbackSeverity::error);
        QVERIFY2(notice(container)->message.startsWith(QStringLiteral("Open file failed: ")),
                 qPrintable(notice(container)->message));
        // U+FFFD is what a decoder puts in place of bytes it can't read. The message must not
        // carry such marks to the user.
        QVERIFY(!notice(container)->message.contains(QChar(0xFFFD)));
    }
}

void TestTextTransformPage::transformFailureKeepsOutput()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    TextTransformPage page(container, TextTransformTab::pinyin);
    inputOf(&page)->setPlainText(QStringLiteral("中"));
    const QString before = page.outputText();
    QVERIFY(!before.isEmpty());
    // U+9FA5 is inside the Chinese range; a character there without a
    // reading makes the converter throw.
    QString missing;
    // Searches downwards from 0x9FA5 and stops at the first character for which the converter
    // throws, so the test doesn't depend on one fixed character. If it finds none it fails with a
    // clear message instead of passing for nothing.
    for (char16_t unit = 0x9FA5; unit >= 0x4E00 && missing.isEmpty(); --unit) {
        try {
            PinyinConverter::instance().initials(QString(QChar(unit)));
        } catch (const PinyinError &) {
            missing = QString(QChar(unit));
        }
    }
    QVERIFY2(!missing.isEmpty(), "the built-in tables have a gap to test with");
    inputOf(&page)->setPlainText(missing);
    // The input now holds the failing character while the output still belongs to 中: a failed
    // transform leaves the last good result in place.
    QCOMPARE(page.outputText(), before);
    QCOMPARE(notice(container)->severity, AppFeedbackSeverity::error);
    QVERIFY(notice(container)->message.startsWith(QStringLiteral("Transform failed: ")));
}

void TestTextTransformPage::narrowWindowStacks()
{
    ProviderContainer container;
    TextTransformPage page(container);
    page.resize(1280, 850);
    page.show();
    QVERIFY(!page.isStacked());
    auto *apply = page.findChild<QToolButton *>(MCPDebugKeys::textTransformApply());
    QCOMPARE(apply->property("arrow").toString(), QStringLiteral("forward"));
    QWidget *input = inputOf(&page);
    QWidget *output = page.findChild<QWidget *>(MCPDebugKeys::textTransformOutput());
    // Positions are awaited because the layout may be applied after the resize. isStacked() and
    // the arrow, in contrast, are expected to be right at once.
    QTRY_VERIFY(input->mapTo(&page, QPoint()).x() < output->mapTo(&page, QPoint()).x());
    // 899 and 900 stand on the two sides of the limit: below 900 the editors are stacked, and from
    // 900 on they are side by side.
    page.resize(899, 850);
    QVERIFY(page.isStacked());
    QCOMPARE(apply->property("arrow").toString(), QStringLiteral("down"));
    QTRY_VERIFY(input->mapTo(&page, QPoint()).y() < output->mapTo(&page, QPoint()).y());
    // Stacked editors must also share their left edge; being one below the other is not enough.
    QTRY_COMPARE(input->mapTo(&page, QPoint()).x(), output->mapTo(&page, QPoint()).x());
    QVERIFY(apply->mapTo(&page, QPoint()).y() > input->mapTo(&page, QPoint()).y());
    page.resize(900, 850);
    QVERIFY(!page.isStacked());
}

// Starts a load and a save, deletes the page while both may still be waiting, and then lets them
// finish. Neither may touch the deleted page or raise a notice.
void TestTextTransformPage::closedPageDropsLateAnswers()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("in.txt"), "late");
    ProviderContainer container;
    auto *page = new TextTransformPage(container);
    // Gives the page an output, since saving with an empty one ends before it asks for a path.
    inputOf(page)->setPlainText(QStringLiteral("x"));
    m_platform.filePicker->answers.push_back({path});
    auto load = page->loadFile();
    m_platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("out.txt"))});
    auto save = page->saveFile();
    delete page;
    // The tasks are held outside the page and so outlive it. The container is still alive as well,
    // and that is where a late notice would be found.
    waitForTask(std::move(load));
    waitForTask(std::move(save));
    QVERIFY(!notice(container));
}

void TestTextTransformPage::screens_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    // One row for each language at full width. The dark look and the narrow width get one extra
    // row each instead of multiplying every language.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false << 1280;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true << 1280;
    QTest::newRow("en_US narrow") << QStringLiteral("en_US") << false << 860;
}

void TestTextTransformPage::screens()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    QFETCH(int, width);
    // Set before the page is built, so the page is created with the colours it will be pictured
    // in.
    Screens::applyLook(dark);
    {
        ProviderContainer container(Screens::languageOverrides(language));
        TextTransformPage page(container, TextTransformTab::pinyin);
        page.resize(width, 850);
        page.show();
        inputOf(&page)->setPlainText(QStringLiteral("中国银行 Hello World\n拼音标注 2026"));
        QVERIFY(!page.outputText().isEmpty());
        QCoreApplication::processEvents();
        // The name is made of the language and the row's variant, for example
        // text_transform_en_US_narrow.png for the width 860. The limit of 900 is the one at which
        // the page stacks its editors.
        const QString name = QStringLiteral("text_transform_%1%2%3.png")
                                 .arg(language, dark ? QStringLiteral("_dark") : QString(),
                                      width < 900 ? QStringLiteral("_narrow") : QString());
        QVERIFY(Screens::shoot(&page, name));
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        // Another tab shows its own, still empty, output.
        page.setCurrentTab(int(TextTransformTab::chinese));
        QCOMPARE(page.outputText(), QString());
        QCoreApplication::processEvents();
        // The prefix text_transform_ is 15 characters long, so mid(15) keeps the rest:
        // text_transform_en_US.png becomes text_transform_switched_en_US.png.
        QVERIFY(Screens::shoot(&page, QStringLiteral("text_transform_switched_") + name.mid(15)));
    }
    // The look applies beyond this page, so it is set back for whatever runs next. The inner block
    // makes sure that the page and its container are gone by then.
    Screens::applyLook(false);
}

APP_TEST(TestTextTransformPage)
#include "test_text_transform_page.moc"
