/*
 * Exercises the widgets the image pages share: the box that shows an output folder, the row built
 * around it, and an image drop zone nested in a larger drop area. The drop tests build a harness
 * that records every load and counts drags starting and ending, then send Qt drag events straight
 * to a chosen widget. The area's dragging state can be read as soon as an event is delivered,
 * while its signals come later from the event loop, so signal counts are awaited before they are
 * judged.
 */
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "drop_events.h"
#include "features/image_tools/ui/widgets/image_drop_zone.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"
#include "support/app_test.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

ThemeData lightTheme()
{
    return AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

// Overrides the translation service with an empty optional, so widgets show their built-in
// fallback texts and the Chinese strings expected below do not depend on a language table.
std::vector<Override> fallbackTexts()
{
    return {effectiveI18nProvider.overrideWithValue(std::optional<I18nService>())};
}

// The caller owns the result. Drag events hold only a pointer to it, so it has to live until the
// last event using it has been delivered.
QMimeData *filesMime(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

// Delivered synchronously at the target's centre, so the target has handled the event when this
// returns and the event can live on the stack.
void sendEnter(QWidget *target, QMimeData *mime)
{
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
}

void sendLeave(QWidget *target)
{
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
}

// An outer drop area around an image drop zone and a plain strip, both
// handing drops to one loader, as the image pages wire them.
struct NestedHarness
{
    // The signal handlers capture this, so a harness has to stay at the address where it was
    // built.
    explicit NestedHarness(bool actOnce)
        : container(fallbackTexts())
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        zone = new ImageDropZone(container, lightTheme(),
                                 {.title = QStringLiteral("t"),
                                  .subtitle = QStringLiteral("s"),
                                  .icon = QStringLiteral("image"),
                                  .supportedFormats = {QStringLiteral("PNG")}});
        // Zone and area append to the same list, so its size tells how many times one drop would
        // have been loaded.
        QObject::connect(zone, &ImageDropZone::filesDropped, [this](const QStringList &paths) { loads << paths; });
        strip = new QLabel(QStringLiteral("strip"));
        column->addWidget(zone);
        column->addWidget(strip);
        area = std::make_unique<NestedDropArea>(content, NestedDropAreaOptions{.actOnce = actOnce});
        // Starts and ends are counted apart, so a flicker during one drag shows up as extra counts
        // even when the final state is right.
        QObject::connect(area.get(), &NestedDropArea::draggingChanged, [this](bool dragging) {
            if (dragging)
                ++enters;
            else
                ++leaves;
        });
        QObject::connect(area.get(), &NestedDropArea::filesDropped,
                         [this](const QStringList &paths) { loads << paths; });
        area->resize(400, 500);
        area->show();
    }

    // Declared before the area, so it is destroyed after it: members go in reverse order, and the
    // widgets still have their providers while they are torn down.
    ProviderContainer container;
    ImageDropZone *zone = nullptr;
    QLabel *strip = nullptr;
    std::unique_ptr<NestedDropArea> area;
    // One entry per drop signal, from either source, in the order of arrival.
    QList<QStringList> loads;
    int enters = 0;
    int leaves = 0;
};

} // namespace

// The tests share no members; each builds its own widgets, so they can run in any order.
class TestImageToolSharedWidgets final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outputFolderRow();
    void outputLocationRowUsesFolderRow();
    void innerDropReachesOuterArea();
    void actOnceLoadsOnce_data();
    void actOnceLoadsOnce();
    void moveFromInnerToOuterIsNoLeave();
};

void TestImageToolSharedWidgets::outputFolderRow()
{
    const ThemeData theme = lightTheme();
    int taps = 0;
    OutputFolderRow row(theme, QStringLiteral("选择输出目录"));
    QObject::connect(&row, &QPushButton::clicked, [&taps] { ++taps; });
    row.resize(300, 44);
    row.show();
    QCOMPARE(row.shownText(), QStringLiteral("选择输出目录"));
    QVERIFY(!row.hasCheckMark());
    // Far too long for a box 300 wide, which forces the shown text to be shortened while the full
    // one is kept.
    const QString folder = QStringLiteral("/a/very/long/folder/path/that/cannot/fit/into/the/narrow/box/at/all");
    row.setFolder(folder);
    QVERIFY(row.hasCheckMark());
    QCOMPARE(row.fullText(), folder);
    QVERIFY2(row.shownText().endsWith(QChar(0x2026)), qPrintable(row.shownText()));
    // The label must stay within the row; a label that insisted on its full text would stretch
    // past it.
    QVERIFY(row.findChild<QLabel *>(MCPDebugKeys::outputFolderText())->width() <= row.width());
    // With 2000 pixels the whole path fits, so the shortening has to be worked out again on a
    // resize and not only when the folder is set.
    row.resize(2000, 44);
    QTRY_COMPARE(row.shownText(), folder);
    QTest::mouseClick(&row, Qt::LeftButton);
    QCOMPARE(taps, 1);
}

void TestImageToolSharedWidgets::outputLocationRowUsesFolderRow()
{
    ProviderContainer container(fallbackTexts());
    int chosen = 0;
    OutputLocationRow row(container, lightTheme(), QStringLiteral("image_tools.rotate.select_dir"));
    QObject::connect(&row, &OutputLocationRow::chooseFolderRequested, [&chosen] { ++chosen; });
    // An empty folder means nothing is chosen yet: the box shows its prompt and carries no tick.
    row.setState(QStringLiteral("custom"), {});
    QCOMPARE(row.folderBox()->fullText(), QStringLiteral("选择目录"));
    QVERIFY(!row.folderBox()->hasCheckMark());
    row.setState(QStringLiteral("custom"), QStringLiteral("/out"));
    QVERIFY(row.folderBox()->hasCheckMark());
    // A click on the inner box has to surface as the row's own request signal.
    row.folderBox()->click();
    QCOMPARE(chosen, 1);
}

void TestImageToolSharedWidgets::innerDropReachesOuterArea()
{
    QTemporaryDir dir;
    const QString png = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(8, 8)));
    NestedHarness harness(false);
    std::unique_ptr<QMimeData> mime(filesMime({png}));
    // Only the zone receives the enter event, yet the area around it has to count as dragged over
    // too.
    sendEnter(harness.zone, mime.get());
    QVERIFY(harness.zone->isDragging());
    QVERIFY(harness.area->isDragging());
    QTRY_COMPARE(harness.enters, 1);
    QDropEvent drop(QPointF(harness.zone->rect().center()), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Again sent to the zone alone; the area has to end its drag and report the files as well.
    QCoreApplication::sendEvent(harness.zone, &drop);
    QVERIFY(!harness.area->isDragging());
    QTRY_COMPARE(harness.leaves, 1);
    // Without "once" both heard the drop.
    QTRY_COMPARE(harness.loads.size(), 2);
    QCOMPARE(harness.loads.at(0), QStringList{png});
    QCOMPARE(harness.loads.at(1), QStringList{png});
}

void TestImageToolSharedWidgets::actOnceLoadsOnce_data()
{
    QTest::addColumn<bool>("onZone");
    QTest::newRow("inner zone takes it") << true;
    QTest::newRow("outer area takes it") << false;
}

void TestImageToolSharedWidgets::actOnceLoadsOnce()
{
    QFETCH(bool, onZone);
    QTemporaryDir dir;
    const QString png = Fixtures::write(dir, QStringLiteral("a.png"), Fixtures::png(Fixtures::photo(8, 8)));
    NestedHarness harness(true);
    // The cast gives both branches a common type, as the two widget classes do not convert to each
    // other.
    QWidget *target = onZone ? static_cast<QWidget *>(harness.zone) : harness.area.get();
    dropPaths(target, {png});
    QTRY_COMPARE(harness.loads.size(), 1);
    // The area reports after the delivery; by then the zone has had its turn.
    QCoreApplication::sendPostedEvents();
    // The wait above ends at the first load. Draining the event loop here gives a late second one
    // the chance to appear before the count is checked again.
    QCoreApplication::processEvents();
    QCOMPARE(harness.loads.size(), 1);
    // Enter and drop in one delivery settle to no drag at all.
    QCOMPARE(harness.enters, harness.leaves);
    QCOMPARE(harness.loads.at(0), QStringList{png});
    QVERIFY(!harness.area->isDragging());
}

void TestImageToolSharedWidgets::moveFromInnerToOuterIsNoLeave()
{
    NestedHarness harness(true);
    // The file need not exist, as this test only hovers and never drops.
    std::unique_ptr<QMimeData> mime(filesMime({QStringLiteral("/tmp/a.png")}));
    sendEnter(harness.zone, mime.get());
    QTRY_COMPARE(harness.enters, 1);
    // Qt sends the leave to the old target and the enter to the new one at once.
    sendLeave(harness.zone);
    sendEnter(harness.area.get(), mime.get());
    // Runs whatever the area has postponed. The leave and the enter have to cancel out, so neither
    // count may move.
    QCoreApplication::processEvents();
    QCOMPARE(harness.leaves, 0);
    QCOMPARE(harness.enters, 1);
    QVERIFY(harness.area->isDragging());
    // This leave has no enter after it, so the drag really ends and is reported once.
    sendLeave(harness.area.get());
    QTRY_COMPARE(harness.leaves, 1);
    QVERIFY(harness.loads.isEmpty());
}

APP_TEST(TestImageToolSharedWidgets)
#include "test_image_tool_shared_widgets.moc"
