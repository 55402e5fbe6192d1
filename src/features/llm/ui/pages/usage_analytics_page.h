#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QtWidgets/QWidget>

#include <map>
#include <optional>

class QLabel;
class QStackedLayout;
class SegmentedButton;

// Token usage over the last 7, 30 or 90 days: the period selector, the
// refresh action and the loading, error and result states. Every period's
// result is kept while the page lives.
class UsageAnalyticsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsageAnalyticsPage)

public:
    enum class Shown { loading, error, result };

    explicit UsageAnalyticsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~UsageAnalyticsPage() override;

    int selectedDays() const { return m_days; }
    Shown shown() const { return m_shown; }
    QString errorText() const;
    void selectDays(int days);
    // Discards the shown period's result and loads it again.
    void reload();
    // Where the loaded result's body goes.
    QWidget *resultPlace() const { return m_resultPlace; }

private:
    void follow(int days);
    void showSelected();
    void showBody(const UsageAnalytics &analytics);

    ProviderContainer &m_container;
    int m_days = 30;
    Shown m_shown = Shown::loading;
    // One subscription per period seen, so each result is kept.
    std::map<int, Subscription> m_follows;
    // The last outcome of each period: an error text, or none for a result.
    std::map<int, std::optional<QString>> m_outcomes;
    SegmentedButton *m_range = nullptr;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_resultPlace = nullptr;
    // What the body in the result place shows, so an unchanged result keeps it.
    std::optional<UsageAnalytics> m_bodyShows;
};
