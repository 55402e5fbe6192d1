/*
 * Puts a drop zone, a progress indicator and a result card through tables of cases, each widget
 * built directly with the light minimal theme and no page around it. QtTest pairs each `_data`
 * slot with the slot of the same name and runs that one once per row, fetching the columns by name
 * and type. Where a static function computes the result, it is checked on its own and the widget
 * is then checked against the same expectation. Signals are collected in locals declared before
 * the widget, because the connected lambdas hold them by reference.
 */
#include "../../image_tools/ui/drop_events.h"
#include "core/debug/keys/document_tools.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/widgets/document_cards.h"
#include "features/document_tools/ui/widgets/document_drop_zone.h"
#include "support/app_test.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

class TestDocumentToolWidgets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropZoneFilters_data();
    void dropZoneFilters();
    void progressPercent_data();
    void progressPercent();
    void resultCardActions_data();
    void resultCardActions();
};

void TestDocumentToolWidgets::dropZoneFilters_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("passed");
    QTest::addColumn<bool>("called");
    // The extension is compared without case, but the path comes back exactly as it was dropped:
    // `a.PDF` is not turned into `a.pdf`.
    QTest::newRow("case ignored") << QStringList{"pdf"} << QStringList{"/d/a.PDF"} << QStringList{"/d/a.PDF"} << true;
    QTest::newRow("only the pdf") << QStringList{"pdf"} << QStringList{"/d/notes.txt", "/d/b.pdf"}
                                  << QStringList{"/d/b.pdf"} << true;
    // When nothing passes, `called` is false: the zone must stay silent rather than emit an empty
    // list.
    QTest::newRow("nothing passes") << QStringList{"pdf"} << QStringList{"/d/notes.txt"} << QStringList{} << false;
    // The file name equals the extension but has no dot, so it must not count as having one. A
    // plain "ends with pdf" test would let it through.
    QTest::newRow("no dot") << QStringList{"pdf"} << QStringList{"/d/pdf"} << QStringList{} << false;
    // The only dot belongs to the folder. Taking everything after the last dot of the whole path
    // would give `pdf/readme`, so the file name has to be split off first.
    QTest::newRow("dot in folder only") << QStringList{"pdf"} << QStringList{"/d.pdf/readme"} << QStringList{} << false;
    QTest::newRow("images") << QStringList{"png", "jpg", "jpeg"}
                            << QStringList{"/d/a.PNG", "/d/b.jpeg", "/d/c.gif", "/d/d.png"}
                            << QStringList{"/d/a.PNG", "/d/b.jpeg", "/d/d.png"} << true;
    // An empty list of allowed extensions means no filter, so even `/d/x`, which has no extension,
    // passes.
    QTest::newRow("everything") << QStringList{} << QStringList{"/d/x", "/d/y.txt"} << QStringList{"/d/x", "/d/y.txt"}
                                << true;
}

void TestDocumentToolWidgets::dropZoneFilters()
{
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, passed);
    QFETCH(bool, called);
    // The filter is checked alone first, so a failure here points at the rule and a later one at
    // the widget's handling of the drop.
    QCOMPARE(DocumentDropZone::acceptedPaths(dropped, allowed), passed);

    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    // One entry per emission, so the test sees how often the signal came as well as what it
    // carried.
    QList<QStringList> calls;
    int taps = 0;
    DocumentDropZone zone(theme, {.title = QStringLiteral("Add"),
                                  .subtitle = QStringLiteral("Drop here"),
                                  .icon = QStringLiteral("merge_type"),
                                  .accentColor = theme.colorScheme.primary,
                                  .allowedExtensions = allowed,
                                  .minHeight = 280});
    QObject::connect(&zone, &DocumentDropZone::tapped, [&taps] { ++taps; });
    QObject::connect(&zone, &DocumentDropZone::filesDropped, [&calls](const QStringList &paths) { calls << paths; });
    zone.resize(600, 320);
    zone.show();
    QCOMPARE(zone.minimumHeight(), 280);
    dropPaths(&zone, dropped);
    // The drop must end the dragging state even when every file in it was refused.
    QVERIFY(!zone.isDragging());
    QCOMPARE(calls.size(), called ? 1 : 0);
    if (called)
        QCOMPARE(calls.first(), passed);
    // A click is counted apart from drops. The total of one also shows that the drop before it did
    // not count as a tap.
    QTest::mouseClick(&zone, Qt::LeftButton);
    QCOMPARE(taps, 1);
    // One chip per extension, in upper case.
    QStringList chips;
    for (QLabel *chip : zone.findChildren<QLabel *>(MCPDebugKeys::documentDropZoneChip()))
        chips << chip->text();
    QStringList upper;
    for (const QString &extension : allowed)
        upper << extension.toUpper();
    // The order has to match as well as the texts. With no allowed extensions both lists are
    // empty, so the zone may show no chip at all.
    QCOMPARE(chips, upper);
}

void TestDocumentToolWidgets::progressPercent_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    // The percentage is cut off, not rounded: 0.999 gives 99.9, shown as 99%, so 100% appears only
    // when the work is done. The bar counts in thousandths and can still show 999.
    QTest::newRow("almost") << 0.999 << "99%" << 999;
    QTest::newRow("zero") << 0.0 << "0%" << 0;
    QTest::newRow("half") << 0.5 << "50%" << 500;
    QTest::newRow("done") << 1.0 << "100%" << 1000;
}

void TestDocumentToolWidgets::progressPercent()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    QFETCH(int, bar);
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    ProcessProgressIndicator indicator(theme, progress, QStringLiteral("Merging"));
    QCOMPARE(ProcessProgressIndicator::percentText(progress), text);
    QCOMPARE(indicator.findChild<QLabel *>(MCPDebugKeys::documentProgressPercent())->text(), text);
    QCOMPARE(indicator.findChild<QLabel *>(MCPDebugKeys::documentProgressMessage())->text(), QStringLiteral("Merging"));
    // The bar's value is the progress times 1000, for example 500 for 0.5, so it moves in finer
    // steps than the text.
    QCOMPARE(indicator.findChild<QProgressBar *>()->value(), bar);
}

void TestDocumentToolWidgets::resultCardActions_data()
{
    QTest::addColumn<bool>("openFile");
    QTest::addColumn<bool>("openFolder");
    QTest::addColumn<QStringList>("buttons");
    // The close button is there in every row, and the optional buttons come before it in the order
    // file, folder, close.
    QTest::newRow("close only") << false << false << QStringList{MCPDebugKeys::text::documentResultClose};
    QTest::newRow("file") << true << false
                          << QStringList{MCPDebugKeys::text::documentResultOpenFile,
                                         MCPDebugKeys::text::documentResultClose};
    QTest::newRow("both") << true << true
                          << QStringList{MCPDebugKeys::text::documentResultOpenFile,
                                         MCPDebugKeys::text::documentResultOpenFolder,
                                         MCPDebugKeys::text::documentResultClose};
}

void TestDocumentToolWidgets::resultCardActions()
{
    QFETCH(bool, openFile);
    QFETCH(bool, openFolder);
    QFETCH(QStringList, buttons);
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    ProviderContainer container;
    QStringList pressed;
    document_tools::ProcessResultCard card(container, theme,
                                           {.success = true,
                                            .title = QStringLiteral("Done"),
                                            .message = std::nullopt,
                                            .openFileButton = openFile,
                                            .openFolderButton = openFolder});
    QObject::connect(&card, &document_tools::ProcessResultCard::openFileRequested, [&pressed] { pressed << "file"; });
    QObject::connect(&card, &document_tools::ProcessResultCard::openFolderRequested,
                     [&pressed] { pressed << "folder"; });
    QObject::connect(&card, &document_tools::ProcessResultCard::closeRequested, [&pressed] { pressed << "close"; });
    card.resize(700, 80);
    card.show();
    QStringList names;
    for (QAbstractButton *button : card.findChildren<QAbstractButton *>())
        names << button->objectName();
    // Compares names and order together, so an extra, missing or misplaced button fails the row.
    QCOMPARE(names, buttons);
    // A card without a message must create no message label, not merely leave it blank or hidden.
    QVERIFY(!card.findChild<QLabel *>(MCPDebugKeys::documentResultMessage()));
    for (QAbstractButton *button : card.findChildren<QAbstractButton *>())
        button->click();
    // Buttons are clicked in the order they were found, so close comes last. Together with the
    // count below, this shows that no click emitted a second signal.
    QCOMPARE(pressed.last(), QStringLiteral("close"));
    QCOMPARE(pressed.size(), buttons.size());
}

// The class with `Q_OBJECT` is defined in this source file, so the moc output has to be included
// here, after the class.
APP_TEST(TestDocumentToolWidgets)
#include "test_document_tool_widgets.moc"
