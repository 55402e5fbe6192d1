#pragma once

#include "core/state/providers.h"
#include "features/shell/presentation/models/route_location.h"
#include "features/shell/presentation/models/route_telemetry_tracker.h"
#include "features/shell/ui/router/app_route_table.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QStackedWidget>

#include <array>
#include <optional>

class Navigator;
class NotFoundPage;
class QWidget;
class ShellPage;

// Maps locations to pages. Sixteen branches, each with its own page stack
// that survives moving between branches; locations that match no route show
// the not-found page in place of the shell. No location resolves before
// storage set-up is ready. A move that would hide or drop a page holding
// typed work (a LeaveGuard) waits for that page's question first.
class AppRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)

public:
    static constexpr int kBranchCount = 16;

    // routes: the application's table unless a test gives its own.
    explicit AppRouter(ProviderContainer &container, QObject *parent = nullptr);
    AppRouter(ProviderContainer &container, QList<RouteDefinition> routes, QObject *parent = nullptr);
    ~AppRouter() override;

    // The routed view: the shell, or the not-found page. Owned by the caller
    // once it is placed in a layout.
    QWidget *view() const;
    // The indexed stack of branch navigators inside the shell.
    QStackedWidget *branchStack() const { return m_branchStack; }
    ShellPage *shellPage() const { return m_shell; }

    // Replaces the current location (path with optional query).
    void go(const QString &location);
    // Shows a branch with the stack it kept (its home when never visited).
    void goBranch(int index);

    const RouteLocation &location() const { return m_location; }
    int currentBranch() const { return m_currentBranch; }
    bool showsNotFound() const;
    Navigator *branchNavigator(int index) const;
    // The page on top of the shown branch, or the not-found page.
    QWidget *currentPage() const;

Q_SIGNALS:
    void locationChanged();

private:
    void resolve(const RouteLocation &location);
    void showBranch(int index);
    // The pages with typed work that going to location would hide or drop.
    QList<QPointer<QWidget>> guardsLeftBy(const RouteLocation &location) const;
    void showNotFound(const RouteLocation &location);
    QWidget *buildPage(const RouteDefinition &route, const RouteLocation &location);
    Navigator *ensureNavigator(int index);
    void awaitStorageReadiness();

    const RouteDefinition *findRoute(const QString &path) const;

    ProviderContainer &m_container;
    QList<RouteDefinition> m_routes;
    RouteTelemetryTracker m_tracker;
    QPointer<QStackedWidget> m_view;
    QPointer<QStackedWidget> m_branchStack;
    ShellPage *m_shell = nullptr;
    NotFoundPage *m_notFound = nullptr;
    std::array<QPointer<Navigator>, kBranchCount> m_navigators;
    std::array<std::optional<RouteLocation>, kBranchCount> m_branchLocations;
    std::array<QString, kBranchCount> m_branchRoutes;
    RouteLocation m_location;
    int m_currentBranch = 0;
    std::optional<RouteLocation> m_pending;
    Subscription m_readiness;
};
