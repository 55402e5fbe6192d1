#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QtWidgets/QScrollArea>

class QGridLayout;
class QVBoxLayout;
class ThemeData;
class QBoxLayout;
class QWidget;

// The loaded result of the usage page: scope and definitions, totals, the
// daily token trend, tokens by model, and tool and skill activity. Built from
// one report; it keeps no state. Tiles and the activity lists follow the
// width class of the body's own width.
class UsageAnalyticsBody final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageAnalyticsBody)

public:
    UsageAnalyticsBody(ProviderContainer &container, UsageAnalytics analytics, QWidget *parent = nullptr);
    ~UsageAnalyticsBody() override;

    int summaryTilesPerRow() const { return m_tilesPerRow; }
    bool activitySideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildScope(ProviderContainer &container, const UsageAnalytics &analytics, const ThemeData &theme,
                    QVBoxLayout *column, QWidget *content);
    void buildTotals(ProviderContainer &container, const UsageAnalytics &analytics, const ThemeData &theme,
                     QVBoxLayout *column, QWidget *content);
    void buildTokenTrend(ProviderContainer &container, const UsageAnalytics &analytics, const ThemeData &theme,
                         QVBoxLayout *column, QWidget *content, bool animated);
    void buildByModel(ProviderContainer &container, const UsageAnalytics &analytics, const ThemeData &theme,
                      QVBoxLayout *column, QWidget *content, bool animated);
    void buildActivity(ProviderContainer &container, const UsageAnalytics &analytics, QVBoxLayout *column,
                       QWidget *content);
    void layoutForWidth(int width);

    QGridLayout *m_summary = nullptr;
    QList<QWidget *> m_tiles;
    QBoxLayout *m_activity = nullptr;
    int m_tilesPerRow = 0;
};
