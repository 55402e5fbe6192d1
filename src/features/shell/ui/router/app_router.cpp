/*
 * Turns location strings into pages. A call to go parses the location, holds it back while storage
 * readiness is loading, asks the pages that would be left, and then resolve finds the route, fills
 * the navigator of its branch and announces the change. Moving by goBranch is shorter: a branch
 * visited before is shown as it was, with nothing built. Navigator, last location and route name
 * of a branch sit in three arrays under the same index, and showBranch relies on resolve having
 * filled them together.
 */
#include "features/shell/ui/router/app_router.h"

#include "core/debug/keys/shell.h"
#include "core/log/log.h"
#include "core/navigation/leave_guard.h"
#include "core/navigation/navigator.h"
#include "core/services/storage_setup_providers.h"
#include "features/shell/presentation/models/navigation_item.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/pages/not_found_page.h"
#include "features/shell/ui/pages/shell_page.h"
#include "features/shell/ui/router/app_route_table.h"
#include "features/shell/ui/widgets/page_error_panel.h"

#include <QtWidgets/QStackedWidget>

AppRouter::AppRouter(ProviderContainer &container, QObject *parent)
    : AppRouter(container, appRouteTable(), parent)
{
}

AppRouter::AppRouter(ProviderContainer &container, QList<RouteDefinition> routes, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_routes(std::move(routes))
    , m_tracker(container.read(routeVisitRecorderProvider))
    , m_view(new QStackedWidget)
    , m_branchStack(new QStackedWidget)
{
    m_view->setObjectName(MCPDebugKeys::appRouterView());
    m_branchStack->setObjectName(MCPDebugKeys::navigationShell());
    // The shell gets this router while the constructor is still running: the view and the branch
    // stack exist by now, but shellPage() stays null until this line is done.
    m_shell = new ShellPage(container, *this, m_view);
    m_notFound = new NotFoundPage(m_view);
    connect(m_notFound, &NotFoundPage::backHomeRequested, this, [this] { go(QStringLiteral("/")); });
    m_view->addWidget(m_shell);
    m_view->addWidget(m_notFound);
    // The starting location passes the same readiness check as later ones, so the first page may
    // be built only after the constructor has returned.
    go(QStringLiteral("/"));
}

AppRouter::~AppRouter()
{
    // The view is owned by whoever placed it; delete it here only when nobody did.
    if (m_view && !m_view->parent())
        delete m_view.data();
    // The shell hands the branch stack back when it goes first.
    if (m_branchStack && !m_branchStack->parent())
        delete m_branchStack.data();
}

QWidget *AppRouter::view() const
{
    return m_view;
}

// While readiness is loading only the newest request is kept: go("/llm") followed by
// go("/settings") leaves just /settings pending.
void AppRouter::go(const QString &location)
{
    const RouteLocation parsed = RouteLocation::parse(location);
    const AsyncValue<bool> ready = m_container.read(storageSetupReadyProvider);
    if (ready.isLoading()) {
        m_pending = parsed;
        awaitStorageReadiness();
        return;
    }
    // Readiness false or failed leaves the location as requested.
    QPointer<AppRouter> self(this);
    // The answer can come after go has returned, so the callback owns a copy of the location and
    // checks through a weak pointer that the router still exists.
    LeaveGuards::confirmThen(guardsLeftBy(parsed), [self, parsed] {
        if (self)
            self->resolve(parsed);
    });
}

// Works out beforehand what resolve would drop or hide, so its test for samePage has to follow the
// one there. With /llm kept and two pages above it, opening /llm again lists those two but not the
// root; opening another route of the same branch lists all three. An unknown path drops nothing,
// so only the page on screen is listed.
QList<QPointer<QWidget>> AppRouter::guardsLeftBy(const RouteLocation &location) const
{
    QList<QWidget *> leaving;
    const RouteDefinition *route = findRoute(location.path);
    Navigator *target = route ? branchNavigator(route->branch) : nullptr;
    const bool samePage = route && route->keepPage && target && m_branchRoutes[route->branch] == route->name;
    // The pages the target branch drops: all but its root when the kept page
    // opens again, else all of them.
    if (target) {
        for (int i = samePage ? 1 : 0; i < target->depth(); ++i)
            leaving.append(target->widget(i));
    }
    // The page on screen is left unless it is the one that stays.
    QWidget *shown = currentPage();
    // The kept root stays in sight only if its branch is already the current one, nothing lies
    // above it, and the shell rather than the not-found page is showing.
    const bool staysShown = samePage && route->branch == m_currentBranch && target && target->depth() == 1
                            && m_view->currentWidget() == m_shell;
    if (shown && !staysShown)
        leaving.append(shown);
    return LeaveGuards::pendingIn(leaving);
}

// One subscription serves however many requests arrive while loading, since go only replaces
// m_pending. A result of false or an error ends the wait just as true does.
void AppRouter::awaitStorageReadiness()
{
    if (m_readiness.isActive())
        return;
    m_readiness =
        m_container.listen(storageSetupReadyProvider, [this](const AsyncValue<bool> *, const AsyncValue<bool> &next) {
            if (next.isLoading() || !m_pending)
                return;
            // Taking the value also empties m_pending, so another readiness update before the
            // queued call runs finds nothing to open.
            const RouteLocation pending = *std::exchange(m_pending, std::nullopt);
            // Resolving may replace this subscription's owner state; leave the listener first.
            QMetaObject::invokeMethod(
                this,
                [this, pending] {
                    // Closing the subscription lets a later loading phase start a new one, because
                    // awaitStorageReadiness returns early while one is active.
                    m_readiness.close();
                    resolve(pending);
                },
                Qt::QueuedConnection);
        });
}

// An index out of range is ignored. Changing branches hides a page but drops none, so only the
// page on screen is asked, unlike in go. Choosing the branch already in view asks nothing, yet
// still tracks the visit and emits locationChanged.
void AppRouter::goBranch(int index)
{
    if (index < 0 || index >= kBranchCount)
        return;
    // No stored location means the branch was never resolved, so its home path takes the full
    // route through go, with the readiness wait and the questions to open pages.
    if (!m_branchLocations[index]) {
        go(branchHomePaths().at(index));
        return;
    }
    if (index != m_currentBranch || showsNotFound()) {
        QList<QPointer<QWidget>> guards = LeaveGuards::pendingIn({currentPage()});
        if (!guards.isEmpty()) {
            QPointer<AppRouter> self(this);
            LeaveGuards::confirmThen(std::move(guards), [self, index] {
                if (self)
                    self->showBranch(index);
            });
            return;
        }
    }
    showBranch(index);
}

// Brings back the last location resolved for the branch, query included, along with any pages
// still stacked on its navigator. A stored location implies that resolve has made the navigator.
void AppRouter::showBranch(int index)
{
    if (!m_branchLocations[index])
        return;
    m_currentBranch = index;
    m_location = *m_branchLocations[index];
    m_branchStack->setCurrentWidget(m_navigators[index]);
    m_view->setCurrentWidget(m_shell);
    m_tracker.track(m_location.path);
    Q_EMIT locationChanged();
}

bool AppRouter::showsNotFound() const
{
    return m_view->currentWidget() == m_notFound;
}

// Gives null for an index out of range and for a branch not opened yet.
Navigator *AppRouter::branchNavigator(int index) const
{
    return index >= 0 && index < kBranchCount ? m_navigators[index].data() : nullptr;
}

QWidget *AppRouter::currentPage() const
{
    if (showsNotFound())
        return m_notFound;
    Navigator *navigator = branchNavigator(m_currentBranch);
    return navigator ? navigator->top() : nullptr;
}

// Navigators are made on first use. Locations requested inside a page come back through go, so
// they meet the same checks as any other. The index is not checked here and must come from a valid
// route.
Navigator *AppRouter::ensureNavigator(int index)
{
    if (!m_navigators[index]) {
        auto *navigator = new Navigator(m_branchStack);
        navigator->setObjectName(QStringLiteral("branch_") + QString::number(index));
        connect(navigator, &Navigator::locationRequested, this, &AppRouter::go);
        m_branchStack->addWidget(navigator);
        m_navigators[index] = navigator;
    }
    return m_navigators[index];
}

void AppRouter::resolve(const RouteLocation &location)
{
    const RouteDefinition *route = findRoute(location.path);
    if (!route) {
        showNotFound(location);
        return;
    }
    Navigator *navigator = ensureNavigator(route->branch);
    // The name is compared because several routes share a branch: /environment/gpu after
    // /environment replaces the root, while /environment/gpu a second time keeps it. The depth
    // test makes sure there is a root to return to.
    const bool samePage = route->keepPage && m_branchRoutes[route->branch] == route->name && navigator->depth() > 0;
    if (samePage) {
        // Popping comes first so that top() below is the root page and not one stacked on it.
        navigator->popToRoot();
        if (route->update)
            route->update(navigator->top(), location);
    } else {
        navigator->setRoot(buildPage(*route, location));
    }
    m_branchRoutes[route->branch] = route->name;
    m_branchLocations[route->branch] = location;
    m_currentBranch = route->branch;
    m_location = location;
    m_branchStack->setCurrentWidget(navigator);
    m_view->setCurrentWidget(m_shell);
    m_tracker.track(location.path);
    // Emitted last, so that slots already see the new location, branch and page.
    Q_EMIT locationChanged();
}

// Leaves the current branch and all page stacks as they were, so goBranch can return to them from
// the not-found page.
void AppRouter::showNotFound(const RouteLocation &location)
{
    m_location = location;
    m_tracker.track(location.path);
    m_notFound->setLocation(location.text);
    m_view->setCurrentWidget(m_notFound);
    Q_EMIT locationChanged();
}

// Compares the whole path and returns the first match, so of two entries with one path the later
// is never reached. The pointer refers into m_routes and holds only while that list is unchanged.
const RouteDefinition *AppRouter::findRoute(const QString &path) const
{
    for (const RouteDefinition &route : m_routes) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

// Pages are built without a parent and handed to the navigator by resolve. If a builder throws,
// the error is logged and an error panel takes the page's place, so the move itself still
// completes.
QWidget *AppRouter::buildPage(const RouteDefinition &route, const RouteLocation &location)
{
    try {
        return route.build(m_container, location, nullptr);
    } catch (const std::exception &error) {
        Log::e(QStringLiteral("Qt Widgets 构建视图失败"), LogError(error, true));
    } catch (...) {
        Log::e(QStringLiteral("Qt Widgets 构建视图失败"), LogError(std::current_exception(), true));
    }
    return new PageErrorPanel(m_container);
}
