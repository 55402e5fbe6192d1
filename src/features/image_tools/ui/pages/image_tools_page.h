#pragma once

#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class ProviderContainer;
class QAction;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One catalogue entry.
struct ImageToolItem
{
    QString icon;
    QString name;
    QString description;
    QString id;
    QString badge;

    bool operator==(const ImageToolItem &) const = default;
};

struct ImageToolCategory
{
    QString name;
    QString description;
    QString icon;
    QColor color;
    QList<ImageToolItem> tools;

    bool operator==(const ImageToolCategory &) const = default;
};

// What the "/image-tools" route shows: the catalogue of the image tools,
// quick actions, search and the seven categories. A card pushes its tool's page onto the navigator showing the
// catalogue; the conversion quick action moves the application to "/convert".
class ImageToolsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageToolsPage)

public:
    explicit ImageToolsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageToolsPage() override;

    // Names and descriptions in the language of the container's tables (the
    // built-in Chinese without a container).
    static QList<ImageToolCategory> allCategories(const ThemeData &theme, ProviderContainer *container = nullptr);
    // Categories holding a tool whose name, description, id or English name or
    // description contains the query (case-insensitive), each with only those
    // tools; all for an empty query.
    static QList<ImageToolCategory> filteredCategories(const QList<ImageToolCategory> &all, const QString &query);
    // Opens the page of a tool id; false (and a debug line) for an unknown id.
    bool navigateToTool(const QString &id);
    // The page a tool id opens, or null for "convert" and unknown ids.
    static QWidget *createToolPage(ProviderContainer &container, const QString &id);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QLineEdit *searchField() const { return m_search; }

    static double quickActionCardWidth(double width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader(QScrollArea *scroll);
    QLayout *buildSearchRow(QWidget *content);
    QWidget *buildQuickActions(QWidget *content);
    // Reads the theme and the tables again: colours, texts and the list.
    void refresh();
    // After a switch: the cards keep their widgets and take the new colours.
    void recolour();
    void styleHeader();
    void setSearchIcons();
    void rebuildList();
    // 0 compact, 1 medium, 2 wide: the grid's tile rules change with it.
    int widthClass() const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    ProviderWatcher m_watcher;
    QString m_query;
    QWidget *m_header = nullptr;
    QWidget *m_headerTile = nullptr;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_title = nullptr;
    QAction *m_searchIcon = nullptr;
    QLabel *m_quickTitle = nullptr;
    QHBoxLayout *m_quickRow = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QWidget *m_quickActions = nullptr;
    QList<QWidget *> m_quickCards;
    // Each colours its part of the quick row or of the list from m_theme
    // (the list's from the categories shown).
    std::vector<std::function<void()>> m_quickColours;
    std::vector<std::function<void(const QList<ImageToolCategory> &)>> m_listColours;
    int m_builtWidthClass = -1;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};
