#include "core/debug/keys/image_tools.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_renderer.h"
#include "features/image_tools/ui/pages/image_crop/crop_settings_panel.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"
#include "shell_harness.h"
#include "support/app_test.h"
#include "support/fake_platform.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>

// A keyboard user sees where the focus is: every stop of the window's Tab
// chain, focused, shows a ring that stands out from what is around it.
class TestFocusRings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyStopShowsARing_data();
    void everyStopShowsARing();
    void toolPageStopsShowARing_data();
    void toolPageStopsShowARing();
    void filledButtonShowsOneRing_data();
    void filledButtonShowsOneRing();
};

namespace {

QString describe(QWidget *control)
{
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(), control->accessibleName());
}

// The stops Tab reaches from the start, once round the chain, that show no
// ring: focused, the line across their edge crosses no more bands than
// without the focus (a ring of the surface's colour, or none).
// Only the stops inside one of `within` count, when given.
QStringList stopsWithoutARing(QWidget *window, const QList<QWidget *> &within = {})
{
    QStringList faults;
    QList<QWidget *> seen;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (!focused || seen.contains(focused))
            break;
        seen << focused;
        const auto inside = [focused](QWidget *box) { return box->isAncestorOf(focused); };
        if (!within.isEmpty() && std::none_of(within.cbegin(), within.cend(), inside))
            continue;
        const int ringed = Screens::bandsAcrossLeftEdge(window, focused);
        focused->clearFocus();
        const int plain = Screens::bandsAcrossLeftEdge(window, focused);
        focused->setFocus(Qt::TabFocusReason);
        if (ringed <= plain)
            faults << describe(focused);
    }
    if (seen.size() < 3)
        faults << QStringLiteral("only %1 stops").arg(seen.size());
    for (QWidget *box : within) {
        if (std::none_of(seen.cbegin(), seen.cend(), [box](QWidget *stop) { return box->isAncestorOf(stop); }))
            faults << QStringLiteral("no stop in ") + describe(box);
    }
    return faults;
}

// The image tool page pushed on the catalogue's branch, a picture chosen on it.
QWidget *openImageToolWithPicture(ShellHarness &harness, FakePlatform &platform, const QString &tool,
                                  const QString &photo)
{
    harness.router().go(QStringLiteral("/image-tools"));
    Navigator *navigator = Navigator::of(harness.router().currentPage());
    QWidget *page = ImageToolsPage::createToolPage(harness.scope, tool);
    if (!navigator || !page)
        return nullptr;
    navigator->push(page);
    QPointer<QPushButton> select = page->findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage());
    if (!QTest::qWaitFor([&] { return select && select->isVisible(); }))
        return nullptr;
    platform.filePicker->answers.push_back({photo});
    select->click();
    // Shown, and drawn as itself rather than through the fade's picture.
    return QTest::qWaitFor([&] { return (!select || !select->isVisible()) && !page->graphicsEffect(); }, 10000)
               ? page
               : nullptr;
}

// Where the inside of a focused button differs from the same button without
// the focus: the focus shows only as the ring at its edge, so the fill and
// the label, which stays put, are the same. Qt's own focus frame round the
// label would show here.
QStringList marksInsideTheFill(const QImage &focused, const QImage &plain, double scale)
{
    QStringList marks;
    const int insetX = int(12 * scale);
    const int insetY = int(6 * scale);
    for (int y = insetY; y < focused.height() - insetY; ++y) {
        for (int x = insetX; x < focused.width() - insetX; ++x) {
            const QColor a = focused.pixelColor(x, y);
            const QColor b = plain.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6)
                marks << QStringLiteral("(%1,%2) %3/%4").arg(x).arg(y).arg(a.name(), b.name());
        }
    }
    return marks.mid(0, 12);
}

} // namespace

void TestFocusRings::everyStopShowsARing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("path");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        // Home, the knowledge bases with their filled buttons, the assistant's
        // quick prompts and context buttons, translation's and the task
        // monitor's tab bars and the settings' switches.
        for (const char *path : {"/", "/knowledge-base", "/image-tools", "/document-tools", "/convert", "/llm",
                                 "/translation", "/task-monitor", "/settings"})
            QTest::addRow("%s %s", path, theme) << dark << QString::fromLatin1(path);
    }
}

void TestFocusRings::everyStopShowsARing()
{
    QFETCH(bool, dark);
    QFETCH(QString, path);
    ShellHarness harness(QSize(1280, 850), dark);
    QVERIFY(QTest::qWaitForWindowActive(harness.app.get()));
    harness.router().go(path);
    QTRY_COMPARE(harness.router().location().path, path);
    const QStringList faults = stopsWithoutARing(harness.app.get());
    for (const QString &fault : faults)
        qInfo("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stops show no ring").arg(faults.size())));
}

void TestFocusRings::toolPageStopsShowARing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("tool");
    for (const bool dark : {false, true}) {
        // Their aspect, angle and flip chips, the output folder choice and
        // rotate's quick actions over its dark preview.
        for (const char *tool : {"crop", "rotate"})
            QTest::addRow("%s %s", tool, dark ? "dark" : "light") << dark << QString::fromLatin1(tool);
    }
}

void TestFocusRings::toolPageStopsShowARing()
{
    QFETCH(bool, dark);
    QFETCH(QString, tool);
    FakePlatform platform;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x80, 0xc0));
    QVERIFY(picture.save(photo, "PNG"));
    ShellHarness harness(QSize(1280, 850), dark);
    QVERIFY(QTest::qWaitForWindowActive(harness.app.get()));
    QWidget *page = openImageToolWithPicture(harness, platform, tool, photo);
    QVERIFY(page);
    // The boxes of the chips: crop's aspects, rotate's angles and flips;
    // the shared output folder choice.
    QList<QWidget *> chipBoxes{page->findChild<OutputLocationRow *>()};
    if (auto *crop = page->findChild<CropSettingsPanel *>()) {
        chipBoxes << crop->presetChip(CropSettingsPanel::aspectPresets().constFirst().key)->parentWidget();
    } else {
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        const auto angle = std::find_if(buttons.cbegin(), buttons.cend(),
                                        [](QPushButton *b) { return b->text() == QStringLiteral("90°"); });
        QVERIFY(angle != buttons.cend());
        chipBoxes << (*angle)->parentWidget()
                  << page->findChild<QPushButton *>(MCPDebugKeys::rotateFlipHorizontal())->parentWidget()
                  << page->findChild<QWidget *>(MCPDebugKeys::rotateQuickActions());
    }
    QVERIFY(!chipBoxes.contains(nullptr));
    const QStringList faults = stopsWithoutARing(harness.app.get(), chipBoxes);
    for (const QString &fault : faults)
        qInfo("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 stops show no ring").arg(faults.size())));
}

void TestFocusRings::filledButtonShowsOneRing_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("variant");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        // The application's filled and danger buttons, and one whose own
        // sheet takes the filled ring back.
        for (const char *variant : {"filled", "danger", "own"})
            QTest::addRow("%s %s", variant, theme) << dark << QString::fromLatin1(variant);
    }
}

// A focused filled button shows the one ring round its fill and nothing
// inside it.
void TestFocusRings::filledButtonShowsOneRing()
{
    QFETCH(bool, dark);
    QFETCH(QString, variant);
    Screens::applyLook(dark);
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("A"), &window);
    auto *button = new QPushButton(QStringLiteral("Start"), &window);
    button->setMinimumWidth(160);
    const ThemeData &theme = ThemeContextX::of(&window);
    if (variant == QLatin1String("own")) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: #2e7d32; color: #ffffff; border: none;"
                                             " border-radius: 10px; padding: 6px 18px; }")
                              + ThemeRenderer::filledFocusRing(theme, QStringLiteral("QPushButton:focus")));
    } else {
        button->setProperty("variant", variant);
    }
    row->addWidget(before);
    row->addWidget(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    const QImage focused = button->grab().toImage();
    button->clearFocus();
    const QImage plain = button->grab().toImage();
    QCOMPARE(focused.size(), plain.size());
    const QStringList marks = marksInsideTheFill(focused, plain, double(focused.width()) / button->width());
    QVERIFY2(marks.isEmpty(), qPrintable(marks.join(QLatin1Char(' '))));
}

#include "test_focus_rings.moc"

APP_TEST(TestFocusRings)
