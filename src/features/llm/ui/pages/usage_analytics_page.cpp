/*
 * Builds a page that shows token usage for one of three periods and switches between a loading, an
 * error and a result view. Control meets in showSelected: selectDays, reload and the provider
 * subscriptions end there, and it reads the value for m_days and picks the view. m_outcomes
 * remembers how each period last ended, so a refresh does not blank the page. showBody replaces
 * the result widget only when the data differs from what is on screen.
 */
#include "features/llm/ui/pages/usage_analytics_page.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"
#include "features/llm/ui/widgets/usage/usage_analytics_body.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QToolButton>

using toolbar_dialogs::uiText;

UsageAnalyticsPage::UsageAnalyticsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    const auto frame = toolbar_dialogs::fullPageFrame(
        this, m_container, QStringLiteral("llm_usage_page"), uiText(m_container, "llm.usage.title"),
        QStringLiteral("llm_usage_back"), QStringLiteral("llm.usage.refresh"));
    connect(frame.refresh, &QToolButton::clicked, this, &UsageAnalyticsPage::reload);
    QVBoxLayout *outer = frame.column;
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;

    auto *selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(24, 8, 24, 8);
    m_range = new SegmentedButton(this);
    m_range->setObjectName(MCPDebugKeys::llmUsageRange());
    // The segment value is the day count as text, and the selection handler turns it back with
    // toInt: 30 travels as "30" and returns as 30.
    for (int days : {7, 30, 90})
        m_range->addSegment(QString::number(days),
                            QString::number(days) + QLatin1Char(' ') + uiText(m_container, "llm.usage.days"),
                            QStringLiteral("llm_usage_range_%1").arg(days));
    m_range->setSelected(QString::number(m_days));
    connect(m_range, &SegmentedButton::selectionChanged, this,
            [this](const QString &value) { selectDays(value.toInt()); });
    selectorRow->addWidget(m_range);
    selectorRow->addStretch(1);
    outer->addLayout(selectorRow);

    auto *body = new QWidget(this);
    // The order in which pages are added is the index showSelected uses: 0 loading, 1 error, 2
    // result. A page added in between would shift the later ones.
    m_stack = new QStackedLayout(body);
    auto *loading = new QWidget(body);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(scheme.primary, 36, 3, loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    // The error view: icon, message and retry, centred.
    auto *failed = new QWidget(body);
    failed->setObjectName(MCPDebugKeys::llmUsageError());
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setContentsMargins(48, 24, 48, 24);
    failedColumn->addStretch(1);
    auto *icon = new QLabel(failed);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), scheme.error, 40, devicePixelRatioF()));
    failedColumn->addWidget(icon, 0, Qt::AlignHCenter);
    failedColumn->addSpacing(8);
    m_error = new QLabel(failed);
    m_error->setObjectName(MCPDebugKeys::llmUsageErrorText());
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    // Full width, so the wrapped lines get the height they need.
    failedColumn->addWidget(m_error);
    failedColumn->addSpacing(12);
    auto *retry = toolbar_dialogs::dialogButton(failed, uiText(m_container, "common.retry", "重试"), true,
                                                MCPDebugKeys::llmUsageRetry());
    retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.onPrimary, 18));
    connect(retry, &QPushButton::clicked, this, &UsageAnalyticsPage::reload);
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(2);
    m_stack->addWidget(failed);
    // A loaded result's body is placed here.
    m_resultPlace = new QWidget(body);
    m_resultPlace->setObjectName(MCPDebugKeys::llmUsageResultPlace());
    auto *resultLayout = new QVBoxLayout(m_resultPlace);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_resultPlace);
    outer->addWidget(body, 1);

    follow(m_days);
    showSelected();
}

UsageAnalyticsPage::~UsageAnalyticsPage() = default;

// The callback keeps its own days and compares it with m_days when it runs, so a result for a
// period the user has left does not redraw the page. showSelected reads that result when the
// period is chosen again.
void UsageAnalyticsPage::follow(int days)
{
    // Without this test listen would run again before emplace refused the duplicate key.
    if (m_follows.count(days))
        return;
    m_follows.emplace(days, m_container.listen(usageAnalyticsProvider(days),
                                               [this, days](const auto *, const AsyncValue<UsageAnalytics> &) {
                                                   if (days == m_days)
                                                       showSelected();
                                               }));
}

void UsageAnalyticsPage::selectDays(int days)
{
    // Other numbers are ignored, including the 0 that toInt gives for text it cannot parse.
    if (days != 7 && days != 30 && days != 90)
        return;
    m_days = days;
    m_range->setSelected(QString::number(days));
    follow(days);
    showSelected();
}

void UsageAnalyticsPage::reload()
{
    // m_outcomes is left alone here, so the old result or error stays visible while the new load
    // runs.
    m_container.invalidate(usageAnalyticsProvider(m_days));
    showSelected();
}

QString UsageAnalyticsPage::errorText() const
{
    return m_error->text();
}

// No entry in m_outcomes means nothing has arrived for the period, an entry with text is an error,
// and an entry without text is a result. With 30 days loaded, choosing 7 for the first time finds
// no entry and shows the ring until data is there; going back to 30 shows its result at once.
void UsageAnalyticsPage::showSelected()
{
    const AsyncValue<UsageAnalytics> value = m_container.read(usageAnalyticsProvider(m_days));
    // A value wins over an error held beside it, and an error that comes with a running load
    // leaves the entry as it was.
    if (value.hasValue())
        m_outcomes[m_days] = std::nullopt;
    else if (value.hasError() && !value.isLoading())
        m_outcomes[m_days] = publicErrorMessage(value.error());
    // A reload keeps the last outcome on screen until its own arrives.
    const auto kept = m_outcomes.find(m_days);
    if (kept == m_outcomes.end()) {
        m_shown = Shown::loading;
        m_stack->setCurrentIndex(0);
    } else if (kept->second) {
        m_error->setText(*kept->second);
        m_shown = Shown::error;
        m_stack->setCurrentIndex(1);
    } else {
        if (const UsageAnalytics *analytics = value.valueOrNull())
            showBody(*analytics);
        m_shown = Shown::result;
        m_stack->setCurrentIndex(2);
    }
}

void UsageAnalyticsPage::showBody(const UsageAnalytics &analytics)
{
    if (m_bodyShows == analytics)
        return;
    m_bodyShows = analytics;
    // The old body may be mid-event (a resize or paint): it goes on a later pass.
    for (QWidget *old : m_resultPlace->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Deletion comes later, and a layout gives hidden widgets no room, so the old body does
        // not share the space with the new one.
        old->hide();
        old->deleteLater();
    }
    m_resultPlace->layout()->addWidget(new UsageAnalyticsBody(m_container, analytics, m_resultPlace));
}
