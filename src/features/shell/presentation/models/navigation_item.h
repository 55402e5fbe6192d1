#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class NavGroup { home, tools, ai, communication, utility, settings };

// One destination of the navigation table. Icons are glyph names of the
// Material icon font (outlined for `icon`, filled for `selectedIcon`).
struct NavigationItem
{
    QString icon;
    QString selectedIcon;
    QString label;
    QString translationKey;
    QString route;
    bool hidden = false;
    NavGroup group = NavGroup::home;

    // The table's text for translationKey when there is one, else label.
    QString translatedLabel(const QHash<QString, QString> *translations) const;

    bool operator==(const NavigationItem &) const = default;
};

// The whole table, hidden rows included, in table order.
const QList<NavigationItem> &navigationTable();
// The rows that the sidebar lists.
QList<NavigationItem> getNavigationItems();

// The branch home paths in branch order ("/", "/file-index", ... "/settings").
const QList<QString> &branchHomePaths();
// Position of route in branchHomePaths(), or -1.
int branchIndexOfRoute(const QString &route);

// Index into the visible items of the destination the path belongs to:
// "/auth/required" counts as settings; the first exact or segment-prefix
// match; -1 when none matches (a hidden destination highlights nothing).
int navigationIndexForPath(const QList<NavigationItem> &items, const QString &path);
// What the sidebar highlights: the item of the shown branch, else the path's.
int selectedNavigationIndex(const QList<NavigationItem> &items, const QString &path, int currentBranch);

// Locations whose page takes the whole content width.
bool isFullBleedPath(const QString &path);

// The top bar's title: the label of the matching item, hidden ones included,
// else the application title.
QString topBarPageTitle(const QString &path, const QHash<QString, QString> *translations);

// Sidebar geometry.
constexpr double kSidebarMinWidth = 200;
constexpr double kSidebarMaxWidth = 400;
constexpr double kSidebarDefaultWidth = 240;
constexpr double kSidebarCollapsedWidth = 80;
double clampSidebarWidth(double width);
// The width while the open/close animation is at `progress` (0 closed, 1 open).
double sidebarAnimatedWidth(double sidebarWidth, double progress);
bool sidebarShowsLabels(double sidebarWidth, double animatedWidth);
// The content panel's left edge as published to the feedback layer.
double contentLeftInsetFor(bool expanded, double sidebarWidth);
// Whether a new inset is far enough from the published one to publish.
bool shouldPublishInset(double published, double next);
