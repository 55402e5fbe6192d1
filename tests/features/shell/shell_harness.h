#pragma once

#include "app/orvane_app.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_container.h"
#include "core/theme/theme_providers.h"
#include "core/widgets/cards/tool_card.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/pages/shell_page.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/navigation_sidebar.h"
#include "support/screens.h"

#include <QtCore/QHash>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cmath>
#include <memory>

// What the shell's screen tests share: the application window in a root
// container and a start-up scope, the catalogues' cards, what a reader takes
// for a bare container, and the contrast of drawn text.
namespace {

// The root container and the start-up scope the gate would make, around an
// application window.
struct ShellHarness
{
    explicit ShellHarness(QSize size = QSize(1280, 850), bool dark = false, std::vector<Override> extra = {},
                          const QString &language = QStringLiteral("zh_CN"))
        : root(rootOverrides(dark, std::move(extra)))
        , scope(Screens::languageOverrides(language), &root)
    {
        app = std::make_unique<OrvaneApp>(scope);
        app->resize(size);
        app->show();
        QApplication::setActiveWindow(app.get());
    }

    std::vector<Override> rootOverrides(bool dark, std::vector<Override> extra)
    {
        extra.push_back(
            routeVisitRecorderProvider.overrideWithValue([this](TelemetryRouteId id) { visits.append(id); }));
        extra.push_back(systemDarkAppearanceProvider.overrideWithValue(dark));
        return extra;
    }

    AppRouter &router() const { return app->router(); }
    ShellPage *shell() const { return router().shellPage(); }
    NavigationSidebar *sidebar() const { return shell()->sidebar(); }
    QString pageName() const
    {
        QWidget *page = router().currentPage();
        return page ? page->objectName() : QString();
    }

    QList<TelemetryRouteId> visits;
    ProviderContainer root;
    ProviderContainer scope;
    std::unique_ptr<OrvaneApp> app;
};

// The roles of a widget that only holds others.
bool isContainerRole(QAccessible::Role role)
{
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Grouping
           || role == QAccessible::Pane || role == QAccessible::Window || role == QAccessible::Border;
}

QString accessibleNameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// "unnamed|no role: Class objectName" of every control under root, root
// included, that a reader lists as focusable (any focus policy) without a
// name, or that Tab reaches with a container's role.
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || !w->isEnabled() || w->focusProxy())
            continue;
        const QString control = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        if (accessibleNameOf(w).isEmpty())
            unnamed << QStringLiteral("unnamed: ") + control;
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        if (!face || isContainerRole(face->role()))
            unnamed << QStringLiteral("no role: ") + control;
    }
    return unnamed;
}

// The cards of a tool catalogue, each of which opens a tool page.
QList<QWidget *> toolOpeners(QWidget *catalogue)
{
    QList<QWidget *> openers;
    for (QWidget *w : catalogue->findChildren<QWidget *>()) {
        if (qobject_cast<ToolCard *>(w) || w->objectName().startsWith(QLatin1String("home_feature_")))
            openers << w;
    }
    return openers;
}

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The strongest contrast between any pixel of the label's box and the box's
// corner, which shows the background: the text's contrast, or about 1 when
// nothing is drawn.
double drawnContrast(const QImage &window, QWidget *windowWidget, QLabel *label)
{
    const double scale = double(window.width()) / windowWidget->width();
    const QRect box(label->mapTo(windowWidget, QPoint(0, 0)) * scale, label->size() * scale);
    const double background = luminance(window.pixelColor(box.topLeft())) + 0.05;
    // A label holds few colours: each is measured once.
    QHash<QRgb, double> measured;
    const auto measure = [&](int x, int y) {
        if (window.depth() != 32)
            return luminance(window.pixelColor(x, y)) + 0.05;
        const QRgb raw = reinterpret_cast<const QRgb *>(window.constScanLine(y))[x];
        auto known = measured.constFind(raw);
        if (known == measured.cend())
            known = measured.insert(raw, luminance(window.pixelColor(x, y)) + 0.05);
        return *known;
    };
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const double l = measure(x, y);
            best = std::max(best, std::max(l, background) / std::min(l, background));
        }
    }
    return best;
}

} // namespace
