/*
 * Drives the format detection page the way a user would, with real files in temporary folders and
 * a fake platform standing in for the file picker and the opener. The helpers find widgets by
 * their debug keys and read back what the page shows, so the tests can compare the file list, the
 * grid model, the bottom bar and the side panel with one another. Files go in first, a pass then
 * gives each one a result, and only those results feed the summary, the filters, the details and
 * the fix dialog. A page and its container are local to each test, while the fake platform is
 * shared by the whole class.
 */
#include "convert_screen_support.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/convert/ui/pages/format_detection/detection_body_layout.h"
#include "features/convert/ui/pages/format_detection/detection_file_grid.h"
#include "features/convert/ui/pages/format_detection/detection_file_model.h"
#include "features/convert/ui/pages/format_detection/detection_panels.h"
#include "features/convert/ui/pages/format_detection/detection_visuals.h"
#include "features/convert/ui/pages/format_detection/format_detection_page.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

namespace {

// Keeps the order of the list, so comparing its result also checks the order of entries unless the
// caller sorts it first.
QStringList detectionNamesOf(const DetectionFileList &files)
{
    QStringList names;
    for (const DetectionFileRef &file : files)
        names << file->name;
    return names;
}

// Returns the first entry with that name, or null. The pointer is borrowed from the list's shared
// reference and is not an owner, so it must not be kept past a removal unless a reference is held
// as well.
const DetectionFile *detectionFileNamed(const FormatDetectionPage &page, const QString &name)
{
    for (const DetectionFileRef &file : page.files()) {
        if (file->name == name)
            return file.get();
    }
    return nullptr;
}

// The bar between texts keeps neighbouring labels from running together into a false match. A null
// widget gives an empty string, so a later contains() check fails instead of crashing.
QString joinedTexts(QWidget *widget)
{
    return widget ? Screens::visibleTexts(widget).join(QLatin1Char('|')) : QString();
}

// The bottom bar's start and re-diagnosis buttons.
QPushButton *detectionStartButton(const FormatDetectionPage &page)
{
    // The search goes through the bottom bar, so a button elsewhere on the page cannot satisfy it.
    // The bar itself must exist, since the result of the first lookup is used directly.
    return page.findChild<DetectionBottomBar *>()->findChild<QPushButton *>(MCPDebugKeys::convertLiteDetectionStart());
}

QPushButton *detectionResetButton(const FormatDetectionPage &page)
{
    return page.findChild<DetectionBottomBar *>()->findChild<QPushButton *>(MCPDebugKeys::detectionReset());
}

// The grid's list view and the model it paints.
QListView *detectionGridView(const FormatDetectionPage &page)
{
    return page.findChild<DetectionFileGrid *>()->findChild<QListView *>(MCPDebugKeys::detectionGridView());
}

DetectionFileModel *detectionGridModel(const FormatDetectionPage &page)
{
    // The cast yields null if the view is ever given another model, such as a proxy placed in
    // between.
    return qobject_cast<DetectionFileModel *>(detectionGridView(page)->model());
}

// Where the grid draws a row's tile and a pending file's remove button, in
// viewport coordinates; empty when the row is not laid out or has no button.
QRect detectionTileRect(const FormatDetectionPage &page, int row)
{
    // An index that is not laid out has an invalid visual rectangle, and this is passed on as an
    // empty one. Callers that click or grab pixels therefore wait until the rectangle is valid.
    const QRect cell = detectionGridView(page)->visualRect(detectionGridModel(page)->index(row));
    return cell.isValid() ? detectionTileIn(cell) : QRect();
}

QRect detectionRemoveButtonRect(const FormatDetectionPage &page, int row)
{
    // Only pending entries have a remove button. An entry that was analysed, or a row outside the
    // model, gives an empty rectangle, which tests use to mean that there is no button.
    const DetectionFile *file = detectionGridModel(page)->fileAt(row);
    if (!file || file->status != DetectionFileStatus::pending)
        return {};
    return detectionRemoveButtonIn(detectionTileRect(page, row));
}

// The grid shows that no file matches its filter.
bool detectionGridShowsNoMatch(const FormatDetectionPage &page)
{
    // isVisible() is also false when a parent is hidden, so the page must be shown before this can
    // be true.
    const auto *notice = page.findChild<DetectionFileGrid *>()->findChild<QWidget *>(MCPDebugKeys::detectionNoMatch());
    return notice && notice->isVisible();
}

// The value a detail panel shows for a row's label key; empty without that row.
QString detectionDetailValue(const QWidget *panel, const QString &key)
{
    // Value labels are named by a fixed prefix followed by the row's key, for example
    // detection_detail_value_confidence.
    const auto *label = panel->findChild<QLabel *>(QStringLiteral("detection_detail_value_") + key);
    return label ? label->text() : QString();
}

// a.png (a JPEG), b.png (a PNG), blob.qqq (random bytes) and a folder.
QStringList writeFixtureSet(const QTemporaryDir &dir)
{
    // The bytes are JPEG while the name says PNG, which makes this the one mismatch of the set.
    // The next file has matching name and bytes.
    Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::jpeg(Fixtures::photo(40, 30)));
    Fixtures::write(dir, QStringLiteral("b.png"), Fixtures::png(Fixtures::photo(30, 20)));
    QByteArray random;
    // The bytes are computed, so each run gets the same content: 41, 114, 187, then 260 % 251 = 9,
    // and so on.
    for (int i = 0; i < 64; ++i)
        random.append(char((i * 73 + 41) % 251));
    Fixtures::write(dir, QStringLiteral("blob.qqq"), random);
    // A directory cannot be analysed as a file, so this path supplies the entry that ends as
    // failed.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    return {dir.filePath("a.png"), dir.filePath("b.png"), dir.filePath("blob.qqq"), dir.filePath("folder")};
}

// Runs one whole pass through the start button and returns when it has ended. There must be a
// pending file, because the button is disabled otherwise and the click would do nothing.
void analyseFiles(FormatDetectionPage &page)
{
    QPushButton *start = detectionStartButton(page);
    // The idle text is read from the button itself, so the wait works in whichever language the
    // page is shown.
    const QString idle = start->text();
    start->click();
    // The button reads busy while the pass runs and reads as before once it ends.
    QVERIFY(start->text() != idle);
    QTRY_COMPARE_WITH_TIMEOUT(start->text(), idle, 20000);
}

// Whether the view, drawn now, rings the tile of `row`: a pixel of the ring
// colour in the gap left of the tile, half way down.
bool detectionRingsTile(const FormatDetectionPage &page, int row, const QColor &ring)
{
    return ConvertScreens::ringsLeftOf(detectionGridView(page)->viewport(), detectionTileRect(page, row), 6, ring);
}

ResponsiveDialog *detectionFixDialog(QWidget *page)
{
    // A dialog that was closed stays a child of the page until its deferred deletion runs, so this
    // can still find the previous one. Tests that open the dialog again flush those deletions
    // first.
    return page->findChild<ResponsiveDialog *>(MCPDebugKeys::detectionFixPreviewDialog());
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. initTestCase() runs once, before the others.
class TestFormatDetectionPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void adding();
    void passAndSummary();
    void keyboardAroundThePass_data();
    void keyboardAroundThePass();
    void filtersAndReset();
    void details();
    void panelsSignalWhatIsAsked();
    void textNamedJpegIsAMismatch_data();
    void textNamedJpegIsAMismatch();
    void batchFix();
    void batchFixConflict();
    void removing();
    void changesDuringPass();
    void layout_data();
    void layout();
    void screenshots_data();
    void screenshots();

private:
    // Lives as long as the test object, so queued picker answers and recorded opener calls carry
    // over from one test to the next. Each queued answer should be used up by the test that adds
    // it.
    FakePlatform m_platform;
};

void TestFormatDetectionPage::initTestCase()
{
    // Sets the look once for the whole class. Tests that switch to the dark look put the light one
    // back before they end.
    Screens::applyLook();
}

// Covers the ways files get into the list: the picker, a drop, a folder scan and a later change of
// configuration. The expected size grows step by step, from 1 after the first pick to 4 after the
// scan and 5 after the dropped folder.
void TestFormatDetectionPage::adding()
{
    QTemporaryDir dir;
    const QString a = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(8, 8)));
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1100, 760);
    page.show();
    QVERIFY(!detectionStartButton(page)->isEnabled());
    // The answer has to be queued before the picker is opened, because the fake replies from this
    // queue.
    m_platform.filePicker->answers.push_back({a});
    waitForTask(page.pickFiles());
    // An empty extension list means that the picker is asked for files of any type, as the name is
    // not to be relied on here.
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, QStringList{});
    // The same path comes in a second time, now by a drop, and the list still holds one entry: a
    // path already listed is not added again.
    dropPaths(page.findChild<DetectionBodyLayout *>()->fileArea(), {a});
    QCOMPARE(detectionNamesOf(page.files()), QStringList{"a.png"});
    QVERIFY(detectionStartButton(page)->isEnabled());
    // A cancelled picker adds nothing.
    m_platform.filePicker->answers.push_back({});
    waitForTask(page.pickFiles());
    QCOMPARE(page.files().size(), 1);

    // Folder scan: recursive, .git entered, names starting with "." skipped, links neither entered nor listed.
    QTemporaryDir tree;
    QDir(tree.path()).mkpath(QStringLiteral("scan/.git/objects"));
    QDir(tree.path()).mkpath(QStringLiteral("elsewhere"));
    Fixtures::write(tree, QStringLiteral("scan/.git/HEAD"), "ref");
    Fixtures::write(tree, QStringLiteral("scan/.git/objects/pack"), "x");
    // Sits inside a folder that is entered, so it shows that the rule about leading dots also
    // holds below the top level.
    Fixtures::write(tree, QStringLiteral("scan/.git/.keep"), "x");
    Fixtures::write(tree, QStringLiteral("scan/.DS_Store"), "x");
    // This name does not begin with a dot, yet it is missing from the expected names below, so the
    // scan leaves it out by a rule of its own.
    Fixtures::write(tree, QStringLiteral("scan/x.GitKeep"), "x");
    Fixtures::write(tree, QStringLiteral("scan/doc.txt"), "x");
    Fixtures::write(tree, QStringLiteral("elsewhere/far.txt"), "x");
    // Creating the links is itself checked. Without that, a link that was never made would look
    // the same as one that the scan skipped.
    QVERIFY(QFile::link(tree.filePath("elsewhere"), tree.filePath("scan/linked")));
    QVERIFY(QFile::link(tree.filePath("elsewhere/far.txt"), tree.filePath("scan/far_link.txt")));
    m_platform.filePicker->answers.push_back({tree.filePath("scan")});
    waitForTask(page.pickFolder());
    QStringList names = detectionNamesOf(page.files());
    // The order in which a scan finds files is not part of the check, so the names are sorted.
    // Upper case sorts before lower case, which puts HEAD ahead of a.png.
    names.sort();
    QCOMPARE(names, (QStringList{"HEAD", "a.png", "doc.txt", "pack"}));
    // A folder that does not exist adds nothing.
    waitForTask(page.scanDirectory(tree.filePath("missing")));
    QCOMPARE(page.files().size(), 4);

    // A dropped folder is one entry, and it fails.
    dropPaths(page.findChild<DetectionBodyLayout *>()->fileArea(), {tree.filePath("elsewhere")});
    QCOMPARE(page.files().size(), 5);
    analyseFiles(page);
    QCOMPARE(detectionFileNamed(page, QStringLiteral("elsewhere"))->status, DetectionFileStatus::failed);

    // The configuration switch applies to later additions.
    QTemporaryDir hidden;
    Fixtures::write(hidden, QStringLiteral(".env"), "K=V");
    Fixtures::write(hidden, QStringLiteral(".gitignore"), "*");
    // The dialog edits a copy of the setting: after Cancel the page's configuration still excludes
    // hidden files, and only OK carries the unchecked box over.
    ResponsiveDialog *config = page.showConfigDialog();
    auto *toggle = config->findChild<QCheckBox *>(MCPDebugKeys::detectionConfigExcludeHidden());
    QVERIFY(toggle->isChecked());
    toggle->setChecked(false);
    config->findChild<QPushButton *>(MCPDebugKeys::detectionConfigCancel())->click();
    QVERIFY(page.config().excludeHidden);
    config = page.showConfigDialog();
    config->findChild<QCheckBox *>(MCPDebugKeys::detectionConfigExcludeHidden())->setChecked(false);
    config->findChild<QPushButton *>(MCPDebugKeys::detectionConfigOk())->click();
    QVERIFY(!page.config().excludeHidden);
    // With the switch off, .env is accepted but .gitignore is still refused, so the switch does
    // not lift every exclusion.
    dropPaths(page.findChild<DetectionBodyLayout *>()->fileArea(),
              {hidden.filePath(".env"), hidden.filePath(".gitignore")});
    QVERIFY(detectionFileNamed(page, QStringLiteral(".env")));
    QVERIFY(!detectionFileNamed(page, QStringLiteral(".gitignore")));
}

// Follows the four fixture files through a pass and checks that the entries, the summary card, the
// bottom bar and the painted tile all tell the same story.
void TestFormatDetectionPage::passAndSummary()
{
    QTemporaryDir dir;
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles(writeFixtureSet(dir));
    // Attached before the pass, so the status changes that the pass makes in the model are checked
    // for consistent indexes and signals while they happen.
    QAbstractItemModelTester tester(detectionGridModel(page), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy processing(&page, &FormatDetectionPage::fileStarted);
    analyseFiles(page);
    // One start signal per entry, the folder included: an entry that is going to fail is still
    // started.
    QCOMPARE(processing.size(), 4);
    for (const DetectionFileRef &file : page.files())
        QVERIFY(file->status == DetectionFileStatus::completed || file->status == DetectionFileStatus::failed);
    QCOMPARE(detectionFileNamed(page, "a.png")->result->detectedExtension, QStringLiteral(".jpg"));
    QVERIFY(detectionFileNamed(page, "a.png")->result->isMismatch);
    QVERIFY(detectionFileNamed(page, "blob.qqq")->isUnknown());
    QCOMPARE(detectionFileNamed(page, "folder")->status, DetectionFileStatus::failed);
    QVERIFY(page.analysisComplete());
    // Nothing is pending after the pass, so there is nothing to start. The start button becomes
    // usable again only through a reset or a new file.
    QVERIFY(!detectionStartButton(page)->isEnabled());
    QVERIFY(detectionResetButton(page)->isVisible());

    auto *card = qobject_cast<DetectionSummaryCard *>(page.sidePanel());
    QVERIFY(card);
    const QString texts = joinedTexts(card);
    for (const char *text : {"诊断汇总", "全部", "匹配", "不匹配", "未知", "Failed", "按类别分组", "一键修复 1 个文件"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), qPrintable(texts));
    // The parts add up to the total: b.png matches, a.png is a mismatch, blob.qqq is unknown and
    // the folder failed, which makes 1 + 1 + 1 + 1 = 4.
    const QList<std::pair<const char *, const char *>> counts{{"detection_stat_all", "4"},
                                                              {"detection_stat_matched", "1"},
                                                              {MCPDebugKeys::text::detectionStatMismatch, "1"},
                                                              {MCPDebugKeys::text::detectionStatUnknown, "1"},
                                                              {MCPDebugKeys::text::detectionStatFailed, "1"}};
    for (const auto &[key, count] : counts) {
        auto *chip = card->findChild<QWidget *>(QString::fromLatin1(key));
        QVERIFY2(chip, key);
        // The count label has the same key in each chip, so it is looked up inside the chip and
        // not in the whole card.
        QCOMPARE(chip->findChild<QLabel *>(MCPDebugKeys::detectionStatCount())->text(), QString::fromLatin1(count));
    }
    const QString bar = joinedTexts(page.findChild<DetectionBottomBar *>());
    QVERIFY2(bar.contains(QStringLiteral("4 个文件")), qPrintable(bar));
    QVERIFY(bar.contains(QStringLiteral("1 不匹配")));
    QVERIFY(bar.contains(QStringLiteral("1 未知")));
    QVERIFY(bar.contains(QStringLiteral("重新诊断")));

    // The tile of a.png is framed in the warning colour.
    const ThemeData theme = toolKitTheme(container);
    const QColor warning = ThemeDataVisualX::statusVisual(theme).warning;
    // The border is checked twice: first as the value that tileBorder() computes, then below as a
    // pixel that was really painted.
    QCOMPARE(tileBorder(theme, *detectionFileNamed(page, "a.png"), false), (TileBorder{warning, 2}));
    QCOMPARE(tileBorder(theme, *detectionFileNamed(page, "b.png"), false).color,
             ThemeDataVisualX::statusVisual(theme).success);
    const int row = detectionGridModel(page)->rowOf(detectionFileNamed(page, "a.png"));
    const QRect tile = detectionTileRect(page, row);
    QTRY_VERIFY(tile.isValid());
    // The viewport is grabbed, not the view, because tile rectangles are in viewport coordinates.
    const QImage shot = detectionGridView(page)->viewport()->grab().toImage();
    // One pixel in from the left edge lies inside the frame, which is two pixels wide, and half
    // way down keeps clear of the corners.
    const QColor edge = shot.pixelColor(tile.left() + 1, tile.center().y());
    // Each colour channel may be off by less than 40, which leaves room for blending at the edge
    // of the frame while still telling the warning colour from a clearly different one.
    QVERIFY2(std::abs(edge.red() - warning.red()) < 40 && std::abs(edge.green() - warning.green()) < 40
                 && std::abs(edge.blue() - warning.blue()) < 40,
             qPrintable(edge.name()));
}

void TestFormatDetectionPage::keyboardAroundThePass_data()
{
    // The accessible name of the list is compared with text on screen, so the test runs in two
    // languages to show that both are translated together.
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// From the keyboard: the files picked, the focus is on a list that is named
// and rings its current tile; Space on a tile opens its details; after the
// pass the focus is on the summary that took the start button's place, not
// out of the page.
void TestFormatDetectionPage::keyboardAroundThePass()
{
    QFETCH(QString, language);
    returnFocusToReenabledControls();
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(language));
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.activateWindow();
    // Keyboard focus belongs to the active window. Without this wait, focusWidget() could be null
    // or belong elsewhere, and the focus checks would fail for no reason of the page's.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    auto *pick = page.findChild<QPushButton *>(MCPDebugKeys::detectionEmptyPickFiles());
    QVERIFY(pick && pick->isVisible());
    pick->setFocus(Qt::TabFocusReason);
    // The first three paths are the plain files. The folder at the end of the fixture set is left
    // out.
    m_platform.filePicker->answers.push_back(writeFixtureSet(dir).mid(0, 3));
    QTest::keyClick(pick, Qt::Key_Space);
    QTRY_COMPARE(page.files().size(), 3);
    QListView *view = detectionGridView(page);
    // The button that was pressed belongs to the empty state and goes away once files are listed,
    // so the page has to move the focus on to the list.
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    QVERIFY(face);
    const QString name = face->text(QAccessible::Name);
    // The contains() call is on a list of strings, so the accessible name must equal one whole
    // visible text, not just a part of one.
    QVERIFY2(Screens::visibleTexts(&page).contains(name), qPrintable(name));
    const ThemeData theme = toolKitTheme(container);
    // The desktop ring colour is optional in the theme, and the primary colour takes its place
    // where there is none.
    const QColor ring = theme.desktopInteraction ? theme.desktopInteraction->focusRing : theme.colorScheme.primary;
    QCOMPARE(view->currentIndex().row(), 0);
    QTRY_VERIFY(detectionRingsTile(page, 0, ring));
    // The second tile is checked as well, so that a ring drawn around every tile would not pass.
    QVERIFY(!detectionRingsTile(page, 1, ring));
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_VERIFY(detectionRingsTile(page, 1, ring));
    QTest::keyClick(view, Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<DetectionDetailPanel *>(page.sidePanel()));
    // No pass has finished yet, so closing the details leaves no side panel at all, not a summary.
    page.clearSelection();
    QTRY_VERIFY(!page.sidePanel());

    // The start button's own sheet keeps the ring of a filled button.
    QPushButton *start = detectionStartButton(page);
    // Counts the colour bands across the button's left edge without focus. The focused button must
    // show more of them, which proves a visible ring without naming its colour.
    const int plain = Screens::bandsAcrossLeftEdge(&page, start);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY2(Screens::bandsAcrossLeftEdge(&page, start) > plain, qPrintable(QString::number(plain)));
    QTest::keyClick(start, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(page.analysisComplete(), 20000);
    // The start button had the focus and is now disabled, and a disabled widget cannot take
    // keyboard input. That is why the focus has to end up in the summary card.
    QVERIFY(!start->isEnabled());
    auto *card = qobject_cast<DetectionSummaryCard *>(page.sidePanel());
    QVERIFY(card);
    // The first half of the condition guards against a moment in which nothing has the focus. The
    // wait is needed because the focus may arrive after the card does.
    QTRY_VERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(QApplication::focusWidget(), firstFocusableIn(card));
    // The second tile was the current one, but its ring depends on the focus being in the view and
    // must be gone without it.
    view->clearFocus();
    QVERIFY(!detectionRingsTile(page, 1, ring));
}

// Walks through the filter controls in the summary card, in the bar above the grid and in the
// notice for an empty result, then the two ways back to pending work: adding a file and resetting.
void TestFormatDetectionPage::filtersAndReset()
{
    QTemporaryDir dir;
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles(writeFixtureSet(dir));
    analyseFiles(page);
    page.selectFile(detectionFileNamed(page, "b.png"));
    QVERIFY(qobject_cast<DetectionDetailPanel *>(page.sidePanel()));
    // A filter chip closes the detail panel.
    page.clearSelection();
    Screens::tap(page.sidePanel()->findChild<QWidget *>(MCPDebugKeys::detectionStatMismatch()));
    QCOMPARE(page.filter(), DetectionFilterType::mismatch);
    QVERIFY(!page.selectedFile());
    // The grid's model holds only the entries that pass the filter, while page.files() keeps them
    // all.
    QCOMPARE(detectionGridModel(page)->rowCount(), 1);
    QCOMPARE(page.findChild<DetectionFileGrid *>()->findChild<QLabel *>(MCPDebugKeys::detectionFilterText())->text(),
             QStringLiteral("当前筛选: 不匹配 (1 个文件)"));
    page.selectFile(detectionFileNamed(page, "a.png"));
    // Closing the details after a pass brings the summary back. The side panel is asked for again
    // at each step, because the page swaps between these two widgets.
    Screens::tap(page.sidePanel()->findChild<QWidget *>(MCPDebugKeys::detectionDetailClose()));
    QVERIFY(!page.selectedFile());
    QVERIFY(qobject_cast<DetectionSummaryCard *>(page.sidePanel()));
    // A filter action closes an open detail panel.
    page.selectFile(detectionFileNamed(page, "a.png"));
    QVERIFY(qobject_cast<DetectionDetailPanel *>(page.sidePanel()));
    page.findChild<DetectionFileGrid *>()->findChild<QPushButton *>(MCPDebugKeys::detectionFilterBarClear())->click();
    QVERIFY(!page.selectedFile());
    QVERIFY(qobject_cast<DetectionSummaryCard *>(page.sidePanel()));
    QCOMPARE(page.filter(), DetectionFilterType::all);
    // The chips are part of the summary card, so they can be reached only while no file is
    // selected.
    Screens::tap(page.sidePanel()->findChild<QWidget *>(MCPDebugKeys::detectionStatFailed()));
    QCOMPARE(detectionNamesOf(detectionGridModel(page)->files()), QStringList{"folder"});
    Screens::tap(page.sidePanel()->findChild<QWidget *>(MCPDebugKeys::detectionStatUnknown()));
    QCOMPARE(detectionNamesOf(detectionGridModel(page)->files()), QStringList{"blob.qqq"});
    page.findChild<DetectionFileGrid *>()->findChild<QPushButton *>(MCPDebugKeys::detectionFilterBarClear())->click();
    QCOMPARE(page.filter(), DetectionFilterType::all);
    QCOMPARE(detectionGridModel(page)->rowCount(), 4);

    // Fixing the one mismatch leaves the mismatch filter empty.
    page.setFilter(DetectionFilterType::mismatch);
    waitForTask(page.showFixConfirmDialog());
    // The fix runs on after the click. A changed feedback id tells that it has ended, so the old
    // id must be read before the button is pressed.
    const int noticeBefore = ConvertScreens::lastFeedbackId(container);
    detectionFixDialog(&page)->findChild<QPushButton *>(MCPDebugKeys::convertLiteDetectionFixAll())->click();
    QTRY_VERIFY(ConvertScreens::lastFeedbackId(container) != noticeBefore);
    // The file a.png was the only mismatch and now has a fitting extension. The active filter
    // therefore matches nothing, and the grid says so instead of staying blank.
    QVERIFY(detectionGridShowsNoMatch(page));
    const QString grid = joinedTexts(page.findChild<DetectionFileGrid *>());
    QVERIFY(grid.contains(QStringLiteral("没有符合筛选条件的文件")));
    QVERIFY(grid.contains(QStringLiteral("清除筛选")));
    page.findChild<DetectionFileGrid *>()->findChild<QPushButton *>(MCPDebugKeys::detectionNoMatchClear())->click();
    QCOMPARE(page.filter(), DetectionFilterType::all);

    // Adding after a pass hides the summary and enables start.
    const QString extra = Fixtures::write(dir, QStringLiteral("c.txt"), "hello");
    page.addFiles({extra});
    // One pending entry is enough to make the analysis incomplete, even though the earlier files
    // keep their results.
    QVERIFY(!page.analysisComplete());
    QVERIFY(!page.sidePanel());
    QVERIFY(detectionStartButton(page)->isEnabled());
    analyseFiles(page);
    // Re-diagnosis: everything back to pending, no pass started.
    detectionResetButton(page)->click();
    // A reset drops the results and goes no further. The pass has to be started separately.
    QVERIFY(!page.isAnalyzing());
    for (const DetectionFileRef &file : page.files()) {
        QCOMPARE(file->status, DetectionFileStatus::pending);
        QVERIFY(!file->result);
    }
    QVERIFY(detectionStartButton(page)->isEnabled());
}

// Checks the detail panel before a pass, after it, and for a panel built directly from a made-up
// entry.
void TestFormatDetectionPage::details()
{
    QTemporaryDir dir;
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles(writeFixtureSet(dir));
    const int row = detectionGridModel(page)->rowOf(detectionFileNamed(page, "b.png"));
    // The tile is laid out some time after the files are added. A click sent earlier would aim at
    // the centre of an empty rectangle.
    QTRY_VERIFY(detectionTileRect(page, row).isValid());
    // A tap on the tile selects it.
    QTest::mouseClick(detectionGridView(page)->viewport(), Qt::LeftButton, {}, detectionTileRect(page, row).center());
    QCOMPARE(page.selectedFile(), detectionFileNamed(page, "b.png"));
    auto *panel = qobject_cast<DetectionDetailPanel *>(page.sidePanel());
    QVERIFY(panel);
    QCOMPARE(detectionDetailValue(panel, QStringLiteral("file_name")), QStringLiteral("b.png"));
    QCOMPARE(detectionDetailValue(panel, QStringLiteral("file_path")), dir.filePath("b.png"));
    QVERIFY(!detectionDetailValue(panel, QStringLiteral("file_size")).isEmpty());
    // A pending entry has no result, so the panel shows a hint to start the diagnosis in place of
    // the result rows, and the hexadecimal row is absent.
    QVERIFY(joinedTexts(panel).contains(QStringLiteral("点击\"开始诊断\"分析此文件")));
    QVERIFY(detectionDetailValue(panel, QStringLiteral("hexadecimal")).isEmpty());

    page.selectFile(detectionFileNamed(page, "a.png"));
    analyseFiles(page);
    // The file is selected again after the pass and the panel is fetched again, because the
    // earlier panel pointer belongs to the state before the analysis.
    page.selectFile(detectionFileNamed(page, "a.png"));
    panel = qobject_cast<DetectionDetailPanel *>(page.sidePanel());
    QCOMPARE(detectionDetailValue(panel, QStringLiteral("suggested_extension")), QStringLiteral(".jpg"));
    QVERIFY(joinedTexts(panel).contains(QStringLiteral("扩展名与实际格式不匹配！\n建议修改为 .jpg")));
    QVERIFY(!joinedTexts(panel).contains(QStringLiteral("开始诊断")));
    page.selectFile(detectionFileNamed(page, "b.png"));
    panel = qobject_cast<DetectionDetailPanel *>(page.sidePanel());
    // These four bytes open every PNG file, so the row shows the real start of b.png's content.
    QVERIFY(detectionDetailValue(panel, QStringLiteral("hexadecimal")).startsWith(QStringLiteral("89 50 4E 47")));
    QCOMPARE(detectionDetailValue(panel, QStringLiteral("confidence")), QStringLiteral("98%"));
    page.selectFile(detectionFileNamed(page, "blob.qqq"));
    panel = qobject_cast<DetectionDetailPanel *>(page.sidePanel());
    QVERIFY(joinedTexts(panel).contains(QStringLiteral("未知文件类型")));
    panel->findChild<QPushButton *>(MCPDebugKeys::detectionDetailReveal())->click();
    // Revealing and opening may reach the platform after the click returns, so both checks wait.
    // Comparing the last recorded path ignores calls recorded earlier.
    QTRY_COMPARE(m_platform.opener->revealedPaths.last(), dir.filePath("blob.qqq"));
    panel->findChild<QPushButton *>(MCPDebugKeys::detectionDetailOpen())->click();
    QTRY_COMPARE(m_platform.opener->openedFiles.last(), dir.filePath("blob.qqq"));

    // A confidence of 0.85 shows as 85%.
    DetectionFile file{QStringLiteral("x.bin"), QStringLiteral("/x.bin"), 3, DetectionFileStatus::completed,
                       DetectionResult{}};
    file.result->confidence = 0.85;
    file.result->category = QStringLiteral("document");
    // The panel takes the entry directly, without a page, so a confidence can be shown that no
    // fixture file needs to produce.
    DetectionDetailPanel single(container, toolKitTheme(container), file);
    QCOMPARE(detectionDetailValue(&single, QStringLiteral("confidence")), QStringLiteral("85%"));
    // The result has no detected extension, and the panel then shows a word for none instead of an
    // empty value.
    QCOMPARE(detectionDetailValue(&single, QStringLiteral("suggested_extension")), QStringLiteral("无"));
}

// The side panels only ask: the page connects their signals to what is done.
void TestFormatDetectionPage::panelsSignalWhatIsAsked()
{
    ProviderContainer container;
    const ThemeData theme = toolKitTheme(container);
    const DetectionFile file{QStringLiteral("x.bin"), QStringLiteral("/tmp/x.bin"), 3, DetectionFileStatus::pending,
                             std::nullopt};
    // There is no page to react here, so a click can only show up in the signal spies. click()
    // works on these buttons even though the panel is not on screen.
    DetectionDetailPanel detail(container, theme, file);
    QSignalSpy closed(&detail, &DetectionDetailPanel::closeRequested);
    QSignalSpy revealed(&detail, &DetectionDetailPanel::revealRequested);
    QSignalSpy opened(&detail, &DetectionDetailPanel::openRequested);
    detail.findChild<QAbstractButton *>(MCPDebugKeys::detectionDetailClose())->click();
    detail.findChild<QPushButton *>(MCPDebugKeys::detectionDetailReveal())->click();
    detail.findChild<QPushButton *>(MCPDebugKeys::detectionDetailOpen())->click();
    QCOMPARE(closed.size(), 1);
    // value(0) gives an empty value when the signal never came, so the comparison fails cleanly
    // where at(0) would stop the whole program.
    QCOMPARE(revealed.value(0).value(0).toString(), file.path);
    QCOMPARE(opened.value(0).value(0).toString(), file.path);

    DetectionSummary summary;
    summary.totalCount = 2;
    summary.completedCount = 2;
    summary.mismatchCount = 1;
    summary.fixableCount = 1;
    // This card and the next get the same counts, with one fixable file. Only the last argument
    // differs, and with false the fix button is not created.
    DetectionSummaryCard busy(container, theme, summary, DetectionFilterType::all, false);
    QVERIFY(!busy.findChild<QPushButton *>(MCPDebugKeys::detectionFixButton()));
    DetectionSummaryCard card(container, theme, summary, DetectionFilterType::mismatch, true);
    card.resize(360, 600);
    card.show();
    QSignalSpy fixes(&card, &DetectionSummaryCard::fixRequested);
    QSignalSpy filters(&card, &DetectionSummaryCard::filterChosen);
    card.findChild<QPushButton *>(MCPDebugKeys::detectionFixButton())->click();
    QCOMPARE(fixes.size(), 1);
    card.findChild<QPushButton *>(MCPDebugKeys::detectionSummaryClearFilter())->click();
    // The card was built with the mismatch filter already active, and tapping that chip still
    // sends mismatch. The chip does not act as a switch back to all files.
    Screens::tap(card.findChild<QWidget *>(MCPDebugKeys::detectionStatMismatch()));
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters.at(0).at(0).value<DetectionFilterType>(), DetectionFilterType::all);
    QCOMPARE(filters.at(1).at(0).value<DetectionFilterType>(), DetectionFilterType::mismatch);
}

void TestFormatDetectionPage::textNamedJpegIsAMismatch_data()
{
    // The rows fill the columns language and dark, which the test fetches by these names.
    Screens::addLanguageAndThemeRows();
}

// A name whose format has a signature the bytes lack is no match: the file is
// what its bytes say, with the mismatch marked.
void TestFormatDetectionPage::textNamedJpegIsAMismatch()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    const QByteArray text("shopping list: milk, eggs\n");
    // Fixes the length of the sample, line break included, so a change to the text does not go
    // unnoticed.
    QCOMPARE(text.size(), 26);
    Fixtures::write(dir, QStringLiteral("photo.jpg"), text);
    QByteArray binary("\x01\x02\x03\x00 not a picture", 20);
    Fixtures::write(dir, QStringLiteral("scan.png"), binary);
    ProviderContainer container(Screens::languageOverrides(language));
    {
        // The inner block destroys the page before the look is changed back and while the
        // container it uses is still alive.
        FormatDetectionPage page(container);
        page.resize(1280, 850);
        page.show();
        page.addFiles({dir.filePath("photo.jpg"), dir.filePath("scan.png")});
        analyseFiles(page);
        const DetectionFile *photo = detectionFileNamed(page, "photo.jpg");
        QVERIFY(photo && photo->result);
        QCOMPARE(photo->result->mimeType, QStringLiteral("text/plain"));
        // The result carries this Chinese name in every language row, and the English page further
        // down still shows no Chinese characters, so the name is translated only when it is
        // displayed.
        QCOMPARE(photo->result->formatName, QStringLiteral("纯文本"));
        QCOMPARE(photo->result->detectedExtension, QStringLiteral(".txt"));
        QVERIFY(photo->result->isMismatch);
        QVERIFY(photo->matchesFilter(DetectionFilterType::mismatch));
        QVERIFY(!photo->matchesFilter(DetectionFilterType::matched));
        const DetectionFile *scan = detectionFileNamed(page, "scan.png");
        QVERIFY(scan && scan->result);
        QCOMPARE(scan->result->mimeType, QStringLiteral("application/octet-stream"));
        // This entry has the mismatch mark and is unknown as well. The summary counts it as
        // unknown only, which is why both counts below are 1 and not 2 and 1.
        QVERIFY(scan->result->isMismatch);
        QVERIFY(scan->isUnknown());
        QVERIFY(!scan->matchesFilter(DetectionFilterType::matched));
        QCOMPARE(page.summary()->mismatchCount, 1);
        QCOMPARE(page.summary()->unknownCount, 1);

        page.selectFile(photo);
        auto *panel = qobject_cast<DetectionDetailPanel *>(page.sidePanel());
        QVERIFY(panel);
        QCOMPARE(detectionDetailValue(panel, QStringLiteral("mime_type")), QStringLiteral("text/plain"));
        QCOMPARE(detectionDetailValue(panel, QStringLiteral("suggested_extension")), QStringLiteral(".txt"));
        // The expected warning comes from the same translations that the page uses, with .txt
        // filled in, so the check holds in each language.
        const QString warning = i18n::tr(&container, QStringLiteral("extension_mismatch_warning"), QString(),
                                         {{QStringLiteral("extension"), QStringLiteral(".txt")}});
        QVERIFY2(joinedTexts(panel).contains(warning), qPrintable(joinedTexts(panel)));
        // The file is named photo.jpg, but its bytes decide. A panel that mentioned JPEG would be
        // going by the name.
        QVERIFY(!joinedTexts(panel).contains(QStringLiteral("JPEG")));
        const QString suffix = dark ? QStringLiteral("dark") : language;
        QVERIFY(Screens::shoot(&page, QStringLiteral("format_detection_text_named_jpg_%1.png").arg(suffix)));
        // Only the English page can be checked this way, since Chinese texts are made of these
        // very characters.
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
    }
    // The look outlasts this test, so it is put back for the rows and tests that follow.
    if (dark)
        Screens::applyLook(false);
}

// The JPEG called one.png should become one.jpg, but that name is taken, so the plan is one
// (1).jpg. The PNG called two.gif simply becomes two.png.
void TestFormatDetectionPage::batchFix()
{
    QTemporaryDir dir;
    Fixtures::write(dir, QStringLiteral("one.png"), Fixtures::jpeg(Fixtures::photo(20, 20)));
    Fixtures::write(dir, QStringLiteral("two.gif"), Fixtures::png(Fixtures::photo(20, 20)));
    Fixtures::write(dir, QStringLiteral("one.jpg"), "taken");
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles({dir.filePath("one.png"), dir.filePath("two.gif")});
    analyseFiles(page);
    // The names in the folder before the dialog is opened. Comparing against them later shows that
    // nothing was renamed or added.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);

    // Cancel and closing both change nothing.
    for (int way = 0; way < 2; ++way) {
        waitForTask(page.showFixConfirmDialog());
        ResponsiveDialog *dialog = detectionFixDialog(&page);
        QVERIFY(dialog);
        const QString texts = joinedTexts(dialog);
        QVERIFY2(texts.contains(QStringLiteral("修复为：one (1).jpg")), qPrintable(texts));
        QVERIFY(texts.contains(QStringLiteral("修复为：two.png")));
        QVERIFY(texts.contains(QStringLiteral("目标文件已存在，已自动追加序号")));
        if (way == 0)
            dialog->findChild<QPushButton *>(MCPDebugKeys::detectionFixCancel())->click();
        else
            dialog->reject();
        QTRY_VERIFY(!detectionFixDialog(&page) || !detectionFixDialog(&page)->isVisible());
        // Destroys the closed dialog now. Otherwise the next lookup by key could return this one
        // instead of the dialog of the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), before);
        QCOMPARE(detectionFileNamed(page, "one.png")->status, DetectionFileStatus::completed);
    }

    waitForTask(page.showFixConfirmDialog());
    const int noticeBefore = ConvertScreens::lastFeedbackId(container);
    detectionFixDialog(&page)->findChild<QPushButton *>(MCPDebugKeys::convertLiteDetectionFixAll())->click();
    QTRY_VERIFY(ConvertScreens::lastFeedbackId(container) != noticeBefore);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("扩展名修复完成，共处理 2 个文件"));
    // The renamed entries keep their places in the list, and the page shows the new names without
    // the files being added again.
    QCOMPARE(detectionNamesOf(page.files()), (QStringList{"one (1).jpg", "two.png"}));
    // No new pass was started: the fix itself clears the mismatch and leaves the entries
    // completed, so the analysis stays complete as well.
    for (const DetectionFileRef &file : page.files()) {
        QCOMPARE(file->status, DetectionFileStatus::completed);
        QVERIFY(!file->result->isMismatch);
    }
    QCOMPARE(QFile(dir.filePath("one.jpg")).size(), 5); // never replaced
    QVERIFY(page.analysisComplete());
}

// The new names are planned when the dialog opens and used only when the fix is confirmed. A file
// that appears in between must survive, and its entry must fail without spoiling the others.
void TestFormatDetectionPage::batchFixConflict()
{
    QTemporaryDir dir;
    Fixtures::write(dir, QStringLiteral("one.png"), Fixtures::jpeg(Fixtures::photo(20, 20)));
    Fixtures::write(dir, QStringLiteral("two.gif"), Fixtures::png(Fixtures::photo(20, 20)));
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles({dir.filePath("one.png"), dir.filePath("two.gif")});
    analyseFiles(page);
    waitForTask(page.showFixConfirmDialog());
    // Someone takes the planned name while the dialog is open.
    Fixtures::write(dir, QStringLiteral("two.png"), "someone else");
    const int noticeBefore = ConvertScreens::lastFeedbackId(container);
    detectionFixDialog(&page)->findChild<QPushButton *>(MCPDebugKeys::convertLiteDetectionFixAll())->click();
    QTRY_VERIFY(ConvertScreens::lastFeedbackId(container) != noticeBefore);
    QCOMPARE(ConvertScreens::lastFeedback(container)->message, QStringLiteral("扩展名修复完成：成功 1 个，失败 1 个"));
    // The 12 bytes are the text written while the dialog was open, so the rename did not replace
    // that file.
    QCOMPARE(QFile(dir.filePath("two.png")).size(), 12);
    const DetectionFile *two = detectionFileNamed(page, "two.gif");
    QVERIFY(two);
    QCOMPARE(two->status, DetectionFileStatus::failed);
    // A failed fix keeps the result of the analysis, so the entry passes both filters and remains
    // a candidate for another attempt.
    QVERIFY(two->matchesFilter(DetectionFilterType::mismatch));
    QVERIFY(two->matchesFilter(DetectionFilterType::failed));
    // Offered again, under a free name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitForTask(page.showFixConfirmDialog());
    const QString texts = joinedTexts(detectionFixDialog(&page));
    // A new plan is made for the new state of the folder: two.png exists by now, so the number is
    // added.
    QVERIFY2(texts.contains(QStringLiteral("two.gif")) && texts.contains(QStringLiteral("two (1).png")),
             qPrintable(texts));
    // The other file was fixed in the first round and must not be offered again.
    QVERIFY(!texts.contains(QStringLiteral("one")));
    detectionFixDialog(&page)->reject();
}

// Removal is possible from the tile only while an entry is pending. The test goes through a pass
// and a reset to see the button leave and return, then clears the list.
void TestFormatDetectionPage::removing()
{
    QTemporaryDir dir;
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    page.addFiles(writeFixtureSet(dir));
    QTRY_VERIFY(detectionTileRect(page, 0).isValid());
    QVERIFY(!detectionRemoveButtonRect(page, 0).isEmpty());
    // The entry is selected first, so that removing it also has to clear the selection. Otherwise
    // the page would go on pointing at an entry it no longer lists.
    page.selectFile(detectionFileNamed(page, "a.png"));
    QTest::mouseClick(detectionGridView(page)->viewport(), Qt::LeftButton, {},
                      detectionRemoveButtonRect(page, 0).center());
    QCOMPARE(detectionNamesOf(page.files()), (QStringList{"b.png", "blob.qqq", "folder"}));
    QVERIFY(!page.selectedFile());
    page.removeFile(7); // outside: nothing
    QCOMPARE(page.files().size(), 3);
    analyseFiles(page);
    for (int row = 0; row < 3; ++row)
        QVERIFY(detectionRemoveButtonRect(page, row).isEmpty());
    // A tap where the button was selects instead of removing.
    QTest::mouseClick(detectionGridView(page)->viewport(), Qt::LeftButton, {},
                      detectionTileRect(page, 0).topLeft() + QPoint(14, 14));
    QCOMPARE(page.files().size(), 3);
    // Back to pending, the entries get their remove buttons again.
    detectionResetButton(page)->click();
    QVERIFY(!detectionRemoveButtonRect(page, 0).isEmpty());
    page.findChild<QPushButton *>(MCPDebugKeys::detectionClear())->click();
    QVERIFY(page.files().isEmpty());
    QVERIFY(!page.findChild<QPushButton *>(MCPDebugKeys::detectionClear())->isVisible());
}

// Changes the list while a pass is working on it, first by removing and adding entries, then by
// clearing everything. Results may not reach entries that have left the list, and the busy state
// must end both times.
void TestFormatDetectionPage::changesDuringPass()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths << Fixtures::write(dir, QStringLiteral("f%1.png").arg(i), Fixtures::png(Fixtures::photo(8, 8)));
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.resize(1280, 800);
    page.show();
    // The files f0 to f3 are listed before the pass. The file f4 is added while it runs.
    page.addFiles(paths.mid(0, 4));
    const QString idle = detectionStartButton(page)->text();
    // Changes are made when the first file starts: a worker may finish before
    // the page awaits it, so the pass is only known to be running there.
    QList<const DetectionFile *> seen;
    DetectionFileRef last;
    bool wasAnalyzing = false;
    QMetaObject::Connection watch =
        connect(&page, &FormatDetectionPage::fileStarted, this, [&](const DetectionFile *file) {
            QVERIFY(!seen.contains(file)); // never twice in one pass
            seen.append(file);
            if (seen.size() != 1)
                return;
            wasAnalyzing = page.isAnalyzing();
            // Taken while the first one runs: the last entry goes, a new one comes.
            last = page.files().at(3);
            page.removeFile(3);
            page.addFiles({paths.at(4)});
        });
    // The task is not awaited here. The wait on the button's text below runs the event loop that
    // lets the pass go on.
    fireAndForget(page.startAnalyze());
    QVERIFY(detectionStartButton(page)->text() != idle);
    QTRY_COMPARE_WITH_TIMEOUT(detectionStartButton(page)->text(), idle, 20000);
    QVERIFY(wasAnalyzing);
    QVERIFY(!page.isAnalyzing());
    QVERIFY(last);
    QCOMPARE(last->status, DetectionFileStatus::pending); // never written
    QVERIFY(!last->result);
    // The file that was added during the pass is listed but not analysed. It stays pending until
    // the next start.
    QCOMPARE(detectionFileNamed(page, "f4.png")->status, DetectionFileStatus::pending);
    // Four entries were listed at the start and the last was removed before its turn, so f0, f1
    // and f2 were started: 4 - 1 = 3.
    QCOMPARE(seen.size(), 3);
    disconnect(watch);
    QVERIFY(!page.analysisComplete());
    QVERIFY(detectionStartButton(page)->isEnabled());

    // Clearing during a pass: nothing more is written and the busy state ends.
    const DetectionFileList taken = page.files();
    QList<DetectionFile> atClear;
    watch = connect(&page, &FormatDetectionPage::fileStarted, this, [&](const DetectionFile *) {
        // Copies are made only at the first start signal. The entries are copied by value just
        // before the list is cleared, so any later write shows up as a difference.
        if (!atClear.isEmpty())
            return;
        for (const DetectionFileRef &file : taken)
            atClear.append(*file);
        page.clearFiles();
    });
    fireAndForget(page.startAnalyze());
    QVERIFY(detectionStartButton(page)->text() != idle);
    QTRY_COMPARE_WITH_TIMEOUT(detectionStartButton(page)->text(), idle, 20000);
    disconnect(watch);
    QVERIFY(!page.isAnalyzing());
    // The copies are made in the handler, so equal sizes prove that it ran. Without this check an
    // empty list would be compared.
    QCOMPARE(atClear.size(), taken.size());
    for (int i = 0; i < taken.size(); ++i)
        QVERIFY2(*taken.at(i) == atClear.at(i), qPrintable(taken.at(i)->name));
}

// At 1000 and 1250 pixels the panel stands beside the files, with a fixed width for each. At 899
// it goes below them and takes the full width.
void TestFormatDetectionPage::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("panelWidth");
    QTest::newRow("1000") << 1000 << true << 320;
    QTest::newRow("1250") << 1250 << true << 380;
    QTest::newRow("899") << 899 << false << 899;
}

void TestFormatDetectionPage::layout()
{
    QFETCH(int, width);
    QFETCH(bool, beside);
    QFETCH(int, panelWidth);
    QTemporaryDir dir;
    ProviderContainer container;
    FormatDetectionPage page(container);
    page.addFiles(writeFixtureSet(dir));
    page.resize(width, 800);
    page.show();
    page.selectFile(page.files().first().get());
    // Waits until the body has received its real width, because the geometry read before that
    // would be from an earlier layout.
    QTRY_COMPARE(page.findChild<DetectionBodyLayout *>()->width(), width);
    QCOMPARE(page.findChild<DetectionBodyLayout *>()->isSideBySide(), beside);
    const QRect panel = page.findChild<DetectionBodyLayout *>()->sidePanelGeometry();
    QCOMPARE(panel.width(), panelWidth);
    if (beside) {
        // QRect::right() is the last pixel inside the rectangle, so a panel that touches the edge
        // of a 1000 pixel page ends at 999.
        QCOMPARE(panel.right(), width - 1);
        // One pixel is left between the two parts: at 1000 wide the files get 1000 - 320 - 1 =
        // 679.
        QCOMPARE(page.findChild<DetectionBodyLayout *>()->fileArea()->width(), width - panelWidth - 1);
    } else {
        QVERIFY(panel.top() > page.findChild<DetectionBodyLayout *>()->fileArea()->geometry().bottom());
        // Stacked, the files get three fifths of the height in whole pixels. The multiplication
        // comes first: a height of 701 gives 2103 / 5 = 420, whereas 3 / 5 alone would be 0.
        QCOMPARE(page.findChild<DetectionBodyLayout *>()->fileArea()->height(),
                 page.findChild<DetectionBodyLayout *>()->height() * 3 / 5);
    }
}

void TestFormatDetectionPage::screenshots_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    // One light row for each language, then a single dark row in Chinese. The dark row needs its
    // own suffix, or its pictures would overwrite the light Chinese ones.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    QTest::newRow("dark") << QStringLiteral("zh_CN") << true;
}

// Takes one page through its states in order: empty, files listed with one selected, summary,
// details and the fix dialog. Each picture depends on the steps before it, and in English each
// state is also searched for untranslated Chinese text.
void TestFormatDetectionPage::screenshots()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(tag));
    const QString suffix = dark ? QStringLiteral("dark") : tag;
    {
        FormatDetectionPage page(container);
        page.resize(1280, 850);
        page.show();
        QVERIFY(Screens::shoot(&page, QStringLiteral("format_detection_empty_%1.png").arg(suffix)));
        if (tag == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
        page.addFiles(writeFixtureSet(dir));
        page.selectFile(page.files().first().get());
        // Lets the events already waiting be handled, so the picture shows the page after the
        // selection has taken effect.
        QTest::qWait(0);
        QVERIFY(Screens::shoot(&page, QStringLiteral("format_detection_listed_%1.png").arg(suffix)));
        if (tag == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
        // The selection is cleared so that the next picture shows the summary and not the details
        // of the first file.
        page.clearSelection();
        analyseFiles(page);
        QTest::qWait(250);
        QVERIFY(Screens::shoot(&page, QStringLiteral("format_detection_summary_%1.png").arg(suffix)));
        if (tag == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
        page.selectFile(detectionFileNamed(page, "a.png"));
        QVERIFY(Screens::shoot(&page, QStringLiteral("format_detection_detail_%1.png").arg(suffix)));
        if (tag == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
        else
            QVERIFY(Screens::visibleTexts(&page).join(QString()).contains(QStringLiteral("JPEG")));
        waitForTask(page.showFixConfirmDialog());
        QVERIFY(Screens::shoot(detectionFixDialog(&page),
                               QStringLiteral("format_detection_fix_dialog_%1.png").arg(suffix)));
        // The dialog is checked by itself, because its texts were not there when the page was
        // searched before.
        if (tag == QLatin1String("en_US"))
            QVERIFY(!Screens::hasHan(Screens::visibleTexts(detectionFixDialog(&page)).join(QString())));
        // Closes the dialog while its page still exists, before the block ends and destroys both.
        detectionFixDialog(&page)->reject();
    }
    if (dark)
        Screens::applyLook(false);
}

// The moc output included after this line is needed because a class with Q_OBJECT is defined in a
// source file and not in a header.
APP_TEST(TestFormatDetectionPage)
#include "test_format_detection_page.moc"
