/*
 * Declares the home page widget together with the plain data and free functions behind its tile
 * grid. Filtering and grid sizing sit outside the widget and take what they need as arguments, so
 * they can be called without building a page. The page keeps the current query, translation tables
 * and theme as members, next to pointers to its child widgets.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QGridLayout;
class QBoxLayout;
class QVBoxLayout;
class HomeFeatureTile;
class HomeWelcomeBand;
class HomeTileGrid;

// The four feature tiles a query narrows down.
struct HomeFeatureItem
{
    QString icon;
    QString titleKey;
    QString descriptionKey;
    QString route;

    // Compares all four strings, which also lets two filtered lists be compared with the equality
    // of QList.
    bool operator==(const HomeFeatureItem &) const = default;
};

const QList<HomeFeatureItem> &homeFeatureItems();
// Items whose translated title or description holds the query, case-blind;
// an empty query keeps all of them.
QList<HomeFeatureItem> filterHomeFeatures(const QString &query, const std::optional<I18nService> &tables);

struct HomeGridMetrics
{
    double maxTileWidth = 320;
    double aspectRatio = 1.4;

    bool operator==(const HomeGridMetrics &) const = default;
};
HomeGridMetrics homeGridMetrics(double gridWidth);

// The page of "/": welcome band, title with search field, feature tiles.
class HomePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePage)

public:
    explicit HomePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~HomePage() override;

    QString query() const { return m_query; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTitleRow(QVBoxLayout *body, QWidget *content);
    QLabel *buildResults(QVBoxLayout *body, QWidget *content);
    void connectSearch();
    void rebuild();
    void relayoutHeader();

    // Held by reference, so the container has to outlive the page.
    ProviderContainer &m_container;
    QString m_query;
    std::optional<I18nService> m_tables;
    ThemeData m_theme;
    HomeWelcomeBand *m_band = nullptr;
    QBoxLayout *m_titleRow = nullptr;
    QLabel *m_sectionTitle = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QToolButton *m_clear = nullptr;
    HomeTileGrid *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptySubtitle = nullptr;
    // Declared last, so it is destroyed first, while the members above still exist.
    ProviderWatcher m_watcher;
};
