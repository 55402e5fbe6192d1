/*
 * Drives the image tool pages as real widgets and measures what a user would see: tiles that
 * outlive their own clicks, panels and headings that fit, texts in one language, and keyboard
 * focus that moves in order and shows. The setup styles the application and writes four photos
 * that the page tests load by index. A test builds its page on a ProviderContainer, feeds it
 * files, waits for the task, and then inspects widgets found by object name or type. Layout and
 * language faults are gathered into lists, so that one failure names everything found rather than
 * the first offender.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"
#include "features/image_tools/ui/pages/image_compress/image_compress_page.h"
#include "features/image_tools/ui/pages/image_metadata_remove/image_metadata_remove_page.h"
#include "features/image_tools/ui/pages/image_overlay/image_overlay_page.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_layer_list.h"
#include "features/image_tools/ui/pages/image_overlay/overlay_preview.h"
#include "features/image_tools/ui/pages/image_resize/image_resize_page.h"
#include "features/image_tools/ui/pages/image_rotate/image_rotate_page.h"
#include "features/image_tools/ui/pages/image_stitch/image_stitch_horizontal_page.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_preview.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/image_tools/ui/widgets/image_file_cards.h"
#include "features/image_tools/ui/widgets/settings_panel.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

namespace tc = tessaramundelion::common;

namespace {

// A container whose lookups read the shipped tables of one language.
std::unique_ptr<ProviderContainer> containerFor(const QString &tag)
{
    // Callers declare this container before the page built on it, so the page is destroyed first
    // and never outlives its providers.
    return std::make_unique<ProviderContainer>(Screens::languageOverrides(tag));
}

// What does not fit the panel's visible width: a child reaching past the
// viewport's edges, or a one-line text wider than its widget.
QStringList overflowIn(QScrollArea *scroll)
{
    // Visibility is asked relative to the scroll area, so a widget counts when nothing between it
    // and the panel is hidden, whatever the state of the window.
    QWidget *panel = scroll;
    QWidget *viewport = scroll->viewport();
    QStringList faults;
    // Describes an offender as class, text and object name; a widget that is neither label nor
    // button gets an empty text.
    const auto name = [](const QWidget *w) {
        const QString text = qobject_cast<const QLabel *>(w) ? qobject_cast<const QLabel *>(w)->text()
                             : qobject_cast<const QAbstractButton *>(w)
                                 ? qobject_cast<const QAbstractButton *>(w)->text()
                                 : QString();
        // The three strings go in through one arg() call, so a percent sign inside a label's text
        // is not taken for a place marker.
        return QStringLiteral("%1 '%2' (%3)")
            .arg(QString::fromLatin1(w->metaObject()->className()), text, w->objectName());
    };
    for (QWidget *w : scroll->widget()->findChildren<QWidget *>()) {
        // Hidden or zero-sized widgets draw nothing, and their stale geometry would only give
        // false faults.
        if (!w->isVisibleTo(panel) || w->size().isEmpty())
            continue;
        // The rectangle is taken in viewport coordinates. Only its left and right edges are
        // judged, since whatever lies too low can be scrolled to.
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        // QRect::right() is left plus width minus one, so in a viewport 240 wide a child spanning
        // 0..239 passes and one reaching 240 is reported.
        if (r.left() < 0 || r.right() >= viewport->width())
            faults << name(w)
                          + QStringLiteral(" spans %1..%2 of %3").arg(r.left()).arg(r.right()).arg(viewport->width());
        // Wrapping labels grow downwards instead of sideways, and rich text would be measured
        // together with its markup, so both are left out.
        if (auto *label = qobject_cast<QLabel *>(w);
            label && !label->wordWrap() && !label->text().isEmpty() && label->textFormat() != Qt::RichText) {
            // Only the text up to the first line break is measured; later lines are not looked at.
            const int needed = label->fontMetrics().horizontalAdvance(label->text().section(QLatin1Char('\n'), 0, 0));
            // One pixel of rounding is allowed: a text needing 101 in a label 100 wide passes, 102
            // does not. A text ending in an ellipsis counts as already shortened to fit.
            if (needed > label->contentsRect().width() + 1 && !label->text().endsWith(QChar(0x2026)))
                faults << name(w) + QStringLiteral(" needs %1 of %2").arg(needed).arg(label->contentsRect().width());
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty()) {
            // A button is held to its own size hint rather than to the bare text width, because
            // the hint can also allow for padding and an icon.
            if (button->width() < button->minimumSizeHint().width())
                faults
                    << name(w)
                           + QStringLiteral(" is %1 of %2").arg(button->width()).arg(button->minimumSizeHint().width());
        }
    }
    return faults;
}

// The press and release go straight to the given widget, not to a child that may lie at its
// centre, and its handlers have run by the time this returns.
void clickCentre(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Whether the widget, drawn now, shows a ring of the colour: the probe is the
// two outermost pixels of its left edge, half way down (a thin ring is drawn
// smoothed across both).
bool paintsRing(QWidget *widget, const QColor &ring)
{
    // Grabbing repaints the widget into a pixmap, so the result reflects its state now and does
    // not depend on what the screen shows.
    const QImage image = widget->grab().toImage();
    // The grabbed image is in device pixels. With a pixel ratio of 2 a widget 200 wide gives an
    // image 400 wide, and the probe at x = 1 reads column 2.
    const double scale = double(image.width()) / std::max(1, widget->width());
    for (int x : {0, 1}) {
        const QColor pixel = image.pixelColor(int(x * scale), image.height() / 2);
        // The three channel differences are added up: a pixel off by 15 in each gives 45 and still
        // matches, one off by 20 in each gives 60 and does not. The slack covers a ring blended
        // with what lies beneath it.
        if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green())
                + std::abs(pixel.blue() - ring.blue())
            < 60)
            return true;
    }
    return false;
}

} // namespace

// Qt Test calls each slot ending in _data first and then runs its partner once per row. The slots
// share the members below, so a test that changes one has to put it back.
class TestImageToolScreenFit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void metadataTilesSurviveClicks();
    void compressTilesSurviveRemoveClicks();
    void panelsFit_data();
    void panelsFit();
    void stackedListShowsAFullRow_data();
    void stackedListShowsAFullRow();
    void composePagesKeepTheirViews_data();
    void composePagesKeepTheirViews();
    void oneLanguagePerScreen_data();
    void oneLanguagePerScreen();
    void compressResultsStartAtTop();
    void compressFailedOpenIsReported();
    void catalogueFocusChain();
    void panelFocusRings_data();
    void panelFocusRings();

private:
    // The failed-open test switches this fake's opener to refuse and reads the paths it was asked
    // to reveal.
    FakePlatform m_platform;
    // Holds the generated pictures and is deleted with them when the test object goes. Its path is
    // also the folder expected in the failed-open notice.
    QTemporaryDir m_dir;
    // Paths of the four JPEG photos, filled once in initTestCase and afterwards only read, by
    // index or by slice.
    QStringList m_photos;
};

void TestImageToolScreenFit::initTestCase()
{
    // The focus tests build this same theme again to learn the ring colour, so a change of family
    // or seed here has to be made there too.
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    // The style is set before the palette because setting a style can bring in that style's
    // standard palette, which would replace the themed one.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ThemeRenderer::palette(theme));
    qApp->setStyleSheet(ThemeRenderer::styleSheet(theme));
    // The photos are 160, 168, 176 and 184 pixels wide and all 120 high, so no two are the same
    // picture.
    for (int i = 0; i < 4; ++i)
        m_photos << Fixtures::write(m_dir, QStringLiteral("photo_%1.jpg").arg(i),
                                    Fixtures::jpeg(Fixtures::photo(160 + 8 * i, 120), 90));
}

void TestImageToolScreenFit::metadataTilesSurviveClicks()
{
    // A click may replace the tile that received it. This test clicks one tile again and again and
    // checks that the selection follows each time, then empties the page through the remove
    // buttons.
    ProviderContainer container;
    ImageMetadataRemovePage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.handleDrop(m_photos.mid(0, 3)));
    QCOMPARE(page.files().size(), 3);
    const QString path = m_photos.at(1);
    // The tile is looked up by its path on every round instead of being kept, because the pointer
    // from the last round may belong to a deleted widget.
    const auto tileOf = [&page, &path]() -> QWidget * {
        for (QWidget *tile : page.findChildren<QWidget *>(MCPDebugKeys::metadataTile())) {
            if (tile->property("path").toString() == path)
                return tile;
        }
        return nullptr;
    };
    for (int click = 0; click < 10; ++click) {
        // Read before the click, so the test needs no assumption about whether files start out
        // selected; each click only has to flip the state.
        const bool wasSelected = page.selectedPaths().contains(path);
        QWidget *tile = tileOf();
        QVERIFY(tile);
        // The tile's own property must agree with the page's selection, otherwise the tile would
        // draw a state the page does not hold.
        QCOMPARE(tile->property("selected").toBool(), wasSelected);
        clickCentre(tile);
        QCOMPARE(page.selectedPaths().contains(path), !wasSelected);
        // The old tile goes from the event loop, after its own click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each remove button takes its own file away.
    while (!page.files().isEmpty()) {
        // The count has to fall by exactly one per click. A mismatch makes QCOMPARE return from
        // the test, so a button that removes nothing ends the loop instead of repeating it
        // forever.
        const qsizetype before = page.files().size();
        QWidget *tile = page.findChild<QWidget *>(MCPDebugKeys::metadataTile());
        QVERIFY(tile);
        auto *remove = tile->findChild<QToolButton *>();
        QVERIFY(remove);
        clickCentre(remove);
        QCOMPARE(page.files().size(), before - 1);
        // Deferred deletions are carried out only when this event type is asked for or control
        // returns to an outer loop. Without the call the next findChild could still land on the
        // discarded tile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestImageToolScreenFit::compressTilesSurviveRemoveClicks()
{
    ProviderContainer container;
    ImageCompressPage page(container);
    page.resize(1280, 850);
    page.show();
    waitForTask(page.handleDroppedFiles(m_photos));
    QCOMPARE(page.files().size(), 4);
    while (!page.files().isEmpty()) {
        const qsizetype before = page.files().size();
        // findChild hands back a single match, so each round works on whichever tile comes first
        // and the loop goes on until no file is left.
        auto *tile = page.findChild<ImageGridPreview *>();
        QVERIFY(tile);
        auto *remove = tile->findChild<QToolButton *>(MCPDebugKeys::imageGridRemove());
        QVERIFY(remove);
        clickCentre(remove);
        QCOMPARE(page.files().size(), before - 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestImageToolScreenFit::panelsFit_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    // Three tools, three widths and three languages make 27 rows.
    for (const char *tool : {"resize", "rotate", "compress"}) {
        for (int width : {1000, 1280, 1600}) {
            for (const char *language : {"zh_CN", "zh_TW", "en_US"})
                QTest::addRow("%s %d %s", tool, width, language) << tool << width << language;
        }
    }
}

void TestImageToolScreenFit::panelsFit()
{
    QFETCH(QString, tool);
    QFETCH(int, width);
    QFETCH(QString, language);
    const std::unique_ptr<ProviderContainer> container = containerFor(language);
    std::unique_ptr<QWidget> page;
    if (tool == QLatin1String("resize")) {
        // The typed pointer is kept only to call the page's own loader; the unique_ptr owns the
        // page from the next line on.
        auto *resize = new ImageResizePage(*container);
        page.reset(resize);
        waitForTask(resize->loadFile(m_photos.at(0), QStringLiteral("photo_0.jpg")));
    } else if (tool == QLatin1String("rotate")) {
        auto *rotate = new ImageRotatePage(*container);
        page.reset(rotate);
        waitForTask(rotate->loadImage(m_photos.at(0)));
    } else {
        auto *compress = new ImageCompressPage(*container);
        page.reset(compress);
        waitForTask(compress->handleDroppedFiles(m_photos.mid(0, 2)));
    }
    // Sized and shown only after the files are loaded, so the panel is measured with its settings
    // filled in.
    page->resize(width, 850);
    page->show();
    // The scrolling side panel: the shared settings panel, or rotate's own.
    QScrollArea *scroll = nullptr;
    // The rotate page is reached through its output card: the card's parent is the scrolled
    // widget, the next one up the viewport, and the third the scroll area. If that nesting
    // changes, the cast gives null and the check below fails.
    if (auto *panel = page->findChild<SettingsPanel *>())
        scroll = panel->findChild<QScrollArea *>();
    else if (QWidget *card = page->findChild<QWidget *>(MCPDebugKeys::rotateOutputCard()))
        scroll = qobject_cast<QScrollArea *>(card->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(scroll);
    // Layout settles in the event loop, so the test waits for a real viewport width; measuring
    // earlier would report the sizes from before the layout.
    QTRY_VERIFY(scroll->isVisible() && scroll->viewport()->width() > 0);
    QCoreApplication::processEvents();
    // The file name carries no width, so only the middle width is saved; the other rows would
    // overwrite the picture.
    if (width == 1280)
        page->grab().save(Screens::screenshotPath(QStringLiteral("fit_%1_%2.png").arg(tool, language)));
    // Guards against a panel squeezed very narrow, which wrapped labels alone could survive
    // without a fault.
    QVERIFY(scroll->viewport()->width() >= 240);
    const QStringList faults = overflowIn(scroll);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

void TestImageToolScreenFit::stackedListShowsAFullRow_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("820 stacked") << 820;
    QTest::newRow("900") << 900;
}

// Below the settings, the file list still shows one whole row of cards.
void TestImageToolScreenFit::stackedListShowsAFullRow()
{
    QFETCH(int, width);
    const std::unique_ptr<ProviderContainer> container = containerFor(QStringLiteral("zh_CN"));
    ImageCompressPage page(*container);
    // All four photos are loaded, so there are cards to fill a row.
    waitForTask(page.handleDroppedFiles(m_photos));
    page.resize(width, 850);
    page.show();
    QCoreApplication::processEvents();
    // Saved before the checks, so a failing row still leaves its picture behind.
    page.grab().save(Screens::screenshotPath(QStringLiteral("fit_compress_list_%1.png").arg(width)));
    auto *grid = page.findChild<QWidget *>(MCPDebugKeys::compressFileGrid());
    QVERIFY(grid);
    // The first card in child order stands for the first row.
    const QList<QWidget *> cards = grid->findChildren<QWidget *>(MCPDebugKeys::imageGridPreview());
    QVERIFY(!cards.isEmpty());
    QWidget *first = cards.first();
    QTRY_VERIFY(first->isVisible());
    // The visible region is clipped by the ancestors. A card 150 high with its last 30 pixels
    // below the viewport would give a rectangle 120 high and fail.
    QCOMPARE(first->visibleRegion().boundingRect(), first->rect());
}

void TestImageToolScreenFit::composePagesKeepTheirViews_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    // The page's part of a 1024 x 700 and a 1280 x 800 window, beside the sidebar.
    for (const char *tool : {"overlay", "stitch"}) {
        for (const QSize size : {QSize(766, 582), QSize(1022, 682)}) {
            for (const char *language : {"zh_CN", "en_US"})
                QTest::addRow("%s %dx%d %s", tool, size.width(), size.height(), language)
                    << QString::fromLatin1(tool) << size << QString::fromLatin1(language);
        }
    }
}

// With the settings below the pictures, every heading shows whole and the
// pictures keep room to be seen; the page scrolls rather than squeeze them.
void TestImageToolScreenFit::composePagesKeepTheirViews()
{
    QFETCH(QString, tool);
    QFETCH(QSize, size);
    QFETCH(QString, language);
    const std::unique_ptr<ProviderContainer> container = containerFor(language);
    std::unique_ptr<QWidget> page;
    // Both stay null unless the page yields them, and they are checked together before their
    // heights are read.
    QWidget *list = nullptr;
    QWidget *preview = nullptr;
    if (tool == QLatin1String("overlay")) {
        auto *overlay = new ImageOverlayPage(*container);
        page.reset(overlay);
        waitForTask(overlay->addImageFiles(m_photos.mid(0, 3)));
        // The viewport is measured rather than the list itself, so a frame or a horizontal scroll
        // bar does not count as room for layers.
        list = overlay->layerList()->list()->viewport();
        preview = overlay->findChild<OverlayPreview *>();
    } else {
        auto *stitch = new ImageStitchHorizontalPage(*container);
        page.reset(stitch);
        waitForTask(stitch->addImageFiles(m_photos.mid(0, 3)));
        list = stitch->findChild<QWidget *>(MCPDebugKeys::stitchGridFrame());
        preview = stitch->findChild<StitchPreviewBar *>();
    }
    page->resize(size);
    page->show();
    // Waits until the window system has exposed the window, so that the heights read below come
    // from a finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(
        page.get(),
        QStringLiteral("fit_%1_%2x%3_%4.png").arg(tool).arg(size.width()).arg(size.height()).arg(language)));
    QVERIFY(list && preview);
    // The height is passed as the failure message, so a report tells how far below the 100 pixel
    // floor the list fell.
    QVERIFY2(list->height() >= 100, qPrintable(QString::number(list->height())));
    QVERIFY2(preview->height() >= 160, qPrintable(QString::number(preview->height())));
    QStringList cut;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // A label without width is skipped, as a height for zero width would mean nothing.
        if (!label->isVisibleTo(page.get()) || label->text().isEmpty() || label->width() <= 0)
            continue;
        // A wrapped label needs more height the narrower it gets, so it is asked for its present
        // width; the others have a fixed minimum.
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->minimumSizeHint().height();
        if (label->height() < needed)
            cut << QStringLiteral("'%1' %2 of %3").arg(label->text()).arg(label->height()).arg(needed);
        // Nor cut by a box it lies in, up to the view that scrolls it.
        QRect shown = label->rect();
        // The walk stops below the viewport of a scroll area, because what a viewport cuts off can
        // be scrolled into view, while a cut by any box inside it is permanent.
        for (QWidget *up = label->parentWidget(); up && !qobject_cast<QAbstractScrollArea *>(up->parentWidget());
             up = up->parentWidget()) {
            // The box is expressed in the label's coordinates. For a label 20 high placed at y =
            // 90 in a box 100 high, the box ends at row 9, leaving 10 of 20 rows shown.
            shown &= QRect(label->mapFrom(up, QPoint()), up->size());
            if (up == page.get())
                break;
        }
        if (shown.height() < label->height())
            cut << QStringLiteral("'%1' shows %2 of %3").arg(label->text()).arg(shown.height()).arg(label->height());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

void TestImageToolScreenFit::oneLanguagePerScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("language");
    // Three screens in three languages make nine rows.
    for (const char *screen : {"catalogue", "compress", "resize"}) {
        for (const char *language : {"zh_CN", "zh_TW", "en_US"})
            QTest::addRow("%s %s", screen, language) << screen << language;
    }
}

void TestImageToolScreenFit::oneLanguagePerScreen()
{
    QFETCH(QString, screen);
    QFETCH(QString, language);
    const std::unique_ptr<ProviderContainer> container = containerFor(language);
    std::unique_ptr<QWidget> page;
    QStringList fixed; // texts that are Chinese in every language by design
    if (screen == QLatin1String("catalogue")) {
        page = std::make_unique<ImageToolsPage>(*container);
        // Names and descriptions of the categories and their tools are collected from the same
        // source the page is given, so a new tool is exempted without a change here.
        for (const ImageToolCategory &category :
             ImageToolsPage::allCategories(AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor()))) {
            fixed << category.name << category.description;
            for (const ImageToolItem &item : category.tools)
                fixed << item.name << item.description;
        }
    } else if (screen == QLatin1String("compress")) {
        auto *compress = new ImageCompressPage(*container);
        page.reset(compress);
        waitForTask(compress->handleDroppedFiles(m_photos.mid(0, 2)));
    } else {
        auto *resize = new ImageResizePage(*container);
        page.reset(resize);
        waitForTask(resize->loadFile(m_photos.at(0), QStringLiteral("photo_0.jpg")));
    }
    page->resize(1280, 850);
    page->show();
    QCoreApplication::processEvents();
    page->grab().save(Screens::screenshotPath(QStringLiteral("language_%1_%2.png").arg(screen, language)));
    // Texts are read from the shown page, so the check covers what is on screen and not entire
    // translation tables.
    const QStringList texts = Screens::visibleTexts(page.get());
    QVERIFY(!texts.isEmpty());
    QStringList foreign;
    // For English, any Han character is enough to prove a foreign text. Chinese screens need the
    // tables, because Latin letters also occur there rightly, in format names for example.
    if (language == QLatin1String("en_US")) {
        for (const QString &text : texts) {
            if (Screens::hasHan(text) && !fixed.contains(text))
                foreign << text;
        }
    } else {
        // English words of the tables must not show through on a Chinese screen.
        const I18nService english = I18nService::load(tc::LANGUAGE_EN_US);
        const I18nService own =
            I18nService::load(language == QLatin1String("zh_TW") ? tc::LANGUAGE_ZH_TW : tc::LANGUAGE_ZH_CN);
        for (const QString &text : texts) {
            // A reverse lookup from text to key; a text that is no value of the English table
            // gives an empty key and is passed over.
            const QString key = english.translations().key(text);
            // A word that reads the same in both tables is no leak, and asking for three Latin
            // letters in a row lets short units such as KB through.
            if (!key.isEmpty() && own.tr(key) != text
                && text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))))
                foreign << text;
        }
        if (language == QLatin1String("zh_TW")) {
            // Simplified forms of the texts this screen shows in traditional characters.
            const I18nService simplified = I18nService::load(tc::LANGUAGE_ZH_CN);
            for (const QString &text : texts) {
                const QString key = simplified.translations().key(text);
                // A text counts as simplified only when the traditional table has something else
                // under the same key, so texts written alike in both are accepted.
                if (!key.isEmpty() && own.tr(key) != text && !fixed.contains(text))
                    foreign << text;
            }
        }
    }
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral(" | "))));
}

void TestImageToolScreenFit::compressResultsStartAtTop()
{
    ProviderContainer container;
    ImageCompressPage page(container);
    // The window is kept low so that twelve results cannot fit and the view has to scroll.
    page.resize(1000, 600);
    page.show();
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << Fixtures::write(m_dir, QStringLiteral("many_%1.png").arg(i), Fixtures::png(Fixtures::photo(40, 30)));
    // The first run shows that results open at the top; the second shows that the position left at
    // the bottom of the first is not carried over.
    for (int run = 0; run < 2; ++run) {
        waitForTask(page.handleDroppedFiles(many));
        waitForTask(page.startCompress());
        QVERIFY(page.showResults());
        auto *view = page.findChild<QWidget *>(MCPDebugKeys::compressResultsView());
        // Inside a scroll area the widget's parent is the viewport and the viewport's parent is
        // the area itself.
        auto *scroll = qobject_cast<QScrollArea *>(view->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // The range is awaited first, since a position of 0 proves nothing while there is nothing
        // to scroll.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // Read to the bottom, then start again.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Leaves the results for the file view, so the next run can drop and compress the same
        // files again.
        page.findChild<QPushButton *>(MCPDebugKeys::compressContinue())->click();
        QVERIFY(!page.showResults());
    }
}

void TestImageToolScreenFit::compressFailedOpenIsReported()
{
    ProviderContainer container;
    ImageCompressPage page(container);
    page.resize(1280, 850);
    page.show();
    // One file is enough, as only the folder button of the result is of interest.
    waitForTask(page.handleDroppedFiles({m_photos.at(2)}));
    waitForTask(page.startCompress());
    QVERIFY(page.showResults());
    m_platform.opener->result = false;
    // The fake keeps its record for the whole test run, so the test compares against the count
    // before the click instead of expecting one entry.
    const qsizetype asked = m_platform.opener->revealedPaths.size();
    page.findChild<QPushButton *>(MCPDebugKeys::processResultOpenFolder())->click();
    // First the request has to reach the opener, then its refusal has to come back as feedback;
    // both arrive through the event loop and are awaited in turn.
    QTRY_COMPARE(m_platform.opener->revealedPaths.size(), asked + 1);
    QTRY_COMPARE(container.read(appFeedbackProvider)->severity, AppFeedbackSeverity::warning);
    // Copied out of the container, so both comparisons look at the same event.
    const AppFeedbackEvent notice = *container.read(appFeedbackProvider);
    QCOMPARE(notice.severity, AppFeedbackSeverity::warning);
    QCOMPARE(notice.message, QStringLiteral("无法打开文件夹：") + m_dir.path());
    // The opener is shared with the tests that follow, so it is set back to succeed.
    m_platform.opener->result = true;
}

void TestImageToolScreenFit::catalogueFocusChain()
{
    ProviderContainer container;
    Navigator navigator;
    auto *catalogue = new ImageToolsPage(container);
    navigator.setRoot(catalogue);
    navigator.resize(1280, 850);
    navigator.show();
    // Without an active window QApplication::focusWidget() is null, and the key clicks below would
    // have no target.
    QApplication::setActiveWindow(&navigator);
    QVERIFY(QTest::qWaitForWindowActive(&navigator));
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    QStringList expected;
    // The expected Tab order is the quick actions first and then the tools, category by category,
    // in the order the page lists them.
    for (const char *id : {"compress", "resize", "watermark", "convert"})
        expected << MCPDebugKeys::imageToolQuickAction(QString::fromLatin1(id));
    for (const ImageToolCategory &category : ImageToolsPage::allCategories(theme)) {
        for (const ImageToolItem &tool : category.tools)
            expected << MCPDebugKeys::homeFeature(tool.id);
    }
    // The search field stands just before the chain, so the first Tab has to land on the first
    // quick action.
    catalogue->searchField()->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whichever widget holds the focus at that moment, so the chain is walked
        // as a keyboard user would walk it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        visited << focused->objectName();
        // Checked inside the loop because a ring is painted only while its widget has the focus.
        QVERIFY2(paintsRing(focused, theme.colorScheme.primary), qPrintable(focused->objectName()));
    }
    // The whole order is compared at the end, so a stray stop or a swapped pair shows up here.
    QCOMPARE(visited, expected);
    // Enter opens the focused card, Space as well.
    catalogue->findChild<QWidget *>(MCPDebugKeys::homeFeature(QStringLiteral("resize")))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Depth 2 is the catalogue with the opened tool page on top of it.
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::imageResizePage());
    // Going back uncovers the same catalogue, so its cards can be found again for the second key.
    navigator.top()->findChild<QAbstractButton *>(MCPDebugKeys::imageToolBack())->click();
    QCOMPARE(navigator.depth(), 1);
    catalogue->findChild<QWidget *>(MCPDebugKeys::imageToolQuickAction(QStringLiteral("compress")))
        ->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.top()->objectName(), MCPDebugKeys::imageCompressPage());
}

void TestImageToolScreenFit::panelFocusRings_data()
{
    QTest::addColumn<QString>("screen");
    // The start button on a tinted bar, and on the resize page's white one.
    QTest::newRow("compress") << QStringLiteral("compress");
    QTest::newRow("resize") << QStringLiteral("resize");
}

void TestImageToolScreenFit::panelFocusRings()
{
    QFETCH(QString, screen);
    ProviderContainer container;
    std::unique_ptr<QWidget> page;
    if (screen == QLatin1String("compress")) {
        auto *compress = new ImageCompressPage(container);
        page.reset(compress);
        waitForTask(compress->handleDroppedFiles(m_photos.mid(0, 1)));
    } else {
        auto *resize = new ImageResizePage(container);
        page.reset(resize);
        waitForTask(resize->loadFile(m_photos.at(0), QStringLiteral("photo_0.jpg")));
    }
    page->resize(1280, 850);
    page->show();
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    auto *start = page->findChild<QPushButton *>(MCPDebugKeys::actionBottomBarPrimary());
    // The button is awaited because it must be enabled before it can take the focus.
    QTRY_VERIFY(start && start->isVisible() && start->isEnabled());
    if (screen == QLatin1String("compress")) {
        // These two controls stand for the panel's settings on the compress page; the resize row
        // goes straight to the start button.
        const QList<QWidget *> stops{page->findChild<QCheckBox *>(), page->findChild<QSlider *>()};
        for (QWidget *stop : stops) {
            QVERIFY(stop);
            // The probe must find no ring before the focus arrives, otherwise the match after it
            // would prove nothing.
            QVERIFY(!paintsRing(stop, theme.colorScheme.primary));
            stop->setFocus(Qt::TabFocusReason);
            QVERIFY2(paintsRing(stop, theme.colorScheme.primary), stop->metaObject()->className());
        }
    }
    // The filled start button rings in the focus colour, which its fill has
    // too: the fill draws back from the ring, and the line across its edge, on
    // the bar it stands on, crosses a band more than without the focus (a ring
    // of the bar's colour would cross none).
    const int plain = Screens::bandsAcrossLeftEdge(page.get(), start);
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(paintsRing(start, theme.colorScheme.primary));
    // Counted on the same page and button as before, so the focus alone accounts for a difference.
    const int ringed = Screens::bandsAcrossLeftEdge(page.get(), start);
    QVERIFY2(ringed > plain, qPrintable(QStringLiteral("%1 bands, %2 without the focus").arg(ringed).arg(plain)));
    page->grab().save(Screens::screenshotPath(QStringLiteral("focus_%1_start.png").arg(screen)));
}

APP_TEST(TestImageToolScreenFit)
#include "test_image_tool_screen_fit.moc"
