/*
 * Drives the QR code page through its public methods, its widgets and a faked platform, then
 * checks what the page shows, keeps in its state, writes to disk and reports. Most tests build
 * their own ProviderContainer and page, act, wait with waitForTask or a polling QTRY_ check, and
 * then compare the generate or decode state, the widgets and the last notice. Encoding, saving and
 * decoding can finish later than the call that starts them, so a check that reads their result has
 * to wait first. Picker answers are queued before the step that opens the picker. A slot ending in
 * _data fills the rows for the slot of the same name.
 */
#include "core/async/background.h"
#include "core/async/clock.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/tools/tool_style.h"
#include "drop_events.h"
#include "features/image_tools/data/services/code/code_matrix.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/code/image_qrcode_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/image_page_test_support.h"
#include "features/image_tools/ui/pages/image_qrcode/image_qrcode_page.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_decode_tab.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_generate_panel.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_preview.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/feedback_frame.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

#include <limits>

namespace tc = tessaramundelion::common;
using namespace std::chrono_literals;

namespace {

// Built-in texts only, so the checks read the fallbacks.
QByteArray qrPng(const QString &content, int size = 300)
{
    // Codes come from the app's own renderer, so the decode tests need no stored pictures. The
    // level, the colours and the format are fixed here; only content and size vary.
    return ImageQrcodeRenderService::renderBytes(content, size, QStringLiteral("M"), Qt::black, Qt::white,
                                                 QStringLiteral("png"), std::nullopt, 0.2);
}

// Lets finished workers hand their results back to the UI thread.
QCoro::Task<ImageQRCodeDecodeResult> fixedDecode(QString text)
{
    // There is no co_await, so the task is already finished when the caller gets it. The text is
    // taken by value because the coroutine frame must own it; a reference could outlive the
    // caller's string.
    co_return ImageQRCodeDecodeResult::decoded(text);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a _data slot before its
// partner, once for all its rows. The test slot then runs once per row.
class TestImageQrcodePage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void initialTab_data();
    void initialTab();
    void catalogueOpensBothTabs();
    void tabSwitchKeepsState();
    void underlineMarksTheShownTab_data();
    void underlineMarksTheShownTab();
    void contentDrivesPreviewAndSave();
    void swatchRowsShowWhole_data();
    void swatchRowsShowWhole();
    void logoForcesLevelH();
    void previewGeometry_data();
    void previewGeometry();
    void saveWritesNamedFiles();
    void cancelledFolderPickerSavesNothing();
    void saveNoticeKeepsClearOfTheOutputControls_data();
    void saveNoticeKeepsClearOfTheOutputControls();
    void decodeDrops();
    void decodeWithoutCode();
    void decodedTextActions_data();
    void decodedTextActions();
    void newerDecodeWins();
    void closedPageStaysQuiet();
    void screenshots_data();
    void screenshots();

private:
    // Lives as long as the test object and not just for one test. Tests that count folder requests
    // or opened addresses therefore take the count first and compare the difference.
    FakePlatform m_platform;
};

void TestImageQrcodePage::initTestCase()
{
    // Runs once, ahead of all tests. The tests that switch to the dark look put the light one back
    // themselves, so the others can rely on this state.
    Screens::applyLook();
}

void TestImageQrcodePage::initialTab_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown");
    QTest::newRow("generate") << 0 << 0;
    QTest::newRow("decode") << 1 << 1;
    // Out-of-range requests end at the nearest tab: 5 becomes 1, the last tab, and -3 becomes 0.
    QTest::newRow("above") << 5 << 1;
    QTest::newRow("below") << -3 << 0;
}

void TestImageQrcodePage::initialTab()
{
    QFETCH(int, requested);
    QFETCH(int, shown);
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container, requested);
    QCOMPARE(page.currentTab(), shown);
    QCOMPARE(page.tabBar()->tabText(0), QStringLiteral("生成二维码"));
    QCOMPARE(page.tabBar()->tabText(1), QStringLiteral("识别二维码"));
}

void TestImageQrcodePage::catalogueOpensBothTabs()
{
    ProviderContainer container(imageToolFallbackTexts());
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    navigator.setRoot(catalogue);
    // Both catalogue entries open the same page class and differ only in the starting tab, so the
    // tab index is what tells them apart.
    for (const auto &[id, tab] : QList<std::pair<QString, int>>{{"qrcode_generate", 0}, {"qrcode_decode", 1}}) {
        QVERIFY(catalogue->navigateToTool(id));
        auto *page = qobject_cast<ImageQRCodePage *>(navigator.top());
        QVERIFY2(page, qPrintable(id));
        QCOMPARE(page->currentTab(), tab);
        navigator.pop();
        // The pop may finish later, so the depth is polled. The next round has to start with the
        // catalogue alone on the stack, or top() could still give the page of this round.
        QTRY_COMPARE(navigator.depth(), 1);
    }
}

void TestImageQrcodePage::tabSwitchKeepsState()
{
    QTemporaryDir dir;
    const QString picture = Fixtures::write(dir, QStringLiteral("code.png"), qrPng(QStringLiteral("kept")));
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container, 1);
    page.resize(1280, 860);
    page.show();
    // The decode has to be over before the tab changes; otherwise the later checks would mix a
    // lost result with one that had not arrived yet.
    waitForTask(page.decodeImageFile(picture));
    page.setCurrentTab(0);
    page.generatePanel()->contentField()->setPlainText(QStringLiteral("typed"));
    page.generatePanel()->formatTile()->chip(QStringLiteral("jpg"))->click();
    // A full round trip, 0 to 1 and back to 0, before anything is read. Both the state and the
    // text field must still hold what was typed, so a panel rebuilt from an empty state would fail
    // here.
    page.setCurrentTab(1);
    page.setCurrentTab(0);
    QCOMPARE(page.generateState().content, QStringLiteral("typed"));
    QCOMPARE(page.generateState().outputFormat, QStringLiteral("jpg"));
    QCOMPARE(page.generatePanel()->contentField()->toPlainText(), QStringLiteral("typed"));
    page.setCurrentTab(1);
    // The decode side has now been left and shown again twice. Path, text and picture are checked
    // apart, since each could be lost on its own.
    QCOMPARE(page.decodeState().imagePath, picture);
    QCOMPARE(page.decodeTab()->shownText(), QStringLiteral("kept"));
    QVERIFY(page.decodeTab()->showsPicture());
}

void TestImageQrcodePage::underlineMarksTheShownTab_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("tab");
    for (const bool dark : {false, true}) {
        for (const int tab : {0, 1})
            QTest::addRow("%s, tab %d", dark ? "dark" : "light", tab) << dark << tab;
    }
}

// Only the shown tab is underlined, in the primary colour, in either theme.
void TestImageQrcodePage::underlineMarksTheShownTab()
{
    QFETCH(bool, dark);
    QFETCH(int, tab);
    Screens::applyLook(dark);
    // The check macros return from the function when they fail, so the look is restored by a guard
    // and not by a last line. The guard is declared before the page and thus runs after the page
    // is destroyed.
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
    ImageQRCodePage page(container, tab);
    page.resize(1280, 860);
    page.show();
    QTabBar *tabs = page.findChild<QTabBar *>(MCPDebugKeys::qrcodeTabs());
    QVERIFY(tabs);
    // Pending layout work runs before the grab, so that the tab rectangles read below match the
    // picture taken here.
    QCoreApplication::processEvents();
    const QImage image = tabs->grab().toImage();
    const QColor primary = ThemeContextX::of(&page).colorScheme.primary;
    // The share of the tab's two bottom rows drawn in the primary colour.
    const auto underlined = [&](int index) {
        const QRect r = tabs->tabRect(index);
        int near = 0, all = 0;
        for (int y = r.bottom() - 1; y <= r.bottom(); ++y) {
            // Two columns at each side are left out, so that pixels on the border to the
            // neighbouring tab do not count for either.
            for (int x = r.left() + 2; x < r.right() - 2; ++x) {
                // The grabbed picture can have more pixels than the widget has units. With a bar
                // 400 wide and a picture 800 wide, x = 100 reads column 200; without the scaling
                // the wrong tab would be sampled on such a screen.
                const QColor c =
                    image.pixelColor(x * image.width() / tabs->width(), y * image.height() / tabs->height());
                ++all;
                // The three channel differences are added, which lets slightly blended pixels
                // count. Differences of 20, 20 and 19 give 59 and pass; 20, 20 and 20 give 60 and
                // do not.
                if (qAbs(c.red() - primary.red()) + qAbs(c.green() - primary.green()) + qAbs(c.blue() - primary.blue())
                    < 60)
                    ++near;
            }
        }
        // The lower bound of 1 keeps an empty tab rectangle from dividing by zero. Its share is
        // then 0, which fails the check for the shown tab.
        return double(near) / std::max(all, 1);
    };
    // Shares and not exact pixels are compared, so softened ends of the line do no harm. With two
    // tabs, 1 - tab is the hidden one: 1 gives 0 and 0 gives 1.
    QVERIFY2(underlined(tab) > 0.8, qPrintable(QString::number(underlined(tab))));
    QVERIFY2(underlined(1 - tab) < 0.1, qPrintable(QString::number(underlined(1 - tab))));
    // One picture per theme is enough, so only the rows for the decode tab take one.
    if (tab == 1)
        QVERIFY(Screens::shoot(&page, QStringLiteral("image_qrcode_tabs_%1.png").arg(dark ? "dark" : "light")));
}

void TestImageQrcodePage::swatchRowsShowWhole_data()
{
    QTest::addColumn<int>("width");
    // The three widths squeeze the swatch rows by different amounts while the height stays at 860.
    QTest::newRow("1280") << 1280;
    QTest::newRow("900") << 900;
    QTest::newRow("560") << 560;
}

void TestImageQrcodePage::swatchRowsShowWhole()
{
    QFETCH(int, width);
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container);
    page.resize(width, 860);
    page.show();
    QCoreApplication::processEvents();
    for (const char *name : {MCPDebugKeys::text::qrcodeForegroundTile, MCPDebugKeys::text::qrcodeBackgroundTile}) {
        auto *tile = page.findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY(tile);
        const QList<QPushButton *> swatches = tile->findChildren<QPushButton *>(MCPDebugKeys::colorSwatch());
        // Without this check a tile that lost its swatches would pass, because the loop below
        // would have nothing to look at.
        QVERIFY(!swatches.isEmpty());
        // Each swatch is whole inside its tile and inside every box that holds the tile.
        for (QPushButton *swatch : swatches) {
            // Climbs from the tile towards the page, because a swatch can fit its own tile and
            // still be cut off by a box further out. The page itself ends the climb and is not
            // checked.
            for (QWidget *box = tile; box && box != &page; box = box->parentWidget()) {
                if (qobject_cast<QScrollArea *>(box->parentWidget()))
                    break; // a scroll area's viewport: scrolls into view
                // Gives the swatch's rectangle in the coordinates of the box; mapTo needs the box
                // to be an ancestor, which holds for the tile and everything above it. A swatch at
                // x = 540 that is 32 wide ends at 572 and fails in a box 560 wide.
                const QRect at(swatch->mapTo(box, QPoint(0, 0)), swatch->size());
                QVERIFY2(box->rect().contains(at), qPrintable(QStringLiteral("%1 in %2: %3,%4 %5x%6 > %7x%8")
                                                                  .arg(QString::fromLatin1(name), box->objectName())
                                                                  .arg(at.x())
                                                                  .arg(at.y())
                                                                  .arg(at.width())
                                                                  .arg(at.height())
                                                                  .arg(box->width())
                                                                  .arg(box->height())));
            }
        }
    }
}

void TestImageQrcodePage::contentDrivesPreviewAndSave()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container);
    page.resize(1280, 860);
    page.show();
    QPlainTextEdit *field = page.generatePanel()->contentField();
    QPushButton *save = page.generatePanel()->saveButton();
    // A new page already has content, so its first code is awaited here. The empty hint checked
    // next is then a real change and not the starting state.
    QTRY_VERIFY(page.previewArea()->codeView()->hasCode());

    // The hint and the disabled button are checked without waiting: they must follow the text at
    // once and may not depend on an encoding coming back.
    field->clear();
    QVERIFY(page.previewArea()->showsEmptyHint());
    QVERIFY(!save->isEnabled());
    field->setPlainText(QStringLiteral("a"));
    QVERIFY(save->isEnabled());
    QVERIFY(!page.previewArea()->showsEmptyHint());
    // The smallest version, once the new encoding has come back.
    QTRY_COMPARE(page.previewArea()->codeView()->moduleCount(), 21);

    // The WiFi chip replaces what was typed, caret at the end.
    page.generatePanel()->quickFill(QStringLiteral("wifi"))->click();
    // The whole string is compared, so an "a" left over from the earlier typing would show up.
    QCOMPARE(page.generateState().content, QStringLiteral("WIFI:S:网络名;T:WPA;P:密码;;"));
    QCOMPARE(field->textCursor().position(), field->toPlainText().size());

    // Level H has the least room for content. The 4000 characters are well past the 1273 bytes
    // that the largest QR version can hold at this level, so no version fits and the view has to
    // report the content as invalid.
    page.setLevel(QStringLiteral("H"));
    field->setPlainText(QString(4000, QLatin1Char('x')));
    QTRY_VERIFY(page.previewArea()->codeView()->isInvalid());
    QVERIFY(page.previewArea()->codeView()->findChild<QWidget *>(MCPDebugKeys::qrcodeInvalidView())->isVisible());
    // The button depends on there being content, not on whether it can be encoded. The failure
    // therefore comes out on saving, as the error notice checked below.
    QVERIFY(save->isEnabled());
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page.saveQRCode());
    const std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QVERIFY(notice);
    QCOMPARE(notice->severity, AppFeedbackSeverity::error);
    QVERIFY2(notice->message.startsWith(QStringLiteral("保存失败: ")), qPrintable(notice->message));
    // The message must be longer than its prefix, so that the user also gets a reason.
    QVERIFY(notice->message.size() > QStringLiteral("保存失败: ").size());
    // A failed save may leave nothing behind in the chosen folder, not even an empty file.
    QVERIFY(Fixtures::files(dir).isEmpty());
    QVERIFY(save->isEnabled());

    // The size slider keeps whole pixels.
    SliderSettingTile *size = page.generatePanel()->sizeTile();
    // Half of the slider's maximum has to give 550 in the state and in the badge alike, with no
    // fraction left in either.
    size->slider()->setValue(size->slider()->maximum() / 2);
    QCOMPARE(page.generateState().qrSize, 550);
    QCOMPARE(size->badgeText(), QStringLiteral("550px"));
}

void TestImageQrcodePage::logoForcesLevelH()
{
    QTemporaryDir dir;
    const QString logo = Fixtures::write(dir, QStringLiteral("logo.png"), Fixtures::png(Fixtures::photo(64, 64)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container);
    page.resize(1280, 860);
    page.show();
    QrcodeLevelSection *level = page.generatePanel()->levelSection();
    QrcodeLogoSection *logoSection = page.generatePanel()->logoSection();
    QVERIFY(!logoSection->section()->isExpanded());
    // The section is folded at the start. It is opened first so that the later visibility checks
    // on the size tile tell about the logo and not about the fold.
    logoSection->section()->setExpanded(true);
    QComboBox *dropdown = level->levelTile()->dropdown();
    // Emits the signal a user's choice would send, without opening the list. The index is looked
    // up by its data, so the order of the levels may change.
    dropdown->activated(dropdown->findData(QStringLiteral("Q")));
    QCOMPARE(page.generateState().errorCorrectionLevel, QStringLiteral("Q"));
    QCOMPARE(level->subtitle(), QStringLiteral("级别越高，容错能力越强"));
    QVERIFY(!level->showsLogoNote());
    QVERIFY(!logoSection->sizeTile()->isVisibleTo(&page));
    QCOMPARE(logoSection->logoBox()->height(), 80);

    // Queued before selectLogo() runs, since the picker takes its answer while that call is under
    // way.
    m_platform.filePicker->answers.push_back({logo});
    waitForTask(page.selectLogo());
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, (QStringList{"png", "jpg", "jpeg"}));
    QCOMPARE(page.generateState().logoPath, logo);
    // The logo changes the level in effect but not the chosen one. The state goes on holding Q,
    // which is what lets Q come back once the logo is gone.
    QCOMPARE(page.effectiveLevel(), QLatin1Char('H'));
    // Fetched again and not reused, so the test also holds if choosing a logo makes the panel
    // build a new section.
    level = page.generatePanel()->levelSection();
    QCOMPARE(level->levelTile()->value(), QStringLiteral("H"));
    QCOMPARE(level->levelTile()->dropdown()->currentData().toString(), QStringLiteral("H"));
    QVERIFY(!level->levelTile()->isEnabled());
    // The cast gives null both when there is no effect and when it is of another kind, so the
    // opacity is read only after the check.
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(level->levelTile()->graphicsEffect());
    QVERIFY(dim);
    QCOMPARE(dim->opacity(), 0.5);
    QCOMPARE(level->subtitle(), QStringLiteral("使用 Logo 时自动设为最高级别 H"));
    QVERIFY(level->showsLogoNote());
    // Input is ignored while the level is locked.
    QTest::mouseClick(level->levelTile()->dropdown(), Qt::LeftButton);
    // Emitting the signal gets past the disabled widget, which alone would stop only real input.
    // The stored level must stay Q even then.
    level->levelTile()->dropdown()->activated(0);
    QCOMPARE(page.generateState().errorCorrectionLevel, QStringLiteral("Q"));

    // The slider only with a logo; the preview's logo follows its fraction.
    QVERIFY(logoSection->sizeTile()->isVisibleTo(&page));
    // The box grows from 80 to 120 to make room for the picture.
    QCOMPARE(logoSection->logoBox()->height(), 120);
    QVERIFY(!logoSection->showsBrokenImage());
    QrCodeView *view = page.previewArea()->codeView();
    // The level changed with the logo, so a new encoding is under way; the view is measured only
    // after it has arrived.
    QTRY_VERIFY(view->hasCode() && !view->isBlank());
    QCOMPARE(view->moduleCount() >= 21, true);
    for (const double percent : {10.0, 30.0}) {
        // The two ends of the slider stand for 10 and 30 percent, so position 0 means 10 percent
        // and not none.
        logoSection->sizeTile()->slider()->setValue(percent == 10 ? 0 : logoSection->sizeTile()->slider()->maximum());
        QCOMPARE(page.generateState().logoSize, percent / 100);
        QCOMPARE(logoSection->sizeTile()->badgeText(), QStringLiteral("%1%").arg(int(percent)));
        // The logo's width is a share of the drawn code, rounded to a pixel. In a view 280 wide,
        // 10 percent gives 28 and 30 percent gives 84.
        QCOMPARE(view->logoRect().width(), int(std::lround(view->width() * percent / 100)));
    }

    // With a logo chosen, a click on the box removes it and opens no picker, so no answer is
    // queued here.
    QTest::mouseClick(logoSection->logoBox(), Qt::LeftButton);
    QVERIFY(!page.generateState().logoPath);
    level = page.generatePanel()->levelSection();
    // Q returns without being chosen again, because the lock never wrote H into the state.
    QCOMPARE(level->levelTile()->value(), QStringLiteral("Q"));
    QVERIFY(level->levelTile()->isEnabled());
    QCOMPARE(level->subtitle(), QStringLiteral("级别越高，容错能力越强"));
    QVERIFY(!level->showsLogoNote());
    QVERIFY(!logoSection->sizeTile()->isVisibleTo(&page));
    QCOMPARE(page.effectiveLevel(), QLatin1Char('Q'));

    // A logo that is no picture shows the broken-image mark and stays chosen.
    const QString bad = Fixtures::write(dir, QStringLiteral("bad.png"), QByteArray("not a picture"));
    m_platform.filePicker->answers.push_back({bad});
    waitForTask(page.selectLogo());
    // Choosing a file does not check its content. The path is kept as it is, and the trouble shows
    // only where the picture is drawn.
    QVERIFY(logoSection->showsBrokenImage());
    QCOMPARE(page.generateState().logoPath, bad);
}

void TestImageQrcodePage::previewGeometry_data()
{
    // Infinity stands for an area with no limit of its own, so that only the upper limits of the
    // card and the code apply.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("card");
    QTest::addColumn<double>("code");
    // The card takes the smallest of 320, the width less both side insets and the height less both
    // vertical insets; the code is 40 smaller. Here that is 500 - 32 = 468 and 300 - 8 = 292, so
    // the card is 292 and the code 252.
    QTest::newRow("compact and low") << 500.0 << 300.0 << 16.0 << 4.0 << 292.0 << 252.0;
    QTest::newRow("large") << 2000.0 << 1500.0 << 32.0 << 32.0 << 320.0 << 280.0;
    // Width and height pick their insets apart from each other: 900 gets the wide 32 while 399
    // gets the narrow 4. The height leaves 391, so the card still reaches its limit of 320.
    QTest::newRow("wide but low") << 900.0 << 399.0 << 32.0 << 4.0 << 320.0 << 280.0;
    // The width leaves 60 - 32 = 28 for the card. Taking off 40 more would give -12, so the code
    // side stops at 0 and never goes negative.
    QTest::newRow("tiny") << 60.0 << 60.0 << 16.0 << 4.0 << 28.0 << 0.0;
    QTest::newRow("unbounded") << unbounded << unbounded << 32.0 << 32.0 << 320.0 << 280.0;
}

void TestImageQrcodePage::previewGeometry()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, horizontal);
    QFETCH(double, vertical);
    QFETCH(double, card);
    QFETCH(double, code);
    const QrPreviewGeometry g = QrPreviewGeometry::forArea(width, height);
    QCOMPARE(g.horizontalInset, horizontal);
    QCOMPARE(g.verticalInset, vertical);
    QCOMPARE(g.cardSide, card);
    QCOMPARE(g.codeSide, code);
    // An infinite width has no int value to resize a widget to, and with a code side of 0 there is
    // no code to measure. Such rows end after the plain calculation.
    if (std::isinf(width) || code == 0)
        return;
    // The widget places itself by the same rule.
    ProviderContainer container(imageToolFallbackTexts());
    QrPreviewArea area(container, AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()));
    area.setLook({.content = QStringLiteral("geometry")});
    area.resize(int(width), int(height));
    area.show();
    QCOMPARE(area.card()->width(), int(card));
    // The card has its size as soon as the area is laid out, but the code view is polled, as the
    // encoding may still be on its way.
    QTRY_COMPARE(area.codeView()->width(), int(code));
    QCOMPARE(area.codeView()->height(), int(code));
}

void TestImageQrcodePage::saveWritesNamedFiles()
{
    QTemporaryDir dir;
    // Latin, Chinese and an emoji in one string, so that the round trip through the picture fails
    // if any step handles only part of the character range.
    const QString content = QStringLiteral("Latin 文字 🎉 mixed");
    // The file name is built from the clock's milliseconds. A clock that stands still makes the
    // name predictable and makes a second save run into the same one.
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1718000000000));
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container);
    page.setClock(clock);
    page.setContent(content);
    m_platform.filePicker->answers.push_back({dir.path()});
    const qsizetype asked = m_platform.filePicker->folderRequests.size();
    waitForTask(page.saveQRCode());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked + 1);
    const QString png = dir.filePath(QStringLiteral("qrcode_1718000000000.png"));
    QVERIFY(QFileInfo::exists(png));
    // The size in pixels is that of a fresh page's setting, 300. The file is known to exist by
    // now, so the decoded picture can be read directly.
    QCOMPARE(RasterDecoder::decodeFile(png)->image.size(), QSize(300, 300));
    QCOMPARE(ImageQRCodeService::decodeFile(png).text->toUtf8(), content.toUtf8());
    std::optional<AppFeedbackEvent> notice = lastImageToolFeedback(container);
    QCOMPARE(notice->severity, AppFeedbackSeverity::success);
    QCOMPARE(notice->message, QStringLiteral("已保存到 qrcode_1718000000000.png"));
    QCOMPARE(notice->title, QStringLiteral("二维码已保存"));
    QCOMPARE(page.generatePanel()->folderRow()->folder(), dir.path());
    QVERIFY(page.generatePanel()->folderRow()->hasCheckMark());

    // The folder is kept: no second question; a taken name gets a counter.
    waitForTask(page.saveQRCode());
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked + 1);
    // The clock has not moved, so the plain name is taken and the second file gets _1 before its
    // extension.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已保存到 qrcode_1718000000000_1.png"));

    page.generatePanel()->formatTile()->chip(QStringLiteral("jpg"))->click();
    waitForTask(page.saveQRCode());
    // No counter here although the time is the same: a name counts as taken only together with its
    // extension.
    const QByteArray jpeg = Fixtures::read(dir.filePath(QStringLiteral("qrcode_1718000000000.jpg")));
    // A JPEG file starts with these three bytes, so this tells a real conversion from a PNG under
    // another name.
    QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));

    page.generatePanel()->formatTile()->chip(QStringLiteral("svg"))->click();
    waitForTask(page.saveQRCode());
    const QString svgPath = dir.filePath(QStringLiteral("qrcode_1718000000000.svg"));
    QVERIFY(Fixtures::read(svgPath).startsWith("<?xml"));
    QSvgRenderer renderer(svgPath);
    QVERIFY(renderer.isValid());
    QImage drawn(300, 300, QImage::Format_RGBA8888);
    // A new QImage holds undefined pixels, and a drawing need not cover all of them. White gives
    // the reader a plain background.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    // The painter has to let go of the image before its bytes are read directly below.
    painter.end();
    // Reads the drawn SVG back as pixels, which proves that the shapes form a readable code and
    // not just valid markup. An unreadable one gives an empty string and fails the comparison.
    QCOMPARE(CodeMatrix::readQrCode(drawn.constBits(), drawn.width(), drawn.height(), drawn.bytesPerLine())
                 .value_or(QString())
                 .toUtf8(),
             content.toUtf8());
    QVERIFY(!page.generateState().isSaving);
}

void TestImageQrcodePage::cancelledFolderPickerSavesNothing()
{
    QTemporaryDir dir;
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container);
    // No answer is queued, which stands for a cancelled dialog. An answer left unused by an
    // earlier test would spoil this, so each test should queue only what it uses up.
    waitForTask(page.saveQRCode());
    // Every save that runs ends in a notice; none came.
    QVERIFY(!lastImageToolFeedback(container));
    QVERIFY(page.generateState().outputDir.isEmpty());
    QVERIFY(!page.generateState().isSaving);
    // Empty content warns before any picker.
    page.setContent({});
    const qsizetype asked = m_platform.filePicker->folderRequests.size();
    waitForTask(page.saveQRCode());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("请输入二维码内容"));
    // The count taken before the call shows that the empty content stopped the save before a
    // folder was asked for.
    QCOMPARE(m_platform.filePicker->folderRequests.size(), asked);
}

void TestImageQrcodePage::saveNoticeKeepsClearOfTheOutputControls_data()
{
    QTest::addColumn<QString>("language");
    // One row per language, since the length of the texts changes the size of the bar and the
    // layout of the panel.
    for (const QString &language : Screens::languageTags())
        QTest::newRow(qPrintable(language)) << language;
}

// The notice of a save leaves the save button, the format chips and the
// output folder in view, to save again.
void TestImageQrcodePage::saveNoticeKeepsClearOfTheOutputControls()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    ProviderContainer container(Screens::languageOverrides(language));
    auto *page = new ImageQRCodePage(container);
    FeedbackFrame frame(container, page, QSize(1280, 800));
    // Bars centre right of the open sidebar, as the shell places them at this width.
    frame.listener->setContentLeftInset(256);
    // Positions and visible regions mean something only once the window is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&frame.window));
    page->setContent(QStringLiteral("https://example.com/a"));
    auto *save = page->findChild<QPushButton *>(MCPDebugKeys::qrcodeSave());
    QVERIFY(save);
    // Scrolled down to the button, as a user who presses it sees it.
    auto *scroll = page->generatePanel()->findChild<QScrollArea *>();
    // The layout has to be done before the scroll bar's maximum is read, or the jump would stop
    // short. The second round of events then carries out the scrolling.
    QCoreApplication::processEvents();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The visible region equals the full rectangle only if nothing clips the button. Without this
    // start, a button scrolled out of view could count as clear of the bar.
    QVERIFY(save->visibleRegion().boundingRect() == save->rect());
    m_platform.filePicker->answers.push_back({dir.path()});
    waitForTask(page->saveQRCode());
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    QTRY_VERIFY(frame.barShown());
    // A few more rounds of events give the bar time to take its final place before positions are
    // compared.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY(frame.barClearOf(save));
    auto *format = page->generatePanel()->findChild<SelectSettingTile *>(MCPDebugKeys::qrcodeFormatTile());
    QVERIFY(format && format->chip(QStringLiteral("png")));
    QVERIFY(frame.barClearOf(format->chip(QStringLiteral("png"))));
    auto *folder = page->generatePanel()->findChild<OutputFolderRow *>();
    QVERIFY(folder && folder->isVisible());
    QVERIFY(frame.barClearOf(folder));
    // Staying clear of the controls is not enough: a bar pushed partly out of the window would
    // manage that too.
    QVERIFY(frame.window.rect().contains(frame.areaOf(frame.bar())));
    QVERIFY(Screens::shoot(&frame.window, QStringLiteral("image_qrcode_save_notice_%1.png").arg(language)));
}

void TestImageQrcodePage::decodeDrops()
{
    QTemporaryDir dir;
    // A valid picture of a kind that the page does not take, so it must be passed over for its
    // type and not for being broken.
    Fixtures::write(dir, QStringLiteral("x.gif"), Fixtures::viaQt(Fixtures::photo(20, 20), "gif"));
    // Holds two cases in one file: an extension in capitals must be accepted, and the blanks and
    // line break around the content must be gone from the shown text.
    const QString upper = Fixtures::write(dir, QStringLiteral("Y.PNG"), qrPng(QStringLiteral("  upper case \n")));
    QDir(dir.path()).mkpath(QStringLiteral("folder/sub"));
    // Lies two folders deep and next to a text file, so finding it takes a search through
    // subfolders that skips other files.
    const QString nested =
        Fixtures::write(dir, QStringLiteral("folder/sub/inner.jpg"),
                        Fixtures::jpeg(RasterDecoder::decode(qrPng(QStringLiteral("nested")))->image, 95));
    Fixtures::write(dir, QStringLiteral("folder/notes.txt"), QByteArray("text"));
    QDir(dir.path()).mkpath(QStringLiteral("empty"));
    const QString text = Fixtures::write(dir, QStringLiteral("a.txt"), QByteArray("text"));

    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container, 1);
    page.resize(1280, 860);
    page.show();
    // The unsupported file comes first. The drop must go on to the next one and not give up at the
    // GIF.
    dropPaths(page.decodeTab()->uploadArea(), {dir.filePath(QStringLiteral("x.gif")), upper});
    QTRY_COMPARE(page.decodeTab()->shownText(), QStringLiteral("upper case"));
    QCOMPARE(page.decodeState().imagePath, upper);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::success);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("二维码识别完成"));
    // The area keeps its name for a screen reader once the picture replaces
    // its prompt: the focus stays on it after the pick.
    auto *area = page.decodeTab()->findChild<QWidget *>(MCPDebugKeys::qrcodeDecodeUpload());
    QVERIFY(area);
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(area);
    QVERIFY(reading);
    QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("拖放或选择包含二维码的图片"));

    dropPaths(page.decodeTab()->uploadArea(), {dir.filePath(QStringLiteral("folder"))});
    QTRY_COMPARE(page.decodeTab()->shownText(), QStringLiteral("nested"));
    QCOMPARE(page.decodeState().imagePath, nested);

    // Called directly and not through a drop event, because the returned task can be awaited. A
    // text file, a GIF and an empty folder together offer nothing to decode.
    waitForTask(page.handleDroppedFilesForDecode(
        {text, dir.filePath(QStringLiteral("x.gif")), dir.filePath(QStringLiteral("empty"))}));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("没有找到支持的图片文件"));
    QCOMPARE(page.decodeState().imagePath, nested); // unchanged

    // "Choose again" empties the panel; a tap anywhere opens the picker.
    page.decodeTab()->reselectButton()->click();
    QVERIFY(!page.decodeState().imagePath);
    QCOMPARE(page.decodeTab()->resultView(), QStringLiteral("empty"));
    QVERIFY(page.decodeTab()->selectButton()->isVisible());
    // The click opens the picker by itself, so the answer has to be waiting already.
    m_platform.filePicker->answers.push_back({upper});
    QTest::mouseClick(page.decodeTab()->uploadArea(), Qt::LeftButton);
    QTRY_COMPARE(page.decodeTab()->shownText(), QStringLiteral("upper case"));
    // WebP is offered here, while the logo picker asks for PNG and JPEG only; the two lists are
    // kept apart.
    QCOMPARE(m_platform.filePicker->fileRequests.last().extensions, (QStringList{"jpg", "jpeg", "png", "webp"}));
    QCOMPARE(page.decodeState().imagePath, upper);
}

void TestImageQrcodePage::decodeWithoutCode()
{
    QTemporaryDir dir;
    const QString photo = Fixtures::write(dir, QStringLiteral("photo.png"), Fixtures::png(Fixtures::photo(120, 90)));
    ProviderContainer container(imageToolFallbackTexts());
    ImageQRCodePage page(container, 1);
    page.resize(1280, 860);
    page.show();
    waitForTask(page.decodeImageFile(photo));
    // The path is stored even though no code was found, so the picture stays in view while the
    // result side remains empty.
    QCOMPARE(page.decodeState().imagePath, photo);
    QVERIFY(!page.decodeState().decodedContent);
    QVERIFY(page.decodeTab()->showsPicture());
    QTRY_VERIFY(!page.decodeTab()->showsBrokenPicture());
    QCOMPARE(page.decodeTab()->resultView(), QStringLiteral("empty"));
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::warning);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("未识别到二维码内容"));
    // Nothing to copy or open.
    page.copyDecodedContent();
    // The message is still that of the decode. Copying with nothing decoded must not announce a
    // copy.
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("未识别到二维码内容"));
}

void TestImageQrcodePage::decodedTextActions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << QStringLiteral("https://a.b/c") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org") << true;
    QTest::newRow("capitals") << QStringLiteral("HTTPS://A.B") << false;
    QTest::newRow("plain") << QStringLiteral("hello") << false;
    QTest::newRow("other scheme") << QStringLiteral("httpfoo:x") << false;
    QTest::newRow("dashed scheme") << QStringLiteral("http-x://a.b") << false;
    QTest::newRow("no host") << QStringLiteral("http:relative") << false;
}

void TestImageQrcodePage::decodedTextActions()
{
    QFETCH(QString, text);
    QFETCH(bool, openable);
    const auto decode = [text](QString) { return fixedDecode(text); };
    ProviderContainer container(imageToolFallbackTexts({fakeQRCodeService(decode)}));
    ImageQRCodePage page(container, 1);
    page.resize(1280, 860);
    page.show();
    // The file need not exist: the fake service ignores the path and returns the row's text.
    waitForTask(page.decodeImageFile(QStringLiteral("/nowhere/picture.png")));
    QCOMPARE(page.decodeTab()->shownText(), text);
    QVERIFY(page.decodeTab()->copyButton()->isVisible());
    QCOMPARE(page.decodeTab()->openButton()->isVisible(), openable);

    page.decodeTab()->copyButton()->click();
    QCOMPARE(m_platform.clipboard->currentText, text);
    QCOMPARE(lastImageToolFeedback(container)->severity, AppFeedbackSeverity::info);
    QCOMPARE(lastImageToolFeedback(container)->message, QStringLiteral("已复制到剪贴板"));

    const qsizetype opened = m_platform.opener->openedUrls.size();
    // Called directly, even in rows where the button is hidden. The method has to refuse such text
    // itself and not lean on the button.
    waitForTask(page.openDecodedUrl());
    if (openable) {
        QCOMPARE(m_platform.opener->openedUrls.size(), opened + 1);
        QCOMPARE(m_platform.opener->openedUrls.last(), QUrl(text));
    } else {
        QCOMPARE(m_platform.opener->openedUrls.size(), opened);
    }
}

void TestImageQrcodePage::newerDecodeWins()
{
    // Declared first and so destroyed last, because the fake decode holds it by reference and the
    // page and container may still use that decode.
    FakeClock clock;
    // The first picture takes longer than the second.
    const auto decode = [&clock](QString path) -> QCoro::Task<ImageQRCodeDecodeResult> {
        if (path.endsWith(QLatin1String("first.png")))
            co_await delay(clock, 100ms);
        co_return ImageQRCodeDecodeResult::decoded(lastPathSegment(path));
    };
    ProviderContainer container(imageToolFallbackTexts({fakeQRCodeService(decode)}));
    ImageQRCodePage page(container, 1);
    // Not awaited, as it cannot end before the clock moves and waiting would hang the test. It
    // runs up to its delay at once, so the page already reports decoding on the next line.
    fireAndForget(page.decodeImageFile(QStringLiteral("/in/first.png")));
    QVERIFY(page.decodeState().isDecoding);
    waitForTask(page.decodeImageFile(QStringLiteral("/in/second.png")));
    QCOMPARE(page.decodeTab()->shownText(), QStringLiteral("second.png"));
    // The id is compared and not the text, so a second notice with the same wording would be
    // noticed as well.
    const int noticeOfSecond = lastImageToolNoticeId(container);
    clock.advance(100ms);
    // Lets the released first decode run to its end. Without this the checks below could pass
    // simply because it had not finished yet.
    settleImageToolWork();
    // The superseded decode ends without a notice of its own.
    QCOMPARE(lastImageToolNoticeId(container), noticeOfSecond);
    // Neither the path nor the text may fall back to the first picture, and its late end may not
    // leave the page marked as decoding.
    QCOMPARE(page.decodeState().imagePath, QStringLiteral("/in/second.png"));
    QCOMPARE(page.decodeState().decodedContent, QStringLiteral("second.png"));
    QVERIFY(!page.decodeState().isDecoding);
}

void TestImageQrcodePage::closedPageStaysQuiet()
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1718000000000));
    const auto decode = [&clock](QString) -> QCoro::Task<ImageQRCodeDecodeResult> {
        co_await delay(clock, 50ms);
        co_return ImageQRCodeDecodeResult::decoded(QStringLiteral("late"));
    };
    ProviderContainer container(imageToolFallbackTexts({fakeQRCodeService(decode)}));
    // Created with new so that the test can delete it while its work is still running.
    auto *page = new ImageQRCodePage(container);
    page->setClock(clock);
    m_platform.filePicker->answers.push_back({dir.path()});
    fireAndForget(page->saveQRCode());
    // The save must really be under way before the page goes; deleting it earlier would test
    // nothing but a picker that was never answered.
    QTRY_VERIFY(page->generateState().isSaving);
    delete page;
    // The file still appears although the page is gone: work that has begun is finished, and only
    // the notice is dropped.
    QTRY_VERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("qrcode_1718000000000.png"))));
    settleImageToolWork();
    QVERIFY(!lastImageToolFeedback(container));

    page = new ImageQRCodePage(container, 1);
    // The decode is held by the clock, so the page is certainly gone when the 50 ms pass and the
    // result arrives.
    fireAndForget(page->decodeImageFile(dir.filePath(QStringLiteral("qrcode_1718000000000.png"))));
    delete page;
    clock.advance(50ms);
    settleImageToolWork();
    QVERIFY(!lastImageToolFeedback(container));
}

void TestImageQrcodePage::screenshots_data()
{
    QTest::addColumn<QString>("language");
    // The tag goes into the file names and differs from the language where a row changes the size
    // or the look, so those rows do not overwrite the plain ones.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QString &language : Screens::languageTags())
        QTest::newRow(qPrintable(language)) << language << language << QSize(1280, 860) << false;
    QTest::newRow("en_US narrow") << QStringLiteral("en_US") << QStringLiteral("en_US_narrow") << QSize(820, 900)
                                  << false;
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << QStringLiteral("zh_CN_dark") << QSize(1280, 860) << true;
}

void TestImageQrcodePage::screenshots()
{
    QFETCH(QString, language);
    QFETCH(QString, tag);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const auto restoreLook = qScopeGuard([] { Screens::applyLook(false); });
    QTemporaryDir dir;
    const QString logo = Fixtures::write(dir, QStringLiteral("logo.png"), Fixtures::png(Fixtures::photo(64, 64)));
    const QString code =
        Fixtures::write(dir, QStringLiteral("code.png"), qrPng(QStringLiteral("https://example.com/a")));
    ProviderContainer container(Screens::languageOverrides(language));
    ImageQRCodePage page(container);
    page.resize(size);
    page.show();
    m_platform.filePicker->answers.push_back({logo});
    waitForTask(page.selectLogo());
    page.generatePanel()->logoSection()->section()->setExpanded(true);
    // The logo forces a new encoding, so the pictures wait for a finished code.
    QTRY_VERIFY(page.previewArea()->codeView()->hasCode() && !page.previewArea()->codeView()->isBlank());
    // Nothing in the panel is wider than the panel.
    auto *panel = page.generatePanel();
    for (QWidget *child : panel->findChildren<QWidget *>()) {
        // Direct children of a scroll area, such as its viewport, are skipped, but the widgets
        // inside them are still measured. The right edge counts: a child at x = 20 that is 400
        // wide reaches 420 and fails in a panel of 380.
        if (child->isVisibleTo(panel) && !qobject_cast<QScrollArea *>(child->parentWidget()))
            QVERIFY2(child->mapTo(panel, QPoint(child->width(), 0)).x() <= panel->width(),
                     qPrintable(child->objectName() + QStringLiteral(" ") + child->metaObject()->className()));
    }
    page.grab().save(Screens::screenshotPath(QStringLiteral("image_qrcode_generate_%1.png").arg(tag)));
    // The lower half of the panel: logo and output.
    auto *scroll = panel->findChild<QScrollArea *>();
    // The output controls lie below the first view at these heights, so a second picture is taken
    // from the end of the scroll range.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    panel->grab().save(Screens::screenshotPath(QStringLiteral("image_qrcode_generate_output_%1.png").arg(tag)));

    page.setCurrentTab(1);
    // Reads a real code, so the decode tab is pictured with its result and, for this web address,
    // with the button to open it.
    waitForTask(page.decodeImageFile(code));
    QTRY_VERIFY(!page.decodeTab()->showsBrokenPicture());
    QCoreApplication::processEvents();
    page.grab().save(Screens::screenshotPath(QStringLiteral("image_qrcode_decode_%1.png").arg(tag)));
}

// The class with Q_OBJECT is declared in a source file and not in a header, so its moc output has
// to be included at the end, after the class is complete.
APP_TEST(TestImageQrcodePage)
#include "test_image_qrcode_page.moc"
