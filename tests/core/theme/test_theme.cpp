/*
 * Checks themes as plain values, without showing a widget: each case builds the themes or colour
 * values it needs, then compares roles, alphas, borders or scale factors with fixed expectations.
 * The contrast cases lay translucent surfaces over the page surface and measure text against the
 * result. The seed cases build one family from two seeds and compare the outcome, since the
 * minimal family takes its accents from the seed and the ai-core family ignores it. The remaining
 * cases cover built-in fallbacks, interpolation, tonal conversion and text scaling. No case leaves
 * state for another, so their order is free.
 */
#include "core/theme/app_theme.h"
#include "core/theme/definitions/minimal_theme.h"
#include "core/theme/text_scaler.h"
#include "core/theme/theme_data.h"
#include "core/theme/tonal_scheme.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <cmath>

namespace {
// kSeed has to equal the default seed, which minimalAccentsFollowTheSeed asserts. kOtherSeed only
// has to differ from it, so that a role derived from the seed changes between two builds.
const QColor kSeed = QColor::fromRgba(0xFF3B82F6);
const QColor kOtherSeed = QColor::fromRgba(0xFF16A34A);

// Every colour a screen reads besides the generated leftovers.
QList<QColor> aiCoreColours(const ThemeData &t)
{
    // Flattening the roles into one list lets a single comparison cover plain, optional and nested
    // colours. Order matters, because two lists are compared position by position.
    const ColorScheme &c = t.colorScheme;
    QList<QColor> out{c.primary,
                      c.onPrimary,
                      c.primaryContainer,
                      c.secondary,
                      c.tertiary,
                      c.surface,
                      c.surfaceContainerHighest,
                      c.outline,
                      c.error,
                      c.scrim,
                      t.hoverColor,
                      *t.focusColor,
                      t.card.fill,
                      t.card.shadow,
                      *t.filledButton.background,
                      t.dialog.background,
                      t.navigationRail.selectedIcon,
                      t.scrollbar.thumb,
                      t.inputDecoration.focusedBorder.side.color};
    // These extensions are dereferenced without a check, so the theme must carry all four. A
    // minimal theme does not qualify: its desktopInteraction is empty, as
    // minimalAccentsFollowTheSeed verifies.
    out << t.statusVisual->success << t.semanticColors->textPrimary << t.appVisual->shellGradientStart
        << t.desktopInteraction->focusRing;
    return out;
}

// WCAG contrast of a text colour over a surface (a translucent surface is
// laid over the page surface first).
double luminance(const QColor &c)
{
    // Undoes the sRGB curve, which is linear near black and a power curve above. The three weights
    // below sum to 1, so white gives luminance 1 and black gives 0. Alpha is not read, which is
    // why translucent surfaces go through over() first.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Mixes each channel by the alpha of the top colour and returns an opaque colour; the alpha of the
// bottom one is not read. White at alpha 0.7 over a channel of 0.5 gives 1 * 0.7 + 0.5 * 0.3 =
// 0.85.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The larger value is divided by the smaller, so the argument order does not matter and the result
// is at least 1. The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
double contrast(const QColor &text, const QColor &surface)
{
    const double a = luminance(text) + 0.05;
    const double b = luminance(surface) + 0.05;
    return std::max(a, b) / std::min(a, b);
}
} // namespace

class TestTheme final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textRolesMeetContrast_data()
    {
        // The family travels as an int and is cast back in the test, so the enum needs no metatype
        // registration for the data table.
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("dark");
        QTest::newRow("minimal light") << int(AppThemeFamily::minimal) << false;
        QTest::newRow("minimal dark") << int(AppThemeFamily::minimal) << true;
        QTest::newRow("ai-core light") << int(AppThemeFamily::aiCore) << false;
        QTest::newRow("ai-core dark") << int(AppThemeFamily::aiCore) << true;
    }

    // Body and muted text, of the scheme and of the semantic roles, stay
    // readable (4.5:1) on every surface the shell and pages put them on.
    void textRolesMeetContrast()
    {
        QFETCH(int, family);
        QFETCH(bool, dark);
        const ThemeData t = dark ? AppTheme::darkThemeFor(AppThemeFamily(family), defaultThemeSeedColor())
                                 : AppTheme::lightThemeFor(AppThemeFamily(family), defaultThemeSeedColor());
        const ColorScheme &c = t.colorScheme;
        // A failed QVERIFY leaves the test function, so the two dereferences below are reached
        // only when both extensions are present.
        QVERIFY(t.semanticColors && t.appVisual);
        const SemanticColors &s = *t.semanticColors;
        const AppVisualTheme &v = *t.appVisual;
        const QList<std::pair<const char *, QColor>> texts{{"onSurface", c.onSurface},
                                                           {"onSurfaceVariant", c.onSurfaceVariant},
                                                           {"textPrimary", s.textPrimary},
                                                           {"textSecondary", s.textSecondary}};
        // The status bar lies on the end of the shell gradient, not directly on the page, so its
        // colour is built in two steps: the gradient end over the surface, then the bar over that
        // result.
        const QList<std::pair<const char *, QColor>> surfaces{
            {"surface", c.surface},
            {"surfaceContainerLow", c.surfaceContainerLow},
            {"surfaceContainer", c.surfaceContainer},
            {"card", over(t.card.fill, c.surface)},
            {"shellGradientStart", over(v.shellGradientStart, c.surface)},
            {"shellGradientMiddle", over(v.shellGradientMiddle, c.surface)},
            {"shellGradientEnd", over(v.shellGradientEnd, c.surface)},
            {"contentPanel", over(v.contentPanelBackground, c.surface)},
            {"statusBar", over(v.statusBarBackground, over(v.shellGradientEnd, c.surface))}};
        // Failures are gathered instead of stopping at the first one, so a single run reports each
        // failing pair among the 4 texts times 9 surfaces, 36 in all.
        QStringList faults;
        for (const auto &[textName, text] : texts) {
            for (const auto &[surfaceName, surface] : surfaces) {
                const double ratio = contrast(text, surface);
                // Exactly 4.5 passes. The comparison uses the full value while the message rounds
                // to two decimals, so a ratio of 4.496 fails and is printed as 4.50.
                if (ratio < 4.5)
                    faults << QStringLiteral("%1 on %2: %3")
                                  .arg(QLatin1String(textName), QLatin1String(surfaceName))
                                  .arg(ratio, 0, 'f', 2);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    }

    void minimalAccentsFollowTheSeed()
    {
        const ThemeData light = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
        const ThemeData dark = AppTheme::darkThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
        QCOMPARE(defaultThemeSeedColor(), kSeed);
        QCOMPARE(light.colorScheme.primary.rgba(), 0xFF3B82F6u);
        // The dark theme does not use the seed as it is: each channel is lighter, for instance red
        // rises from 0x3B to 0x6D.
        QCOMPARE(dark.colorScheme.primary.rgba(), 0xFF6DA2F8u);
        for (const ThemeData *t : {&light, &dark}) {
            const QColor p = t->colorScheme.primary;
            QCOMPARE(t->navigationRail.selectedIcon, p);
            QCOMPARE(t->navigationRail.selectedLabel.color, std::optional<QColor>(p));
            QCOMPARE(t->inputDecoration.focusedBorder.side, (BorderSide{p, 2}));
            QCOMPARE(t->raisedButton.background, std::optional<QColor>(p));
            // The minimal family leaves this extension empty, so code that takes any theme must
            // check it before use.
            QVERIFY(!t->desktopInteraction);
        }
        QCOMPARE(dark.colorScheme.brightness, Brightness::dark);
        // The top byte is alpha and belongs to the comparison: 0xCC is 204 of 255, or 80% opaque,
        // and 0xB3 on the light card is 179 of 255, about 70%.
        QCOMPARE(dark.colorScheme.surface.rgba(), 0xCC0F172Au);
        QCOMPARE(light.card.fill.rgba(), 0xB3FFFFFFu);
        QCOMPARE(light.fontFallback.first(), QStringLiteral("PingFang SC"));
    }

    // The first group of checks names roles that must move with the seed, the second group roles
    // that must stay. A role that changes group in the theme definition has to change group here
    // too.
    void anotherSeedChangesMinimalAccentsOnly()
    {
        const ThemeData a = buildMinimalLightTheme(kSeed);
        const ThemeData b = buildMinimalLightTheme(kOtherSeed);
        QCOMPARE(b.colorScheme.primary, kOtherSeed);
        QVERIFY(a.hoverColor != b.hoverColor);
        QVERIFY(a.card.shadow != b.card.shadow);
        QVERIFY(a.scrollbar.thumb != b.scrollbar.thumb);
        QVERIFY(a.colorScheme.primaryContainer != b.colorScheme.primaryContainer);
        QCOMPARE(a.colorScheme.secondary, b.colorScheme.secondary);
        QCOMPARE(a.colorScheme.surface, b.colorScheme.surface);
        QCOMPARE(a.chip, b.chip);
        QCOMPARE(a.semanticColors, b.semanticColors);
    }

    void aiCoreIgnoresTheSeed()
    {
        // Both brightnesses are checked, since each is built by its own function. The extensions
        // are also compared whole, because aiCoreColours samples just one colour from each.
        for (bool dark : {false, true}) {
            auto build = [dark](const QColor &seed) {
                return dark ? AppTheme::darkThemeFor(AppThemeFamily::aiCore, seed)
                            : AppTheme::lightThemeFor(AppThemeFamily::aiCore, seed);
            };
            const ThemeData a = build(kSeed);
            const ThemeData b = build(kOtherSeed);
            QCOMPARE(aiCoreColours(a), aiCoreColours(b));
            QCOMPARE(a.statusVisual, b.statusVisual);
            QCOMPARE(a.appVisual, b.appVisual);
            QCOMPARE(a.desktopInteraction, b.desktopInteraction);
        }
        const ThemeData light = AppTheme::lightThemeFor(AppThemeFamily::aiCore, kSeed);
        // Fixed values are pinned as well, because two equal builds would not reveal a palette
        // that had changed for both seeds alike.
        QCOMPARE(light.colorScheme.primary.rgba(), 0xFF5364C8u);
        QCOMPARE(light.colorScheme.scrim.rgba(), 0x6610182Cu);
    }

    void aiCoreButtonsShowTheFocusBorder()
    {
        const ThemeData light = AppTheme::lightThemeFor(AppThemeFamily::aiCore, kSeed);
        // resolve() takes a set of state bits, so the enumerator is converted to an unsigned mask;
        // 0 stands for a button with no state.
        const auto focused = static_cast<unsigned>(InteractionState::focused);
        for (const ButtonSettings *b :
             {&light.filledButton, &light.raisedButton, &light.textButton, &*light.iconButton}) {
            QCOMPARE(b->side->resolve(focused), (BorderSide{argb(0xFF5364C8), 2}));
            // Without focus these four buttons have no visible border, whereas the outlined button
            // below keeps a 1 wide border at rest and changes to 2 on focus.
            QCOMPARE(b->side->resolve(0).width, 0.0);
            QCOMPARE(b->minimumSize, std::optional<QSizeF>(QSizeF(44, 44)));
        }
        QCOMPARE(light.outlinedButton.side->resolve(0), (BorderSide{argb(0xFF8B9AB8), 1}));
        const ThemeData dark = AppTheme::darkThemeFor(AppThemeFamily::aiCore, kSeed);
        // With hovered and focused both set, the focus border is the one expected.
        QCOMPARE(dark.outlinedButton.side->resolve(InteractionState::hovered | InteractionState::focused),
                 (BorderSide{argb(0xFF7C8CFF), 2}));
        QCOMPARE(dark.outlinedButton.side->resolve(0), (BorderSide{argb(0xFF425073), 1}));
    }

    void lookupsFallBackToBuiltIns()
    {
        // A bare theme carries no extensions, so the lookups must choose a built-in by brightness
        // alone. Changing the brightness on the same object changes which built-in is expected.
        ThemeData bare;
        bare.colorScheme.brightness = Brightness::dark;
        QCOMPARE(ThemeDataVisualX::semantic(bare), SemanticColors::builtInDark());
        QCOMPARE(ThemeDataVisualX::statusVisual(bare), StatusVisualTheme::builtInDark());
        bare.colorScheme.brightness = Brightness::light;
        QCOMPARE(ThemeDataVisualX::visual(bare), AppVisualTheme::builtInLight());
        const ThemeData minimalDark = buildMinimalDarkTheme(kSeed);
        QCOMPARE(ThemeDataVisualX::semantic(minimalDark), SemanticColors::builtInDark());
        QCOMPARE(ThemeDataVisualX::statusVisual(minimalDark), StatusVisualTheme::builtInDark());
    }

    void lerpGivesEndsAndMidpoints()
    {
        const SemanticColors a = SemanticColors::builtInLight();
        const SemanticColors b = SemanticColors::builtInDark();
        // Without a second theme the first comes back unchanged, even at 0.5. At 0 and 1 the
        // result must equal an end exactly, with no rounding drift.
        QCOMPARE(a.lerp(nullptr, 0.5), a);
        QCOMPARE(a.lerp(&b, 0), a);
        QCOMPARE(a.lerp(&b, 1), b);
        // Halfway, red is (15 + 241) / 2 = 128 and green (23 + 245) / 2 = 134. Blue sums to 291,
        // whose half of 145.5 is expected rounded up to 146, hence the + 1 after the integer
        // division.
        const SemanticColors mid = a.lerp(&b, 0.5);
        // #FF0F172A to #FFF1F5F9: every channel difference is even.
        QCOMPARE(mid.textPrimary, QColor((0x0F + 0xF1) / 2, (0x17 + 0xF5) / 2, (0x2A + 0xF9) / 2 + 1, 255));

        const StatusVisualTheme s = StatusVisualTheme::builtInLight();
        const StatusVisualTheme sd = StatusVisualTheme::builtInDark();
        QCOMPARE(s.lerp(&sd, 1), sd);
        // Alpha is interpolated like the other channels: (26 + 38) / 2 = 32.
        QCOMPARE(s.lerp(&sd, 0.5).successContainer.alpha(), (0x1A + 0x26) / 2);
        const AppVisualTheme v = AppVisualTheme::builtInLight();
        const AppVisualTheme vd = AppVisualTheme::builtInDark();
        QCOMPARE(v.lerp(&vd, 0), v);
        QCOMPARE(v.lerp(&vd, 1), vd);
        QCOMPARE(v.shellGradientColors().size(), size_t(3));

        // The theme is a temporary, so its interaction part is copied into a local value rather
        // than kept by reference.
        const DesktopInteractionTheme i = *AppTheme::lightThemeFor(AppThemeFamily::aiCore, kSeed).desktopInteraction;
        const DesktopInteractionTheme id = *AppTheme::darkThemeFor(AppThemeFamily::aiCore, kSeed).desktopInteraction;
        QCOMPARE(i.lerp(&id, 0.5).hoverOpacity, 0.09);
        QCOMPARE(i.lerp(&id, 1), id);
        QCOMPARE(i.lerp(nullptr, 1), i);
    }

    void focusBorderAndShades()
    {
        const DesktopInteractionTheme i = *AppTheme::lightThemeFor(AppThemeFamily::aiCore, kSeed).desktopInteraction;
        // Hover and press without focus give a transparent border of width 0, not a thinner one.
        QCOMPARE(i.focusBorderFor(InteractionState::hovered | InteractionState::pressed),
                 (BorderSide{QColor::fromRgba(0x00000000), 0}));
        QCOMPARE(StatusColors::shade(500).rgba(), 0xFF9E9E9Eu);
        // 250 has no entry of its own and gets the colour of shade 500, not that of a neighbour
        // such as 300.
        QCOMPARE(StatusColors::shade(250).rgba(), 0xFF9E9E9Eu);
        QCOMPARE(StatusColors::shade(300).rgba(), 0xFFE0E0E0u);
        QCOMPARE(StatusColors::shade(100).rgba(), 0xFFF5F5F5u);
        QCOMPARE(StatusColors::shadeOf(StatusColors::error(), 700).rgba(), 0xFFD32F2Fu);
    }

    void tonalSchemeRoundTrips()
    {
        const Hct hct = Hct::fromColor(kSeed);
        // The round trip through Hct must return the same 8-bit colour, not merely a close one.
        QCOMPARE(Hct(hct).toColor(), kSeed);
        const TonalPalette palette = TonalPalette::fromColor(kSeed);
        QCOMPARE(palette.tone(100), QColor(Qt::white));
        QCOMPARE(palette.tone(0), QColor(Qt::black));
        // A palette colour is rounded to 8-bit channels, so the tone measured from it may miss 40
        // slightly; half a tone is allowed.
        QVERIFY(qAbs(Hct::fromColor(palette.tone(40)).tone - 40) < 0.5);
        const ColorScheme light = colorSchemeFromSeed(kSeed, Brightness::light);
        const ColorScheme dark = colorSchemeFromSeed(kSeed, Brightness::dark);
        // The roles swap with brightness: in light the primary is darker than its container, in
        // dark it is lighter.
        QVERIFY(light.primary.lightness() < light.primaryContainer.lightness());
        QVERIFY(dark.primary.lightness() > dark.primaryContainer.lightness());
        QVERIFY(qAbs(Hct::fromColor(light.primary).hue - hct.hue) < 2);
    }

    void textScaler()
    {
        auto doubling = std::make_shared<LinearTextScaler>(2.0);
        auto four = std::make_shared<LinearTextScaler>(4.0);
        const SystemPreferenceTextScaler wrapped(doubling);
        QCOMPARE(wrapped.textScaleFactor(), 2.0);
        // A factor of 4 would turn 10 into 40; the wrapper caps the growth at three times, giving
        // 30.
        QCOMPARE(SystemPreferenceTextScaler(four).scale(10), 30.0);
        QCOMPARE(SystemPreferenceTextScaler(four).scale(0), 0.0);
        // Wrappers compare by what they wrap, not by address, so two separate scalers of factor 2
        // are equal. The bare scaler is still unequal to the wrapper, although both double the
        // size.
        QVERIFY(wrapped.equals(SystemPreferenceTextScaler(std::make_shared<LinearTextScaler>(2.0))));
        QVERIFY(!wrapped.equals(*doubling));
        // Pointers are compared on purpose: at medium the scaler passed in comes back itself,
        // without another wrapper, and a null one gives the shared no-scaling instance.
        QCOMPARE(combineSystemTextScaler(doubling, FontScale::medium).get(), doubling.get());
        QCOMPARE(publishedTextScaler(nullptr, FontScale::medium).get(), LinearTextScaler::noScaling().get());
    }
};

APP_TEST(TestTheme)
#include "test_theme.moc"
