#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_restyle.h"
#include "core/widgets/icons/app_icons.h"
#include "support/app_test.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

ThemeData lightMinimal()
{
    return AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

ThemeData darkMinimal()
{
    return AppTheme::darkThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
}

QString argbText(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QColor faded(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

class TestThemeRestyle final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("card by object name")
            << QStringLiteral("#card { background: %1; border: 1px solid %2; }").arg(argbText(x.surface), argbText(a.divider.color))
            << QStringLiteral("#card { background: %1; border: 1px solid %2; }").arg(argbText(y.surface), argbText(b.divider.color));
        QTest::newRow("own opacity kept")
            << QStringLiteral("background: %1;").arg(argbText(faded(x.primary, 0.1)))
            << QStringLiteral("background: %1;").arg(argbText(faded(y.primary, 0.1)));
        QTest::newRow("rgba with a fraction")
            << QStringLiteral("color: rgba(%1, %2, %3, 0.5);").arg(x.onSurface.red()).arg(x.onSurface.green()).arg(x.onSurface.blue())
            << QStringLiteral("color: %1;").arg(argbText(faded(y.onSurface, 0.5)));
        QTest::newRow("six digits")
            << QStringLiteral("QPushButton:checked { background: %1; }").arg(x.primaryContainer.name())
            << QStringLiteral("QPushButton:checked { background: %1; }").arg(argbText(y.primaryContainer));
        QTest::newRow("no role colour") << QStringLiteral("QLabel { background: #ff123457; color: white; }")
                                        << QStringLiteral("QLabel { background: #ff123457; color: white; }");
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
        QCOMPARE(a.colorScheme.surface.rgb(), a.colorScheme.onPrimary.rgb());
        const ThemeRestyle restyle(a, b);
        const QString white = argbText(a.colorScheme.surface);
        QCOMPARE(restyle.sheet(QStringLiteral("QPushButton { background: %1; color: %1; }").arg(white)),
                 QStringLiteral("QPushButton { background: %1; color: %2; }")
                     .arg(argbText(b.colorScheme.surface), argbText(b.colorScheme.onPrimary)));
    }

    void sameThemeChangesNothing()
    {
        const ThemeRestyle restyle(lightMinimal(), lightMinimal());
        QVERIFY(restyle.isEmpty());
        const QString sheet = QStringLiteral("QLabel { color: %1; }").arg(argbText(lightMinimal().colorScheme.onSurface));
        QCOMPARE(restyle.sheet(sheet), sheet);
    }

    // Applying a theme re-colours open widgets' sheets and icons, and leaves
    // widgets that show their own colours alone.
    void applyRestylesOpenWidgets()
    {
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
        swatch->setProperty("themeFixed", true);
        const QString own = QStringLiteral("background: %1;").arg(argbText(a.colorScheme.surface));
        swatch->setStyleSheet(own);

        ThemeContextX::apply(darkMinimal());
        const ThemeData b = darkMinimal();
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color: %1; }").arg(argbText(b.colorScheme.onSurface)));
        const auto iconRecipe = AppIcons::recipeOf(icon->pixmap().cacheKey());
        QVERIFY(iconRecipe);
        QCOMPARE(iconRecipe->color, b.colorScheme.onSurfaceVariant);
        QCOMPARE(iconRecipe->size, 20);
        const auto buttonRecipe = AppIcons::recipeOf(button->icon().cacheKey());
        QVERIFY(buttonRecipe);
        QCOMPARE(buttonRecipe->color, b.colorScheme.onPrimary);
        QCOMPARE(swatch->styleSheet(), own);

        ThemeContextX::apply(lightMinimal());
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color: %1; }").arg(argbText(a.colorScheme.onSurface)));
    }
};

APP_TEST(TestThemeRestyle)
#include "test_theme_restyle.moc"
