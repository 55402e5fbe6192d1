/*
 * Checks that a theme switch re-colours what was built in the old theme. ThemeRestyle maps old
 * role colours to new ones inside style sheet text, and ThemeContextX::apply uses a switch to
 * update widgets, icons and the application palette. Shown widgets change at once with few style
 * changes, while a page hidden at the switch waits until it is shown. The application theme is
 * shared by the cases, so each widget case applies its starting theme first and goes back to light
 * at the end.
 */
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_restyle.h"
#include "core/widgets/icons/app_icons.h"
#include "support/app_test.h"

#include <QtCore/QSet>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

ThemeData lightMinimal()
{
    return AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

ThemeData darkMinimal()
{
    return AppTheme::darkThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

// Gives #AARRGGBB, the form in which ThemeRestyle writes a replaced colour, so expected sheets can
// be compared as plain text.
QString argbText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Works on its own copy, so the role colour passed in keeps its opacity.
QColor faded(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Counts the style changes Qt sends to the widgets it is given.
class RestylePolishCount final : public QObject
{
public:
    // The filter sits on the application object and therefore sees the events of all widgets in
    // this thread. Create the counter after showing the widgets, or their first polish is counted
    // too.
    explicit RestylePolishCount(QList<QWidget *> widgets)
        : m_widgets(widgets.begin(), widgets.end())
    {
        qApp->installEventFilter(this);
    }
    ~RestylePolishCount() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // One widget can add several counts, which is how repeated polishing becomes visible.
        // Returning false lets the event go on to its widget, so counting does not alter what is
        // measured.
        if (event->type() == QEvent::StyleChange && m_widgets.contains(watched))
            ++m_count;
        return false;
    }

private:
    // A set keeps the lookup cheap, as the filter runs for each event in the application. The
    // pointers are used just for comparison.
    QSet<QObject *> m_widgets;
    int m_count = 0;
};

// A shown window holding a page that was shown and then hidden, as a page
// left below another in its branch: a labelled card, an icon, a button.
struct HiddenPageWindow
{
    // Colours are taken from the light theme, so that theme must be the applied one before this is
    // constructed. The child widgets belong to the window by parentage and go with it.
    HiddenPageWindow()
    {
        const ThemeData a = lightMinimal();
        auto *layout = new QVBoxLayout(&window);
        page = new QWidget(&window);
        page->setStyleSheet(QStringLiteral("background: %1;").arg(argbText(a.colorScheme.surface)));
        layout->addWidget(page);
        auto *column = new QVBoxLayout(page);
        label = new QLabel(QStringLiteral("Text"), page);
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(argbText(a.colorScheme.onSurface)));
        column->addWidget(label);
        // Starts without a sheet; a case gives it one while the page is hidden.
        rewritten = new QLabel(QStringLiteral("Made again"), page);
        column->addWidget(rewritten);
        icon = new QLabel(page);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("image"), a.colorScheme.onSurfaceVariant, 20));
        column->addWidget(icon);
        swatch = new QWidget(page);
        // The property must keep the restyle away from this widget. Its sheet uses the same
        // surface colour as the page, so a restyle that ignored the property would visibly change
        // it.
        swatch->setProperty("themeFixed", true);
        swatch->setStyleSheet(QStringLiteral("background: %1;").arg(argbText(a.colorScheme.surface)));
        column->addWidget(swatch);
        window.resize(200, 200);
        window.show();
        // The page has to be really shown and polished in the first theme before it is hidden. The
        // window stays visible, so a later show() of the page takes effect immediately.
        QCoreApplication::processEvents();
        page->hide();
    }

    QWidget window;
    QWidget *page = nullptr;
    QLabel *label = nullptr;
    QLabel *rewritten = nullptr;
    QLabel *icon = nullptr;
    QWidget *swatch = nullptr;
};

} // namespace

class TestThemeRestyle final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row builds one template twice, from light roles and from dark roles, so the expected
    // text follows the theme definitions instead of repeating hex values.
    void sheetTakesTheNewRoles_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        const ThemeData a = lightMinimal();
        const ThemeData b = darkMinimal();
        const ColorScheme &x = a.colorScheme;
        const ColorScheme &y = b.colorScheme;
        QTest::newRow("label colour")
            << QStringLiteral("QLabel { color: %1; background: transparent; }").arg(argbText(x.onSurface))
            << QStringLiteral("QLabel { color: %1; background: transparent; }").arg(argbText(y.onSurface));
        QTest::newRow("card by object name") << QStringLiteral("#card { background: %1; border: 1px solid %2; }")
                                                    .arg(argbText(x.surface), argbText(a.divider.color))
                                             << QStringLiteral("#card { background: %1; border: 1px solid %2; }")
                                                    .arg(argbText(y.surface), argbText(b.divider.color));
        // A role is recognised by its red, green and blue, and the opacity in the sheet is kept:
        // primary at 10% becomes the new primary at 10%.
        QTest::newRow("own opacity kept") << QStringLiteral("background: %1;").arg(argbText(faded(x.primary, 0.1)))
                                          << QStringLiteral("background: %1;").arg(argbText(faded(y.primary, 0.1)));
        // The functional form is understood as well, but its replacement is written in hex, so the
        // notation changes while the opacity of one half stays.
        QTest::newRow("rgba with a fraction") << QStringLiteral("color: rgba(%1, %2, %3, 0.5);")
                                                     .arg(x.onSurface.red())
                                                     .arg(x.onSurface.green())
                                                     .arg(x.onSurface.blue())
                                              << QStringLiteral("color: %1;").arg(argbText(faded(y.onSurface, 0.5)));
        // Six digits carry no alpha; the replacement is written with eight, using the full value
        // of the new role.
        QTest::newRow("six digits")
            << QStringLiteral("QPushButton:checked { background: %1; }").arg(x.primaryContainer.name())
            << QStringLiteral("QPushButton:checked { background: %1; }").arg(argbText(y.primaryContainer));
        QTest::newRow("no role colour") << QStringLiteral("QLabel { background: #ff123457; color: white; }")
                                        << QStringLiteral("QLabel { background: #ff123457; color: white; }");
        // #abc is also a valid three-digit colour. Here it names an object before the braces, and
        // changing it would detach the rule from its widget.
        QTest::newRow("selector that looks like a colour")
            << QStringLiteral("#abc:hover { border: 0px; }") << QStringLiteral("#abc:hover { border: 0px; }");
    }

    // A sheet made in the light theme reads as if made in the dark one.
    void sheetTakesTheNewRoles()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        QCOMPARE(ThemeRestyle(lightMinimal(), darkMinimal()).sheet(sheet), expected);
    }

    // A colour two roles share in the old theme goes by what it paints: a
    // text colour takes the text role, a fill the fill role.
    void sharedColourGoesByProperty()
    {
        const ThemeData a = lightMinimal();
        const ThemeData b = darkMinimal();
        // States the precondition: if the two roles stopped sharing a colour, the check below
        // would no longer test how a shared colour is resolved. The comparison leaves alpha out.
        QCOMPARE(a.colorScheme.surface.rgb(), a.colorScheme.onPrimary.rgb());
        const ThemeRestyle restyle(a, b);
        const QString white = argbText(a.colorScheme.surface);
        // The same text fills both places in the old sheet, yet two different roles are expected:
        // background goes to surface and color to onPrimary.
        QCOMPARE(restyle.sheet(QStringLiteral("QPushButton { background: %1; color: %1; }").arg(white)),
                 QStringLiteral("QPushButton { background: %1; color: %2; }")
                     .arg(argbText(b.colorScheme.surface), argbText(b.colorScheme.onPrimary)));
    }

    void sameThemeChangesNothing()
    {
        const ThemeRestyle restyle(lightMinimal(), lightMinimal());
        // Two equal themes leave nothing to replace, and the sheet must come back character for
        // character.
        QVERIFY(restyle.isEmpty());
        const QString sheet =
            QStringLiteral("QLabel { color: %1; }").arg(argbText(lightMinimal().colorScheme.onSurface));
        QCOMPARE(restyle.sheet(sheet), sheet);
    }

    // Applying a theme re-colours open widgets' sheets and icons, and leaves
    // widgets that show their own colours alone.
    void applyRestylesOpenWidgets()
    {
        // Sets a known starting theme, since the switch is measured from whatever theme is applied
        // at that moment.
        ThemeContextX::apply(lightMinimal());
        const ThemeData a = lightMinimal();
        QWidget page;
        auto *label = new QLabel(QStringLiteral("Text"), &page);
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(argbText(a.colorScheme.onSurface)));
        auto *icon = new QLabel(&page);
        icon->setPixmap(AppIcons::pixmap(QStringLiteral("image"), a.colorScheme.onSurfaceVariant, 20));
        auto *button = new QPushButton(&page);
        button->setIcon(AppIcons::icon(QStringLiteral("add"), a.colorScheme.onPrimary, 18));
        auto *swatch = new QWidget(&page);
        // Given the surface colour of the old theme on purpose: without the property this sheet
        // would be replaced.
        swatch->setProperty("themeFixed", true);
        const QString own = QStringLiteral("background: %1;").arg(argbText(a.colorScheme.surface));
        swatch->setStyleSheet(own);

        ThemeContextX::apply(darkMinimal());
        const ThemeData b = darkMinimal();
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color: %1; }").arg(argbText(b.colorScheme.onSurface)));
        // An icon is found again by the cache key of its pixmap, which leads to the colour and
        // size it was drawn with. The test can thus check the colour without reading pixels, and
        // see that the size stays 20.
        const auto iconRecipe = AppIcons::recipeOf(icon->pixmap().cacheKey());
        QVERIFY(iconRecipe);
        QCOMPARE(iconRecipe->color, b.colorScheme.onSurfaceVariant);
        QCOMPARE(iconRecipe->size, 20);
        const auto buttonRecipe = AppIcons::recipeOf(button->icon().cacheKey());
        QVERIFY(buttonRecipe);
        QCOMPARE(buttonRecipe->color, b.colorScheme.onPrimary);
        QCOMPARE(swatch->styleSheet(), own);

        // The way back starts from the dark sheet and must give the original text again, so
        // repeated switches do not drift.
        ThemeContextX::apply(lightMinimal());
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color: %1; }").arg(argbText(a.colorScheme.onSurface)));
    }

    // A shown window is polished once per widget for the new application
    // sheet, however deep: Qt's own re-polish goes over each widget once per
    // styled ancestor.
    void switchPolishesShownWidgetsOnce()
    {
        ThemeContextX::apply(lightMinimal());
        QWidget window;
        // The window and 12 nested children make 13 widgets, and the check below allows at most 13
        // style changes in total. Nesting matters here: repeating the work for each ancestor would
        // go far beyond that.
        QList<QWidget *> widgets{&window};
        QWidget *parent = &window;
        for (int depth = 0; depth < 12; ++depth) {
            auto *child = new QWidget(parent);
            (new QVBoxLayout(parent))->addWidget(child);
            widgets << child;
            parent = child;
        }
        window.show();
        QCoreApplication::processEvents();
        // The pointer is taken before the switch, because the check at the end is about the same
        // style object still being installed.
        const QStyle *style = QApplication::style();
        RestylePolishCount polishes(widgets);
        ThemeContextX::apply(darkMinimal());
        QVERIFY2(polishes.count() <= widgets.size(), qPrintable(QString::number(polishes.count())));
        // The style stays: setting it again would polish every widget anew.
        QCOMPARE(QApplication::style(), style);
        ThemeContextX::apply(lightMinimal());
    }

    // A page hidden at a switch costs the switch nothing and takes the theme
    // when it is shown: sheets and icons re-coloured from the theme they were
    // made in, a sheet made again meanwhile kept, widgets with their own
    // colours untouched.
    void hiddenPageTakesTheThemeWhenShown()
    {
        ThemeContextX::apply(lightMinimal());
        HiddenPageWindow shown;
        const ThemeData a = lightMinimal();
        const ThemeData b = darkMinimal();
        // Kept as text, to be compared once the page has been shown in the new theme.
        const QString swatchSheet = shown.swatch->styleSheet();
        // findChildren does not include the page itself, so it is added. The window stays out,
        // since it is visible and may be restyled during the switch.
        RestylePolishCount polishes(shown.page->findChildren<QWidget *>() << shown.page);
        ThemeContextX::apply(b);
        // Zero means that the switch itself left the hidden page alone; the work is put off until
        // show().
        QCOMPARE(polishes.count(), 0);
        // Made again in the new theme while hidden, as a page's refresh does;
        // a colour the old theme also uses, so a second re-colouring shows.
        const ThemeRestyle again(a, b);
        // Looks for a dark role colour that a light-to-dark pass would change once more. With such
        // a colour in the rewritten sheet, a mistaken second pass at show() gives different text
        // and the comparison fails.
        QColor made;
        for (const QColor &color : {b.colorScheme.onPrimaryContainer, b.colorScheme.primaryContainer,
                                    b.colorScheme.onSurface, b.colorScheme.primary, b.colorScheme.surface}) {
            if (again.color(color, true) != color) {
                made = color;
                break;
            }
        }
        // When none of the candidates would change, onSurface is used, and the check is then
        // simply that the sheet stays as written.
        if (!made.isValid())
            made = b.colorScheme.onSurface;
        const QString remade = QStringLiteral("QLabel { color: %1; }").arg(argbText(made));
        shown.rewritten->setStyleSheet(remade);

        // No events are processed between show() and the checks, so the page must take the theme
        // during the call itself, before it could be painted in old colours.
        shown.page->show();
        QCOMPARE(shown.label->styleSheet(),
                 QStringLiteral("QLabel { color: %1; }").arg(argbText(b.colorScheme.onSurface)));
        QCOMPARE(shown.page->styleSheet(), QStringLiteral("background: %1;").arg(argbText(b.colorScheme.surface)));
        QCOMPARE(shown.rewritten->styleSheet(), remade);
        const auto recipe = AppIcons::recipeOf(shown.icon->pixmap().cacheKey());
        QVERIFY(recipe);
        QCOMPARE(recipe->color, b.colorScheme.onSurfaceVariant);
        // The fixed widget keeps its sheet on the delayed path too, not just in a direct switch.
        QCOMPARE(shown.swatch->styleSheet(), swatchSheet);
        ThemeContextX::apply(a);
    }

    // A page hidden over two switches takes the theme from the one it was
    // made in: back in that theme, nothing changes.
    void pageHiddenOverTwoSwitchesKeepsItsLook()
    {
        ThemeContextX::apply(lightMinimal());
        HiddenPageWindow shown;
        // The sheets made in light are remembered; after going to dark and back while hidden, the
        // page must show exactly these.
        const QString label = shown.label->styleSheet();
        const QString page = shown.page->styleSheet();
        ThemeContextX::apply(darkMinimal());
        ThemeContextX::apply(lightMinimal());
        shown.page->show();
        QCOMPARE(shown.label->styleSheet(), label);
        QCOMPARE(shown.page->styleSheet(), page);
        // The same page is hidden again and now meets a real change. This shows that it is still
        // followed after a show that had nothing to re-colour.
        shown.page->hide();
        ThemeContextX::apply(darkMinimal());
        shown.page->show();
        QCOMPARE(shown.label->styleSheet(),
                 QStringLiteral("QLabel { color: %1; }").arg(argbText(darkMinimal().colorScheme.onSurface)));
        ThemeContextX::apply(lightMinimal());
    }

    void comboBoxFollowsASwitch_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<QString>("tileSheet");
        // Binding a reference to a member of the temporary theme keeps the whole theme alive until
        // the end of the function.
        const ColorScheme &light = lightMinimal().colorScheme;
        const ColorScheme &dark = darkMinimal().colorScheme;
        // The card's sheet varies because a sheet on an ancestor affects how Qt styles the box
        // inside it: one with a role colour, one without colours and none at all.
        QTest::newRow("to dark, card in a role colour")
            << true
            << QStringLiteral("QFrame[restyleTile=\"true\"] { background: %1; }")
                   .arg(argbText(light.surfaceContainerLow));
        QTest::newRow("to dark, card without colours")
            << true << QStringLiteral("QFrame[restyleTile=\"true\"] { border-radius: 12px; }");
        QTest::newRow("to dark, no card sheet") << true << QString();
        // The opposite direction uses the dark role, since the card is built in the theme the case
        // starts from.
        QTest::newRow("to light, card in a role colour")
            << false
            << QStringLiteral("QFrame[restyleTile=\"true\"] { background: %1; }")
                   .arg(argbText(dark.surfaceContainerLow));
    }

    // A combo box on a card with its own sheet, shown through a switch: the
    // box and the list it opens take the new theme's colours.
    void comboBoxFollowsASwitch()
    {
        QFETCH(bool, toDark);
        QFETCH(QString, tileSheet);
        const ThemeData from = toDark ? lightMinimal() : darkMinimal();
        const ThemeData to = toDark ? darkMinimal() : lightMinimal();
        ThemeContextX::apply(from);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *tile = new QFrame(&window);
        // Set before the sheet, because the sheet selects on this property and Qt does not
        // evaluate the selector again when a property changes later.
        tile->setProperty("restyleTile", true);
        tile->setStyleSheet(tileSheet);
        layout->addWidget(tile);
        auto *box = new QComboBox(tile);
        // The first item becomes the current one, which leaves the second row without the
        // highlight for the colour sample further down.
        box->addItems({QStringLiteral("简约"), QStringLiteral("AI Core")});
        (new QVBoxLayout(tile))->addWidget(box);
        window.resize(320, 120);
        window.show();
        QCoreApplication::processEvents();
        // Opened once in the old theme, as a user does before switching.
        box->showPopup();
        // Opening the list makes sure that its view exists and was styled in the old theme, so the
        // switch has to update an existing list and not just a new one.
        QCoreApplication::processEvents();
        box->hidePopup();
        ThemeContextX::apply(to);
        QCoreApplication::processEvents();
        // Read after the switch, so the box and its list are measured against the new application
        // palette.
        const QPalette expected = QApplication::palette();
        QCOMPARE(box->palette().color(QPalette::Button), expected.color(QPalette::Button));
        QCOMPARE(box->palette().color(QPalette::ButtonText), expected.color(QPalette::ButtonText));
        QCOMPARE(box->palette().color(QPalette::Base), expected.color(QPalette::Base));
        // The palette alone does not prove what is painted, so the box is rendered and one pixel
        // of its field is sampled. The limits, below 110 for dark and above 150 for light, leave a
        // gap in which a half-updated grey fails both ways.
        const QImage field = box->grab().toImage();
        const int fieldLightness = field.pixelColor(field.width() / 3, field.height() / 2).lightness();
        QVERIFY2(toDark ? fieldLightness < 110 : fieldLightness > 150, qPrintable(QString::number(fieldLightness)));

        box->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView *view = box->view();
        // The popup may need some time to appear, so this waits for it instead of checking once.
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->palette().color(QPalette::Base), expected.color(QPalette::Base));
        QCOMPARE(view->palette().color(QPalette::Text), expected.color(QPalette::Text));
        // The view sits inside its own popup window, so that window is grabbed. Three quarters of
        // the height falls in the second of two rows, and 6 pixels from the right edge is clear of
        // the text.
        const QImage list = view->window()->grab().toImage();
        // The row that is not current, past its text.
        const QColor background = list.pixelColor(list.width() - 6, list.height() * 3 / 4);
        QVERIFY2(toDark ? background.lightness() < 80 : background.lightness() > 200, qPrintable(background.name()));
        // The text is checked against the direction as well: light text is expected exactly when
        // the switch went to dark, so a dark list with dark text fails.
        const bool lightText = view->palette().color(QPalette::Text).lightness() > 150;
        QCOMPARE(lightText, toDark);
        box->hidePopup();
        ThemeContextX::apply(lightMinimal());
    }
};

APP_TEST(TestThemeRestyle)
#include "test_theme_restyle.moc"
