#include "core/theme/theme_context_x.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/theme/theme_restyle.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {
quint64 appliedGeneration = 0;

ThemeData &appliedTheme()
{
    static ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
    return theme;
}

using SharedTheme = std::shared_ptr<const ThemeData>;

// Icon glyphs drawn in a role's colour are drawn again in the new one.
void restyleIcon(QWidget *widget, const ThemeRestyle &restyle)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->icon().isNull()) {
        if (const auto recipe = AppIcons::recipeOf(button->icon().cacheKey())) {
            const QColor color = restyle.color(recipe->color, true);
            if (color != recipe->color)
                button->setIcon(AppIcons::icon(recipe->name, color, recipe->size));
        }
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            if (const auto recipe = AppIcons::recipeOf(pixmap.cacheKey())) {
                const QColor color = restyle.color(recipe->color, true);
                if (color != recipe->color)
                    label->setPixmap(AppIcons::pixmap(recipe->name, color, recipe->size, recipe->devicePixelRatio));
            }
        }
    }
}

qint64 iconKeyOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->icon().cacheKey();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap().cacheKey();
    return 0;
}

// One widget's sheet and icon into the new theme; whether its sheet was set
// (which re-polishes the widget and everything below it).
bool restyleWidget(QWidget *widget, const ThemeRestyle &restyle)
{
    bool set = false;
    const QString sheet = widget->styleSheet();
    if (!sheet.isEmpty()) {
        const QString restyled = restyle.sheet(sheet);
        if (restyled != sheet) {
            widget->setStyleSheet(restyled);
            set = true;
        }
    }
    restyleIcon(widget, restyle);
    return set;
}

// Polishes a widget again for a changed application style sheet, as Qt
// does for each widget once.
void repolishWidget(QWidget *widget)
{
    widget->style()->polish(widget);
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &change);
}

// A polished widget that was hidden at a switch keeps the look it had until
// it is shown: setting a sheet re-polishes a widget's whole subtree, and
// doing that for every page left open in its branch blocked the window for
// seconds. Each remembers the sheet and icon it had and the theme they were
// made in; a sheet or icon set since then was made in a later theme and is
// left as it is.
struct HiddenLook
{
    QPointer<QWidget> widget;
    QString sheet;
    qint64 iconKey = 0;
    SharedTheme madeIn;
};

QHash<const QWidget *, HiddenLook> &hiddenLooks()
{
    static QHash<const QWidget *, HiddenLook> looks;
    return looks;
}

// Hidden widgets that catch up with the theme when they are shown.
QHash<const QWidget *, QPointer<QWidget>> &pendingRoots()
{
    static QHash<const QWidget *, QPointer<QWidget>> roots;
    return roots;
}

// The restyles of one catch-up, by the theme a look was made in.
class RestyleCache final
{
public:
    explicit RestyleCache(const ThemeData &to)
        : m_to(to)
    {
    }
    const ThemeRestyle &from(const SharedTheme &theme)
    {
        for (const auto &[made, restyle] : m_restyles) {
            if (made == theme)
                return *restyle;
        }
        m_restyles.emplace_back(theme, std::make_unique<ThemeRestyle>(*theme, m_to));
        return *m_restyles.back().second;
    }

private:
    const ThemeData &m_to;
    std::vector<std::pair<SharedTheme, std::unique_ptr<ThemeRestyle>>> m_restyles;
};

// The remembered look of a widget, when it is still the widget's own.
std::optional<HiddenLook> unchangedLook(QWidget *widget)
{
    const auto found = hiddenLooks().constFind(widget);
    if (found == hiddenLooks().cend())
        return std::nullopt;
    HiddenLook look = *found;
    hiddenLooks().erase(found);
    if (look.widget != widget || look.sheet != widget->styleSheet() || look.iconKey != iconKeyOf(widget))
        return std::nullopt;
    return look;
}

// Catches hidden widgets up with the applied theme: a waiting widget when it
// is shown, and the hidden ones a few milliseconds at a time in the passes
// after a switch, so a page left open has its look before it is shown again.
class ThemeCatchUp final : public QObject
{
public:
    using QObject::QObject;
    // Starts again with the widgets waiting now.
    void restart();
    // Runs a hidden widget's refresh in a later pass, a few per pass: a
    // refresh may build the widget's children again.
    void defer(QObject *guard, std::function<void()> run);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSome();
    void post();

    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_deferred;
    // The rest of one waiting subtree, depth first: a widget, and whether a
    // new sheet above it already re-polished it.
    QPointer<QWidget> m_root;
    std::vector<std::pair<QPointer<QWidget>, bool>> m_rest;
    bool m_posted = false;
};

ThemeCatchUp *themeCatchUp()
{
    static QPointer<ThemeCatchUp> filter;
    if (!filter)
        filter = new ThemeCatchUp(QCoreApplication::instance());
    return filter;
}

void addPendingRoot(QWidget *widget)
{
    pendingRoots().insert(widget, widget);
    widget->installEventFilter(themeCatchUp());
}

// A hidden subtree at a switch: widgets never polished take the new sheet
// at once (cheap: nothing is polished again); the others remember what they
// look like and in which theme. Widgets that hold their own colours (a
// preview of another theme, a picture's colours) say so with the
// "themeFixed" property; their children too. Whether the subtree holds a
// polished widget.
bool leaveHidden(QWidget *widget, const ThemeRestyle &restyle, const SharedTheme &previous, RestyleCache &cache,
                 bool fixed)
{
    fixed = fixed || widget->property("themeFixed").toBool();
    const bool polished = widget->testAttribute(Qt::WA_WState_Polished);
    bool holdsPolished = polished;
    if (!fixed) {
        std::optional<HiddenLook> look = unchangedLook(widget);
        if (!polished)
            restyleWidget(widget, look ? cache.from(look->madeIn) : restyle);
        else
            hiddenLooks().insert(widget,
                                 look ? *look : HiddenLook{widget, widget->styleSheet(), iconKeyOf(widget), previous});
    }
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            holdsPolished = leaveHidden(static_cast<QWidget *>(child), restyle, previous, cache, fixed)
                            || holdsPolished;
    }
    return holdsPolished;
}

// A shown widget's sheet in the new theme, set once the new palette is in:
// polishing for a sheet copies the palette of that moment into the widget
// and everything below it (combo boxes, inputs), and Qt sends a later
// application palette to windows only.
struct ShownSheet
{
    QPointer<QWidget> widget;
    QString made;
    QString restyled;
};

// A shown subtree at a switch: every icon takes the new theme now, every
// sheet is listed to take it after the palette; hidden children wait until
// they are shown. A new sheet re-polishes its widget's subtree; the shown
// widgets no new sheet covers are listed to be polished once for the new
// application sheet.
void restyleShown(QWidget *widget, const ThemeRestyle &restyle, const SharedTheme &previous, RestyleCache &cache,
                  bool fixed, bool polished, QList<QPointer<QWidget>> &unpolished, std::vector<ShownSheet> &sheets)
{
    fixed = fixed || widget->property("themeFixed").toBool();
    if (!fixed) {
        const std::optional<HiddenLook> look = unchangedLook(widget);
        const ThemeRestyle &from = look ? cache.from(look->madeIn) : restyle;
        const QString sheet = widget->styleSheet();
        if (!sheet.isEmpty()) {
            QString restyled = from.sheet(sheet);
            if (restyled != sheet) {
                sheets.push_back({widget, sheet, std::move(restyled)});
                polished = true;
            }
        }
        restyleIcon(widget, from);
    }
    if (!polished)
        unpolished << widget;
    for (QObject *child : widget->children()) {
        if (!child->isWidgetType())
            continue;
        auto *childWidget = static_cast<QWidget *>(child);
        if (childWidget->isVisible())
            restyleShown(childWidget, restyle, previous, cache, fixed, polished, unpolished, sheets);
        else if (leaveHidden(childWidget, restyle, previous, cache, fixed))
            addPendingRoot(childWidget);
    }
}

// A shown widget that was hidden at a switch takes the applied theme: its
// remembered sheet and icon are re-coloured from the theme they were made
// in, and what no new sheet re-polished is polished once for the
// application sheet. Hidden children keep waiting.
void catchUpShown(QWidget *widget, RestyleCache &cache, bool polished)
{
    pendingRoots().remove(widget);
    if (const std::optional<HiddenLook> look = unchangedLook(widget))
        polished = restyleWidget(widget, cache.from(look->madeIn)) || polished;
    if (!polished)
        repolishWidget(widget);
    for (QObject *child : widget->children()) {
        if (!child->isWidgetType())
            continue;
        auto *childWidget = static_cast<QWidget *>(child);
        if (childWidget->isVisible())
            catchUpShown(childWidget, cache, polished);
        else if (childWidget->testAttribute(Qt::WA_WState_Polished))
            addPendingRoot(childWidget);
    }
}

bool ThemeCatchUp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // Children are shown before their parent hears of it: the highest
        // waiting widget catches up for all below it.
        QWidget *root = nullptr;
        for (auto *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            const auto found = pendingRoots().constFind(widget);
            if (found == pendingRoots().cend())
                continue;
            if (found->data() == widget)
                root = widget;
            else
                pendingRoots().erase(found);
        }
        if (root) {
            RestyleCache cache(appliedTheme());
            catchUpShown(root, cache, false);
            restart();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ThemeCatchUp::restart()
{
    m_root = nullptr;
    m_rest.clear();
    if (!pendingRoots().isEmpty())
        post();
}

void ThemeCatchUp::defer(QObject *guard, std::function<void()> run)
{
    m_deferred.emplace_back(guard, std::move(run));
    post();
}

void ThemeCatchUp::post()
{
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        this, [this] { runSome(); }, Qt::QueuedConnection);
}

void ThemeCatchUp::runSome()
{
    m_posted = false;
    constexpr qint64 budgetNs = 8'000'000;
    QElapsedTimer clock;
    clock.start();
    // A refresh starts only early in a pass: one may take several milliseconds.
    while (!m_deferred.empty() && clock.nsecsElapsed() < budgetNs / 2) {
        // A refresh may defer another one.
        auto [guard, run] = std::move(m_deferred.front());
        m_deferred.erase(m_deferred.begin());
        if (guard)
            run();
    }
    RestyleCache cache(appliedTheme());
    while (clock.nsecsElapsed() < budgetNs) {
        if (m_rest.empty()) {
            if (m_root) {
                pendingRoots().remove(m_root);
                m_root->removeEventFilter(this);
                m_root = nullptr;
            }
            for (auto it = pendingRoots().begin(); it != pendingRoots().end() && !m_root;) {
                if (!*it) {
                    it = pendingRoots().erase(it);
                    continue;
                }
                // A shown one caught up when it was shown.
                if (!(*it)->isVisible()) {
                    m_root = *it;
                    m_rest.emplace_back(m_root, false);
                }
                ++it;
            }
            if (!m_root)
                break;
        }
        auto [widget, polished] = m_rest.back();
        m_rest.pop_back();
        if (!widget || widget->isVisible())
            continue;
        if (const std::optional<HiddenLook> look = unchangedLook(widget))
            polished = restyleWidget(widget, cache.from(look->madeIn)) || polished;
        if (!polished && widget->testAttribute(Qt::WA_WState_Polished))
            repolishWidget(widget);
        const QObjectList &children = widget->children();
        for (auto child = children.crbegin(); child != children.crend(); ++child) {
            if ((*child)->isWidgetType())
                m_rest.emplace_back(static_cast<QWidget *>(*child), polished);
        }
    }
    if (m_root || !m_deferred.empty())
        post();
}

void forgetGoneWidgets()
{
    for (auto it = hiddenLooks().begin(); it != hiddenLooks().end();)
        it = it->widget ? std::next(it) : hiddenLooks().erase(it);
    for (auto it = pendingRoots().begin(); it != pendingRoots().end();)
        it = *it ? std::next(it) : pendingRoots().erase(it);
}
} // namespace

const ThemeData &ThemeContextX::of(const QWidget *)
{
    return appliedTheme();
}

SemanticColors ThemeContextX::semantic(const QWidget *widget)
{
    return ThemeDataVisualX::semantic(of(widget));
}

StatusVisualTheme ThemeContextX::statusVisual(const QWidget *widget)
{
    return ThemeDataVisualX::statusVisual(of(widget));
}

AppVisualTheme ThemeContextX::visual(const QWidget *widget)
{
    return ThemeDataVisualX::visual(of(widget));
}

std::optional<DesktopInteractionTheme> ThemeContextX::interaction(const QWidget *widget)
{
    return ThemeDataVisualX::interaction(of(widget));
}

void ThemeContextX::apply(const ThemeData &theme)
{
    const ThemeData previous = std::exchange(appliedTheme(), theme);
    ++appliedGeneration;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        QApplication::setPalette(ThemeRenderer::palette(theme));
        return;
    }
    const ThemeRestyle restyle(previous, theme);
    const QString sheet = ThemeRenderer::styleSheet(theme);
    // Qt re-polishes every widget once per styled ancestor for a new
    // application sheet. Its caches are dropped first, so setting the sheet
    // polishes nothing: the shown widgets are polished once below, the
    // hidden ones when they are shown.
    const bool polishHere = !restyle.isEmpty() && !app->styleSheet().isEmpty() && sheet != app->styleSheet()
                            && ThemeRenderer::isThemeStyle(QApplication::style());
    if (polishHere) {
        QApplication::style()->unpolish(app);
        app->setStyleSheet(sheet);
    }
    // Style sheets hold the colours of the theme they were made in; shown
    // ones take the new one's right after the palette, and a widget that
    // makes its sheet again on the palette event keeps what it makes.
    QList<QPointer<QWidget>> unpolished;
    std::vector<ShownSheet> sheets;
    if (!restyle.isEmpty()) {
        forgetGoneWidgets();
        const auto madeIn = std::make_shared<const ThemeData>(previous);
        RestyleCache cache(theme);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                restyleShown(top, restyle, madeIn, cache, false, false, unpolished, sheets);
            else if (leaveHidden(top, restyle, madeIn, cache, false))
                addPendingRoot(top);
        }
    }
    if (!ThemeRenderer::isThemeStyle(QApplication::style()))
        QApplication::setStyle(ThemeRenderer::createStyle());
    // The palette change reaches every widget, which then re-reads the theme.
    QApplication::setPalette(ThemeRenderer::palette(theme));
    for (const ShownSheet &shown : sheets) {
        if (shown.widget && shown.widget->styleSheet() == shown.made)
            shown.widget->setStyleSheet(shown.restyled);
    }
    if (polishHere) {
        for (const QPointer<QWidget> &widget : std::as_const(unpolished)) {
            if (widget)
                repolishWidget(widget);
        }
    } else if (sheet != app->styleSheet()) {
        app->setStyleSheet(sheet);
    }
    if (!restyle.isEmpty())
        themeCatchUp()->restart();
}

bool ThemeContextX::isThemeChange(const QEvent *event)
{
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
}

ThemeFollower::ThemeFollower(QWidget *widget, std::function<void()> refresh)
    : QObject(widget)
    , m_refresh(std::move(refresh))
    , m_generation(appliedGeneration)
{
    widget->installEventFilter(this);
}

void ThemeFollower::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { run(); }, Qt::QueuedConnection);
}

void ThemeFollower::run()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_generation = appliedGeneration;
    m_refresh();
}

void keepThemeCurrent(QWidget *widget, ThemeData &theme, std::function<void()> then)
{
    new ThemeFollower(widget, [widget, &theme, then = std::move(then)] {
        theme = ThemeContextX::of(widget);
        if (then)
            then();
        widget->update();
    });
}

void keepColorsCurrent(QWidget *widget, std::vector<QColor *> colors, bool foreground)
{
    auto madeIn = std::make_shared<ThemeData>(ThemeContextX::of(widget));
    new ThemeFollower(widget, [widget, colors = std::move(colors), foreground, madeIn] {
        const ThemeData &now = ThemeContextX::of(widget);
        const ThemeRestyle restyle(*madeIn, now);
        for (QColor *color : colors)
            *color = restyle.color(*color, foreground);
        *madeIn = now;
        widget->update();
    });
}

namespace {
// Fills its widget before the widget paints itself.
class ThemeBackground final : public QObject
{
public:
    ThemeBackground(QWidget *widget, std::function<QColor(const ThemeData &)> color)
        : QObject(widget)
        , m_color(std::move(color))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            const ThemeData &theme = ThemeContextX::of(widget);
            QPainter painter(widget);
            painter.fillRect(static_cast<QPaintEvent *>(event)->rect(),
                             m_color ? m_color(theme) : theme.colorScheme.surface);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<QColor(const ThemeData &)> m_color;
};
} // namespace

void paintThemeBackground(std::initializer_list<QWidget *> widgets, std::function<QColor(const ThemeData &)> color)
{
    for (QWidget *widget : widgets)
        new ThemeBackground(widget, color);
}

bool ThemeFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (ThemeContextX::isThemeChange(event) && appliedGeneration != m_generation) {
        // After a switch a hidden widget's refresh waits for a later pass, or
        // until the widget is shown.
        if (!m_pending && !static_cast<QWidget *>(watched)->isVisible()) {
            m_pending = true;
            themeCatchUp()->defer(this, [this] { run(); });
        } else {
            schedule();
        }
    } else if (event->type() == QEvent::Show && m_pending) {
        run();
    }
    return QObject::eventFilter(watched, event);
}

QString ThemeContextX::cssColor(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF() * opacity);
}

QString ThemeContextX::textCss(const TextStyle &style, const QColor &color, double opacity, std::optional<int> weight)
{
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(style.size)
        .arg(weight.value_or(style.weight))
        .arg(cssColor(color, opacity));
}
