/*
 * Switches theme and language while pages are open and checks that they follow at once, and that
 * texts fit and stay in one language. The helpers read a page in two ways: as lists of its texts,
 * searched for characters of another language, and as a picture of the window, measured for
 * background, contrast and light pixels. The theme tests open pages first, note their branch and
 * name, switch, then return to each branch, so that what they measure was built under the old
 * theme. Most checks poll, because a switch may reach a page some event loop passes later.
 */
#include "shell_harness.h"

#include "core/debug/keys/app.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/keys/settings.h"
#include "core/debug/keys/shell.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_preferences.h"
#include "core/widgets/cards/tool_card.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/settings/ui/pages/log_settings_page.h"
#include "features/settings/ui/pages/version_scope/version_scope_page.h"
#include "features/shell/ui/widgets/app_top_bar.h"
#include "features/shell/ui/widgets/user_menu_button.h"
#include "support/app_test.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QTextLayout>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextEdit>

#include <algorithm>

namespace {

// Ids handed to ImageToolsPage::createToolPage(). The language test and the full run of the theme
// test walk this list, so a tool that is not in it is not covered by either.
const QStringList kImageToolIds{QStringLiteral("resize"),          QStringLiteral("crop"),
                                QStringLiteral("rotate"),          QStringLiteral("watermark"),
                                QStringLiteral("image_watermark"), QStringLiteral("batch_watermark"),
                                QStringLiteral("qrcode_generate"), QStringLiteral("batch_qrcode"),
                                QStringLiteral("qrcode_decode"),   QStringLiteral("barcode"),
                                QStringLiteral("batch_barcode"),   QStringLiteral("compress"),
                                QStringLiteral("strip_exif"),      QStringLiteral("effects"),
                                QStringLiteral("filters"),         QStringLiteral("blur"),
                                QStringLiteral("border"),          QStringLiteral("stitch"),
                                QStringLiteral("overlay"),         QStringLiteral("image_info"),
                                QStringLiteral("exif_info"),       QStringLiteral("color_analysis")};

// Texts that are the same in every language: the languages' own names in
// the language picker, and product and format names.
const QSet<QString> kAllowedTexts{QStringLiteral("简体中文"), QStringLiteral("繁體中文")};

// Characters of the simplified side of the simplified/traditional pairs that
// never stand on the traditional side, less those that are also common in
// traditional texts.
QSet<QChar> simplifiedOnlyCharacters()
{
    // The path comes from a macro. A file that cannot be opened gives an empty set, with which no
    // traditional text would ever look foreign; screensStayInOneLanguage() therefore checks first
    // that the set has content.
    QFile file(QStringLiteral(PINYIN_PAIRS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QChar> simplified;
    QSet<QChar> traditional;
    for (const QString &token :
         QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // A token is a traditional character followed by its simplified form: 國国 puts 國 on the
        // traditional side and 国 on the simplified one. Pairs of equal characters tell nothing and
        // are passed over. size() counts UTF-16 units, so a pair with a character beyond the basic
        // plane is longer than 2 and is passed over too.
        if (token.size() == 2 && token[0] != token[1]) {
            traditional.insert(token[0]);
            simplified.insert(token[1]);
        }
    }
    // Also used in traditional writing, in other senses.
    for (
        const QChar c : QStringLiteral(
            "旋同回克托症暗吃欲郁雕熏凌凶沈面干制出表斗松板卷了注志才千合向致曲谷丑伙御征朴秋尸姜借只咸困冬舍吁折辟系台蒙胡家杰仆佣范"))
        simplified.remove(c);
    // A character can be the simplified form in one token and the traditional one in another. It
    // proves nothing about the language of a text, so it is taken out.
    return simplified - traditional;
}

// What a user reads on a page: labels, buttons, placeholders, tabs and the
// items of drop-downs.
QStringList shownTexts(QWidget *root)
{
    QStringList texts = Screens::visibleTexts(root);
    for (QTabBar *tabs : root->findChildren<QTabBar *>()) {
        // isVisibleTo(root) asks whether the widget would show if root did. It works for a root
        // that is not on screen and still leaves out what is hidden inside it, such as the pages
        // behind other tabs.
        if (tabs->isVisibleTo(root)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
    }
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        if (combo->isVisibleTo(root)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
    }
    for (QPlainTextEdit *edit : root->findChildren<QPlainTextEdit *>()) {
        if (edit->isVisibleTo(root))
            texts << edit->placeholderText();
    }
    for (QTextEdit *edit : root->findChildren<QTextEdit *>()) {
        if (edit->isVisibleTo(root))
            texts << edit->placeholderText();
    }
    texts.removeAll(QString());
    return texts;
}

// The texts of another language than tag: Han characters in English,
// simplified-only characters in traditional Chinese.
QStringList foreignTexts(const QStringList &texts, const QString &tag)
{
    // Built on the first call and kept for the run, so the file is not read again for each page.
    static const QSet<QChar> simplifiedOnly = simplifiedOnlyCharacters();
    QStringList foreign;
    for (const QString &text : texts) {
        // The whole text has to match. A longer sentence that contains one of the allowed names is
        // still checked.
        if (kAllowedTexts.contains(text))
            continue;
        // Only en_US and zh_TW have a rule. For zh_CN the result is always empty, so a run in that
        // language opens the pages but cannot report a text.
        if (tag == QLatin1String("en_US") && Screens::hasHan(text))
            foreign << text;
        // One such character is enough: if the table pairs 壓 with 压, the text 压缩 is foreign in
        // zh_TW, while 壓縮 passes.
        if (tag == QLatin1String("zh_TW")
            && std::any_of(text.begin(), text.end(), [](QChar c) { return simplifiedOnly.contains(c); }))
            foreign << text;
    }
    foreign.removeDuplicates();
    return foreign;
}

// The visible labels with text whose whole box shows on screen.
QList<QLabel *> shownLabels(QWidget *page)
{
    QList<QLabel *> labels;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // A label cut off by a scroll area has a visible region smaller than its own rectangle. It
        // is left out because its pixels in the window picture would be partly those of other
        // widgets. Labels of 4 px or less in either direction are too small to measure.
        if (label->isVisible() && !label->text().trimmed().isEmpty() && label->width() > 4 && label->height() > 4
            && label->visibleRegion().boundingRect() == label->rect())
            labels << label;
    }
    return labels;
}

// The labels of the page drawn below 4.5:1 against their own background.
QStringList weakLabels(const QImage &window, ShellHarness &harness, QWidget *page)
{
    // Works on a picture the caller has taken, so several measurements can share one grab. An
    // entry reads like: title "Image tools" 3.21, with the text cut to 24 characters.
    QStringList weak;
    for (QLabel *label : shownLabels(page)) {
        const double contrast = drawnContrast(window, harness.app.get(), label);
        if (contrast < 4.5)
            weak << QStringLiteral("%1 \"%2\" %3")
                        .arg(label->objectName(), label->text().left(24))
                        .arg(contrast, 0, 'f', 2);
    }
    return weak;
}

// Runs pending events first, so that layouts and style changes already queued are in the picture.
// Use the overload above when a picture is at hand.
QStringList weakLabels(ShellHarness &harness, QWidget *page)
{
    QCoreApplication::processEvents();
    return weakLabels(harness.app->grab().toImage(), harness, page);
}

// The page background's lightness, read at the page's bottom-left corner.
int pageLightness(const QImage &window, ShellHarness &harness, QWidget *page)
{
    // The picture can have more pixels than the window has logical units. With a picture 1920 wide
    // for a window of 1280 the scale is 1.5, and a page at (200, 60) with height 780 is read at
    // (208, 832) * 1.5 = (312, 1248).
    const double scale = double(window.width()) / harness.app->width();
    const QPoint corner = page->mapTo(harness.app.get(), QPoint(8, page->height() - 8)) * scale;
    return window.pixelColor(corner).lightness();
}

// Takes a fresh picture on each call, so a polling check sees the repaint as soon as it has
// happened.
int pageLightness(ShellHarness &harness, QWidget *page)
{
    return pageLightness(harness.app->grab().toImage(), harness, page);
}

// The share of the page's pixels that are light (lightness above 200).
double lightShare(const QImage &window, ShellHarness &harness, QWidget *page)
{
    const double scale = double(window.width()) / harness.app->width();
    // Page and child rectangles are brought into picture pixels with the same scale, since the
    // loops below walk the picture and not the widgets.
    const QRect box(page->mapTo(harness.app.get(), QPoint(0, 0)) * scale, page->size() * scale);
    // Widgets in the user's own colours (a barcode's white card) are not the theme's.
    QList<QRect> own;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        // Widgets carrying the themeFixed property are gathered here; their pixels count neither
        // as light nor towards the total.
        if (child->isVisible() && child->property("themeFixed").toBool())
            own << QRect(child->mapTo(harness.app.get(), QPoint(0, 0)) * scale, child->size() * scale);
    }
    // A page holds few colours: each is measured once.
    QHash<QRgb, bool> lightColours;
    const auto isLight = [&](int x, int y) {
        // The direct read below takes a pixel to be four bytes. A picture of another depth goes
        // through pixelColor(), which knows each format.
        if (window.depth() != 32)
            return window.pixelColor(x, y).lightness() > 200;
        // The raw value serves only as the key of the cache, and the lightness comes from
        // pixelColor(). The byte order and alpha form of the picture therefore do not matter:
        // within one picture equal bits are equal colours.
        const QRgb raw = reinterpret_cast<const QRgb *>(window.constScanLine(y))[x];
        auto known = lightColours.constFind(raw);
        if (known == lightColours.cend())
            known = lightColours.insert(raw, window.pixelColor(x, y).lightness() > 200);
        return *known;
    };
    qint64 light = 0;
    qint64 all = 0;
    // Every second pixel of every second row is read, a quarter of the page: about 272,000 of the
    // 1,088,000 pixels of a 1280 by 850 page. bottom() and right() are the last pixels inside the
    // rectangle, hence the <=.
    for (int y = box.top(); y <= box.bottom(); y += 2) {
        for (int x = box.left(); x <= box.right(); x += 2) {
            if (std::any_of(own.cbegin(), own.cend(), [x, y](const QRect &r) { return r.contains(x, y); }))
                continue;
            ++all;
            if (isLight(x, y))
                ++light;
        }
    }
    // With no pixel counted, as when fixed-colour widgets cover the whole page, the share is 0 and
    // not a division by zero.
    return all ? double(light) / double(all) : 0;
}

// A shown page in one picture of the window: its background, its labels
// below 4.5:1 and, when asked, its share of light pixels.
struct PageLook
{
    int lightness = 0;
    QStringList weak;
    // Stays 0 when it was not asked for, which meets the limit of 0.04 that
    // themeSwitchReachesOpenToolPages() sets in both themes.
    double lightShare = 0;
};

// One round of events and one grab serve all three measurements, so they describe the same moment.
// The overloads that take only the harness would grab the window again for each.
PageLook pageLook(ShellHarness &harness, QWidget *page, bool withLightShare)
{
    QCoreApplication::processEvents();
    const QImage window = harness.app->grab().toImage();
    return {pageLightness(window, harness, page), weakLabels(window, harness, page),
            withLightShare ? lightShare(window, harness, page) : 0};
}

// Types into the page's first text field, as a user would before a switch;
// the text it holds, or nothing when the page has no field.
QString typeIntoFirstField(QWidget *page)
{
    const QString text = QStringLiteral("Orvane 94");
    for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        // A validator might refuse letters or the space, and the field would then not hold the
        // text that is returned. Such fields are skipped along with hidden, disabled and read-only
        // ones.
        if (edit->isVisibleTo(page) && edit->isEnabled() && !edit->isReadOnly() && !edit->validator()) {
            edit->setFocus();
            // Selecting everything makes the typed text replace what was there. holdsTypedText()
            // compares the whole content, so text merely added to the old would not match.
            edit->selectAll();
            QTest::keyClicks(edit, text);
            return text;
        }
    }
    // Reached only when no single-line field was fit to type into.
    for (QPlainTextEdit *edit : page->findChildren<QPlainTextEdit *>()) {
        if (edit->isVisibleTo(page) && !edit->isReadOnly()) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            return text;
        }
    }
    return {};
}

// True when some field of the page holds exactly this text; it does not have to be the field that
// was typed into.
bool holdsTypedText(QWidget *page, const QString &text)
{
    const auto lines = page->findChildren<QLineEdit *>();
    const auto plains = page->findChildren<QPlainTextEdit *>();
    return std::any_of(lines.begin(), lines.end(), [&](QLineEdit *edit) { return edit->text() == text; })
           || std::any_of(plains.begin(), plains.end(),
                          [&](QPlainTextEdit *edit) { return edit->toPlainText() == text; });
}

// Tool pages that make their look in different ways: the image tool frame
// with a settings panel, the watermark, code and stitch editors, the
// analysis pages, the effects tabs.
const QStringList kSwitchImageTools{QStringLiteral("resize"),          QStringLiteral("watermark"),
                                    QStringLiteral("qrcode_generate"), QStringLiteral("barcode"),
                                    QStringLiteral("stitch"),          QStringLiteral("color_analysis"),
                                    QStringLiteral("effects"),         QStringLiteral("batch_watermark")};
const QStringList kSwitchDocumentTools{QStringLiteral("merge_pdf"), QStringLiteral("text_diff"),
                                       QStringLiteral("file_hash")};
const QStringList kSwitchConvertTools{QStringLiteral("convert_image"), QStringLiteral("detect_format")};

// What a catalogue looks like: each widget's sheet and each label's picture,
// in the order the widgets were made.
// A sheet with each rgba() colour written as #aarrggbb, as a switch writes it.
QString hexColours(QString sheet)
{
    static const QRegularExpression rgba(QStringLiteral("rgba\\((\\d+),\\s*(\\d+),\\s*(\\d+),\\s*([0-9.]+)\\)"));
    // The sheet is matched anew after each replacement because the offsets of the old match no
    // longer fit. The loop ends since each pass removes one rgba(): rgba(255, 0, 0, 0.5) becomes
    // #80ff0000, which the pattern does not match.
    for (QRegularExpressionMatch match = rgba.match(sheet); match.hasMatch(); match = rgba.match(sheet)) {
        QColor colour(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        colour.setAlphaF(match.captured(4).toFloat());
        sheet.replace(match.capturedStart(), match.capturedLength(), colour.name(QColor::HexArgb));
    }
    return sheet;
}

// Turns a page into a list of strings so that two catalogues can be compared with ==. Order
// counts, so both need the same widgets in the same tree. Widgets without a sheet or a picture add
// no entry.
QStringList catalogueLook(QWidget *page)
{
    QStringList look;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->styleSheet().isEmpty())
            look << widget->objectName() + QStringLiteral(": ") + hexColours(widget->styleSheet());
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->pixmap().isNull()) {
            const QImage image = label->pixmap().toImage();
            // A hash of the pixel bytes stands for the picture, which is enough to tell an icon
            // drawn in the old colours from one drawn in the new.
            look << widget->objectName() + QStringLiteral(": picture ")
                        + QString::number(qHashBits(image.constBits(), size_t(image.sizeInBytes())));
        }
    }
    return look;
}

} // namespace

// QtTest runs each private slot as a test, and calls the slot with the same name and _data first
// to get its rows. Each test makes its own harness, so no theme or language carries over through
// one.
class TestLiveSwitch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screensStayInOneLanguage_data();
    void screensStayInOneLanguage();
    void themeSwitchReachesOpenPages_data();
    void themeSwitchReachesOpenPages();
    void themeSwitchReachesOpenToolPages_data();
    void themeSwitchReachesOpenToolPages();
    void cataloguesKeepTheirCardsAcrossASwitch();
    void languageSwitchReachesOpenPages();
    void settingsDropDownsFollowALiveSwitch();
    void aboutBoxNamesVersionAndEdition();
    void aboutTextBreaksBetweenWords_data();
    void aboutTextBreaksBetweenWords();
    void brandAndUserPillShowWhole_data();
    void brandAndUserPillShowWhole();
};

void TestLiveSwitch::screensStayInOneLanguage_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

void TestLiveSwitch::screensStayInOneLanguage()
{
    QFETCH(QString, language);
    // An empty set would let the zh_TW row pass without looking at anything.
    QVERIFY(!simplifiedOnlyCharacters().isEmpty());
    ShellHarness harness(QSize(1280, 850), false, {}, language);
    QStringList foreign;
    // Findings are collected and reported together at the end, so one run lists the foreign texts
    // of all the pages.
    const auto check = [&](const QString &where, QWidget *root) {
        for (const QString &text : foreignTexts(shownTexts(root), language))
            foreign << where + QStringLiteral(": ") + text;
    };
    // Takes over the page and deletes it after reading. It is shown and given a round of events
    // first, so that its layout and visibility are settled when the texts are read.
    const auto checkPage = [&](const QString &where, QWidget *page) {
        page->resize(1280, 850);
        page->show();
        QCoreApplication::processEvents();
        check(where, page);
        delete page;
    };

    harness.router().go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
    check(QStringLiteral("image tools"), harness.router().currentPage());
    for (const QString &id : kImageToolIds)
        checkPage(id, ImageToolsPage::createToolPage(harness.scope, id));

    harness.router().go(QStringLiteral("/document-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::documentToolsPage());
    check(QStringLiteral("document tools"), harness.router().currentPage());
    // The tools come from the page's own groups, so a tool added there is checked here without a
    // change to this test.
    for (const DocumentToolGroup &group : DocumentToolsPage::groups(ThemeContextX::of(), &harness.scope)) {
        for (const DocumentToolEntry &tool : group.tools)
            checkPage(tool.id, DocumentToolsPage::createToolPage(harness.scope, tool.id));
    }

    harness.router().go(QStringLiteral("/settings"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    check(QStringLiteral("settings"), harness.router().currentPage());
    checkPage(QStringLiteral("log settings"), new LogSettingsPage(harness.scope));
    checkPage(QStringLiteral("licences"), new OpenSourceLicensesPage(harness.scope));
    checkPage(QStringLiteral("version scope"), new VersionScopeAndDataPage(harness.scope, std::nullopt));
    check(QStringLiteral("shell"), harness.shell());

    QVERIFY2(foreign.isEmpty(), qPrintable(language + QStringLiteral(":\n") + foreign.join(QLatin1Char('\n'))));
}

void TestLiveSwitch::themeSwitchReachesOpenPages_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// Pages built in the light theme follow a switch to dark and back at once:
// the catalogue, the document tools, a tool page above the catalogue and the
// chat page.
void TestLiveSwitch::themeSwitchReachesOpenPages()
{
    QFETCH(QString, language);
    ShellHarness harness(QSize(1280, 850), false, {}, language);
    AppRouter &router = harness.router();
    router.go(QStringLiteral("/document-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::documentToolsPage());
    // The branch numbers are kept because goBranch() brings back the stack a branch had. The test
    // needs that to meet the old pages again.
    const int documentsBranch = router.currentBranch();
    router.go(QStringLiteral("/llm"));
    QTRY_VERIFY(router.currentPage());
    const QString chatName = harness.pageName();
    const int chatBranch = router.currentBranch();
    router.go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
    const int imagesBranch = router.currentBranch();
    auto *catalogue = qobject_cast<ImageToolsPage *>(router.currentPage());
    QVERIFY(catalogue);
    QVERIFY(catalogue->navigateToTool(QStringLiteral("compress")));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageCompressPage());
    // The pages must have been built in the light theme, or the switch to dark would prove
    // nothing.
    QVERIFY(!ThemeContextX::of().colorScheme.isDark());

    // Each stop is shown again with the stack its branch kept, so the pages
    // checked are the ones built before the switch.
    struct Stop
    {
        int branch;
        QString page;
        QString shot;
    };
    const QList<Stop> stops{{imagesBranch, MCPDebugKeys::imageCompressPage(), QStringLiteral("compress")},
                            {documentsBranch, MCPDebugKeys::documentToolsPage(), QStringLiteral("document_tools")},
                            {chatBranch, chatName, QStringLiteral("chat")}};
    // Dark comes first because the application starts light, so each round is a real change.
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const bool dark = mode == ThemeMode::dark;
        auto set = harness.root.notifier(themeModeProvider).set(mode);
        QTRY_COMPARE(ThemeContextX::of().colorScheme.isDark(), dark);
        for (const Stop &stop : stops) {
            router.goBranch(stop.branch);
            QTRY_COMPARE(harness.pageName(), stop.page);
            QWidget *page = router.currentPage();
            // A background below 80 counts as dark and one above 200 as light, so a page stuck on
            // a middle grey fails in both themes. Each retry takes a new picture.
            QTRY_VERIFY2(dark ? pageLightness(harness, page) < 80 : pageLightness(harness, page) > 200,
                         qPrintable(stop.page));
            QStringList weak;
            // The list is filled inside the condition, so each retry measures again and the
            // message names the labels of the last attempt.
            QTRY_VERIFY2((weak = weakLabels(harness, page)).isEmpty(),
                         qPrintable(stop.page + QStringLiteral(": ") + weak.join(QStringLiteral(", "))));
            if (dark)
                Screens::shoot(harness.app.get(), QStringLiteral("live_dark_%1_%2.png").arg(stop.shot, language));
        }
        // The catalogue below the tool page follows too.
        router.goBranch(imagesBranch);
        // Takes the tool page off the stack and so uncovers the catalogue, which lay hidden below
        // it during the switch.
        Navigator::of(catalogue)->pop();
        QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
        QWidget *page = router.currentPage();
        QTRY_VERIFY2(dark ? pageLightness(harness, page) < 80 : pageLightness(harness, page) > 200, "catalogue");
        QStringList weak;
        QTRY_VERIFY2((weak = weakLabels(harness, page)).isEmpty(),
                     qPrintable(QStringLiteral("catalogue: ") + weak.join(QStringLiteral(", "))));
        if (dark)
            Screens::shoot(harness.app.get(), QStringLiteral("live_dark_catalogue_%1.png").arg(language));
        // The tool page is put back because the next round expects it on top when it returns to
        // this branch.
        QVERIFY(catalogue->navigateToTool(QStringLiteral("compress")));
        QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageCompressPage());
    }
}

// A switch re-colours the catalogues' cards instead of building them again,
// and they end in the colours a catalogue built in the new theme has: the
// image catalogue below a tool page (it catches up in the passes after the
// switch), the document and convert catalogues in their branches.
void TestLiveSwitch::cataloguesKeepTheirCardsAcrossASwitch()
{
    ShellHarness harness(QSize(1280, 850), false, {}, QStringLiteral("zh_CN"));
    AppRouter &router = harness.router();
    struct Catalogue
    {
        QString location;
        QString page;
        // Makes a fresh page without a parent; whoever calls it owns the result. It is called
        // after the switch, so what it builds has the new colours from the start.
        std::function<QWidget *()> build;
        QPointer<QWidget> widget;
        // Weak pointers: one that turns null shows that a card was destroyed and not re-coloured.
        QList<QPointer<QWidget>> cards;
    };
    QList<Catalogue> catalogues{
        {QStringLiteral("/document-tools"), MCPDebugKeys::documentToolsPage(),
         [&] { return new DocumentToolsPage(harness.scope); }},
        {QStringLiteral("/convert"), MCPDebugKeys::convertPage(), [&] { return new ConvertPage(harness.scope); }},
        {QStringLiteral("/image-tools"), MCPDebugKeys::imageToolsPage(),
         [&] { return new ImageToolsPage(harness.scope); }}};
    for (Catalogue &catalogue : catalogues) {
        router.go(catalogue.location);
        QTRY_COMPARE(harness.pageName(), catalogue.page);
        catalogue.widget = router.currentPage();
        for (QWidget *card : catalogue.widget->findChildren<QWidget *>()) {
            // QLabel derives from QFrame, so the labels of the cards are tracked along with their
            // frames.
            if (qobject_cast<QFrame *>(card) || qobject_cast<ToolSection *>(card))
                catalogue.cards << card;
        }
        // With an empty list the later loop over the cards would pass without checking a thing.
        QVERIFY(!catalogue.cards.isEmpty());
    }
    // The image catalogue has to stay last in the list: the router is on it when the loop ends, so
    // the tool page opens above it.
    auto *images = qobject_cast<ImageToolsPage *>(catalogues.last().widget.data());
    QVERIFY(images->navigateToTool(QStringLiteral("resize")));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageResizePage());

    auto set = harness.root.notifier(themeModeProvider).set(ThemeMode::dark);
    QTRY_VERIFY(ThemeContextX::of().colorScheme.isDark());
    for (const Catalogue &catalogue : std::as_const(catalogues)) {
        std::unique_ptr<QWidget> built(catalogue.build());
        built->resize(catalogue.widget->size());
        const QStringList expected = catalogueLook(built.get());
        // The expected look is taken once from the fresh page, while the open one is read again on
        // each retry until it has caught up.
        QTRY_COMPARE(catalogueLook(catalogue.widget), expected);
        for (const QPointer<QWidget> &card : catalogue.cards)
            QVERIFY2(card, qPrintable(catalogue.page));
    }
    Navigator::of(images)->pop();
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
    QVERIFY(router.currentPage()->isVisible());
    std::unique_ptr<QWidget> built(catalogues.last().build());
    built->resize(images->size());
    // Compared without waiting: once the catalogue is back on top it must already have its final
    // colours.
    QCOMPARE(catalogueLook(images), catalogueLook(built.get()));
}

void TestLiveSwitch::themeSwitchReachesOpenToolPages_data()
{
    QTest::addColumn<QString>("language");
    // True only for zh_CN, which opens the full lists; the other languages open the shorter lists
    // defined above. This keeps the run short while each language still meets each kind of page.
    QTest::addColumn<bool>("everyPage");
    // Every tool page once, the pages that make their look differently in each language.
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << (tag == QLatin1String("zh_CN"));
}

// Tool pages left open in their branches follow a switch at once and keep
// what the user typed: they are opened in the light theme, checked in the
// dark one from the top of each stack down, then opened again in the dark
// theme and checked in the light one.
void TestLiveSwitch::themeSwitchReachesOpenToolPages()
{
    QFETCH(QString, language);
    QFETCH(bool, everyPage);
    ShellHarness harness(QSize(1280, 850), false, {}, language);
    QStringList imageTools = kSwitchImageTools;
    QStringList documentTools = kSwitchDocumentTools;
    QStringList convertTools = kSwitchConvertTools;
    if (everyPage) {
        imageTools = kImageToolIds;
        documentTools.clear();
        for (const DocumentToolGroup &group : DocumentToolsPage::groups(ThemeContextX::of(), &harness.scope)) {
            for (const DocumentToolEntry &tool : group.tools)
                documentTools << tool.id;
        }
        convertTools << QStringLiteral("batch_convert_image");
    }
    AppRouter &router = harness.router();
    router.go(QStringLiteral("/convert"));
    QTRY_VERIFY(router.currentPage() && qobject_cast<ConvertPage *>(router.currentPage()));
    const int convertBranch = router.currentBranch();
    auto *convert = qobject_cast<ConvertPage *>(router.currentPage());
    const QString convertName = harness.pageName();
    router.go(QStringLiteral("/document-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::documentToolsPage());
    const int documentsBranch = router.currentBranch();
    QWidget *documents = router.currentPage();
    router.go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
    const int imagesBranch = router.currentBranch();
    QWidget *catalogue = router.currentPage();

    struct Opened
    {
        QString name;
        QString shot;
        // Empty when nothing was typed, and the check for kept text is then left out.
        QString typed;
    };
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        const bool dark = mode == ThemeMode::dark;
        // The pages about to be opened must be built in the opposite theme, which the start gives
        // the first round and the first round gives the second.
        QVERIFY(ThemeContextX::of().colorScheme.isDark() != dark);
        // Each branch's stack from its root up, opened before the switch.
        QList<QPair<int, QList<Opened>>> stacks;
        // A failed check in this lambda leaves only the lambda. The test therefore asks
        // currentTestFailed() after the three calls and stops there.
        const auto open = [&](int branch, QWidget *root, const QStringList &ids, auto create) {
            router.goBranch(branch);
            QList<Opened> opened;
            for (const QString &id : ids) {
                QWidget *page = create(id);
                QVERIFY2(page, qPrintable(id));
                // A page made by createToolPage() has no parent and is pushed here. One that
                // already sits in a stack has a parent and must not be pushed a second time.
                if (!page->parent())
                    QVERIFY(Navigator::pushFrom(root, page));
                // Waits until the page is on top before the next is made, so the stack grows in
                // the order of the ids.
                QTRY_VERIFY(router.currentPage() == page);
                QCoreApplication::processEvents();
                // Typed text in some document tools guards leaving the branch; the
                // representative pages keep what is typed.
                opened << Opened{page->objectName(), id, everyPage ? QString() : typeIntoFirstField(page)};
            }
            stacks << qMakePair(branch, opened);
        };
        open(imagesBranch, catalogue, imageTools,
             [&](const QString &id) { return ImageToolsPage::createToolPage(harness.scope, id); });
        open(documentsBranch, documents, documentTools,
             [&](const QString &id) { return DocumentToolsPage::createToolPage(harness.scope, id); });
        open(convertBranch, convert, convertTools, [&](const QString &id) -> QWidget * {
            // The convert page opens the tool itself and the page is not handed back by this call,
            // so it is read from the router once pending events have run.
            convert->openTool(id);
            QCoreApplication::processEvents();
            return router.currentPage() != convert->parentWidget() ? router.currentPage() : nullptr;
        });
        QVERIFY(!QTest::currentTestFailed());

        auto set = harness.root.notifier(themeModeProvider).set(mode);
        QTRY_COMPARE(ThemeContextX::of().colorScheme.isDark(), dark);
        for (const auto &[branch, opened] : std::as_const(stacks)) {
            router.goBranch(branch);
            // Only the top page of a stack shows, so the list is walked backwards: pages opened as
            // a, b, c are checked as c, b, a, and each pop uncovers the next.
            for (auto page = opened.crbegin(); page != opened.crend(); ++page) {
                QTRY_COMPARE(harness.pageName(), page->name);
                QWidget *shown = router.currentPage();
                const QString where = page->shot + QStringLiteral(" (") + page->name + QStringLiteral(")");
                // Dark means dark throughout: text, icons and a few marks may be light.
                PageLook look;
                // All three measures have to hold in the same picture. In the dark theme a page
                // with background 30, no weak label and 2 % light pixels passes; with 5 %, as when
                // one panel stayed light, it fails.
                const auto looksRight = [&] {
                    look = pageLook(harness, shown, dark);
                    return (dark ? look.lightness < 80 : look.lightness > 200) && look.weak.isEmpty()
                           && look.lightShare < 0.04;
                };
                QTRY_VERIFY2(
                    looksRight(),
                    qPrintable(
                        where
                        + QStringLiteral(": background %1, %2 light, weak: ").arg(look.lightness).arg(look.lightShare)
                        + look.weak.join(QStringLiteral(", "))));
                if (dark)
                    Screens::shoot(harness.app.get(), QStringLiteral("live_dark_%1_%2.png").arg(page->shot, language));
                if (!page->typed.isEmpty())
                    QVERIFY2(holdsTypedText(shown, page->typed), qPrintable(where));
                // The page fades out over the next one: check that one when it is gone.
                const QPointer<QWidget> popped = shown;
                QVERIFY(Navigator::of(shown)->pop());
                // Waits until the popped page is destroyed, so that it cannot still lie over the
                // next one when that is measured.
                QTRY_VERIFY(popped.isNull());
            }
        }
        router.goBranch(convertBranch);
        // The stacks are back to their root pages here, which the next round needs to open the
        // tools again.
        QTRY_COMPARE(harness.pageName(), convertName);
    }
}

// Open pages take the new language at once: the catalogue's title, search
// hint and tool names, the document tools' groups and the page title.
void TestLiveSwitch::languageSwitchReachesOpenPages()
{
    ShellHarness harness;
    AppRouter &router = harness.router();
    router.go(QStringLiteral("/document-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::documentToolsPage());
    QWidget *documents = router.currentPage();
    router.go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::imageToolsPage());
    QWidget *images = router.currentPage();
    auto *search = images->findChild<QLineEdit *>(MCPDebugKeys::imageToolsSearch());
    // The hint is Chinese before the switch, so the English one below can only come from the
    // switch.
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索图片工具..."));

    auto set = harness.scope.notifier(languageProvider).set(tessaramundelion::common::LANGUAGE_EN_US);
    QTRY_COMPARE(search->placeholderText(), QStringLiteral("Search image tools..."));
    QTRY_COMPARE(images->findChild<QLabel *>(MCPDebugKeys::imageToolsTitle())->text(), QStringLiteral("Image tools"));
    QTRY_VERIFY(foreignTexts(shownTexts(images), QStringLiteral("en_US")).isEmpty());
    // The top bar's title is a text of its own, spelled with a capital T, and not the "Image
    // tools" of the page's heading.
    QCOMPARE(harness.shell()->findChild<AppTopBar *>()->title(), QStringLiteral("Image Tools"));
    router.go(QStringLiteral("/document-tools"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::documentToolsPage());
    // This page was in a hidden branch during the switch. The pointer from before it is read
    // again, so the page itself must have taken the new texts.
    QTRY_VERIFY2(foreignTexts(shownTexts(documents), QStringLiteral("en_US")).isEmpty(),
                 qPrintable(foreignTexts(shownTexts(documents), QStringLiteral("en_US")).join(QLatin1Char(','))));
}

// The language chosen on the settings page re-texts every item of its
// drop-downs, the shown ones too.
void TestLiveSwitch::settingsDropDownsFollowALiveSwitch()
{
    ShellHarness harness;
    harness.router().go(QStringLiteral("/settings"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    QWidget *settings = harness.router().currentPage();
    auto *mode = settings->findChild<QComboBox *>(MCPDebugKeys::settingsThemeModeDropdown());
    QVERIFY(mode);
    QCOMPARE(mode->itemText(0), QStringLiteral("跟随系统"));
    auto *language = settings->findChild<QWidget *>(MCPDebugKeys::settingsLanguageTile())->findChild<QComboBox *>();
    QVERIFY(language);
    // Looked up by the stored language value and not by the shown text, so the order and wording
    // of the items do not matter.
    const int traditional = language->findData(int(tessaramundelion::common::LANGUAGE_ZH_TW));
    QVERIFY(traditional >= 0);
    language->setCurrentIndex(traditional);
    // QComboBox emits activated() only when a user picks an item. setCurrentIndex() does not, so
    // the signal is sent by hand to act as the user's choice.
    Q_EMIT language->activated(traditional);
    QTRY_COMPARE(harness.scope.read(effectiveI18nProvider)->language(), tessaramundelion::common::LANGUAGE_ZH_TW);
    QTRY_COMPARE(mode->currentText(), QStringLiteral("跟隨系統"));
    // This item is not the chosen one, so it shows that the list was re-texted as a whole and not
    // just its current line.
    QCOMPARE(mode->itemText(1), QStringLiteral("淺色"));
    QTRY_VERIFY2(foreignTexts(shownTexts(settings), QStringLiteral("zh_TW")).isEmpty(),
                 qPrintable(foreignTexts(shownTexts(settings), QStringLiteral("zh_TW")).join(QLatin1Char(','))));
    QVERIFY(Screens::shoot(harness.app.get(), QStringLiteral("live_settings_zh_TW.png")));
}

// The About box names the product, its version and edition, and leads to the
// licences.
void TestLiveSwitch::aboutBoxNamesVersionAndEdition()
{
    ShellHarness harness(QSize(1280, 850), false, {}, QStringLiteral("en_US"));
    harness.app->findChild<QAction *>(MCPDebugKeys::menuAbout())->trigger();
    QMessageBox *box = nullptr;
    // The lookup is repeated because the box may appear only after trigger() has returned; the
    // assignment inside the condition keeps the one that is found.
    QTRY_VERIFY((box = harness.app->findChild<QMessageBox *>(MCPDebugKeys::aboutDialog())));
    QCOMPARE(box->text(), QStringLiteral("Orvane"));
    QVERIFY2(box->informativeText().contains(QStringLiteral("Version 1.0.0")), qPrintable(box->informativeText()));
    QVERIFY2(box->informativeText().contains(QStringLiteral("Lite edition")), qPrintable(box->informativeText()));
    auto *licences = box->findChild<QPushButton *>(MCPDebugKeys::aboutLicenses());
    QVERIFY(licences);
    QCOMPARE(licences->text(), QStringLiteral("Open-source licences"));
    licences->click();
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::licensesPage());
}

void TestLiveSwitch::aboutTextBreaksBetweenWords_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// The About box's text, laid out as its label lays it out, breaks a line only
// at a space or after a Chinese punctuation mark: never inside a word, and
// Chinese words are not split between two lines either.
void TestLiveSwitch::aboutTextBreaksBetweenWords()
{
    QFETCH(QString, language);
    ShellHarness harness(QSize(1280, 800), false, {}, language);
    harness.app->findChild<QAction *>(MCPDebugKeys::menuAbout())->trigger();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = harness.app->findChild<QMessageBox *>(MCPDebugKeys::aboutDialog())));
    QTRY_VERIFY(box->isVisible());
    QCoreApplication::processEvents();
    QLabel *label = nullptr;
    for (QLabel *candidate : box->findChildren<QLabel *>()) {
        // The label is found by its content, as QMessageBox offers no accessor for the label that
        // shows the informative text.
        if (candidate->text() == box->informativeText())
            label = candidate;
    }
    QVERIFY(label && label->isVisible());
    QVERIFY(Screens::shoot(box, QStringLiteral("about_%1.png").arg(language)));
    const QString punctuation = QStringLiteral("，。：；、！？）");
    const int room = label->contentsRect().width();
    int lines = 0;
    // QTextLayout lays out one paragraph at a time, so the text is split at its line breaks and
    // each part is wrapped on its own.
    for (const QString &paragraph : box->informativeText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line is read: it decides how much text the line
            // takes, and with it where the next one starts.
            line.setLineWidth(room);
            ++lines;
            const int end = line.textStart() + line.textLength();
            // The last line of a paragraph ends with the text and not at a break. An empty
            // paragraph, with end and size both 0, stops here too, before index -1 could be read.
            if (end >= paragraph.size())
                continue;
            // The last character on the line. A line that starts at 0 and is 18 long ends at 18,
            // so index 17 is looked at; a space at which the line breaks still belongs to that
            // line.
            const QChar before = paragraph.at(end - 1);
            QVERIFY2(
                before.isSpace() || punctuation.contains(before),
                qPrintable(QStringLiteral("%1 | %2 at %3 px").arg(paragraph.left(end), paragraph.mid(end)).arg(room)));
        }
        layout.endLayout();
    }
    // The label has room for every line it lays out.
    QVERIFY2(label->height() >= lines * label->fontMetrics().lineSpacing(),
             qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines).arg(label->height())));
    box->close();
}

void TestLiveSwitch::brandAndUserPillShowWhole_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

// The sidebar's slogan and the signed-out user pill are whole at 1280 in
// every language: the slogan wraps, the pill is as wide as its name.
void TestLiveSwitch::brandAndUserPillShowWhole()
{
    QFETCH(QString, language);
    ShellHarness harness(QSize(1280, 850), false, {}, language);
    QCoreApplication::processEvents();
    auto *slogan = harness.shell()->findChild<QLabel *>(MCPDebugKeys::navigationBrandSlogan());
    QVERIFY(slogan && slogan->isVisible());
    // The rectangle the slogan needs when it wraps at the label's own width. Too many lines show
    // as too much height, and a single word that is too long shows as too much width.
    const QRect needed =
        slogan->fontMetrics().boundingRect(slogan->rect(), Qt::TextWordWrap | Qt::AlignCenter, slogan->text());
    QVERIFY2(needed.width() <= slogan->width() && needed.height() <= slogan->height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(slogan->width())
                            .arg(slogan->height())));

    auto *pill = harness.shell()->findChild<UserMenuButton *>(MCPDebugKeys::userMenuButton());
    QVERIFY(pill && pill->isVisible());
    // The name is measured at 14 px in demi-bold, not in the widget's own font. The measurement is
    // only right while this agrees with how the pill paints the name.
    QFont nameFont = pill->font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    // The name is painted after the avatar (4 + 36 + 10) and before the arrow (34).
    const int room = pill->width() - (4 + 36 + 10) - 34;
    // A pill 170 px wide leaves 170 - 50 - 34 = 86 px for the name. The fallback text is empty,
    // and the check below keeps an empty name from passing as one that needs 0 px.
    const QString signedOut = i18n::tr(&harness.scope, QStringLiteral("auth.not_logged_in"), QString());
    QVERIFY(!signedOut.isEmpty());
    const int needs = QFontMetrics(nameFont).horizontalAdvance(signedOut);
    QVERIFY2(needs <= room, qPrintable(QStringLiteral("%1 needs %2, has %3").arg(signedOut).arg(needs).arg(room)));
}

APP_TEST(TestLiveSwitch)
#include "test_live_switch.moc"
