/*
 * Follows the ingest progress of one knowledge base and shows an error row, the timeline card or
 * nothing. Provider values reach showValue through the watcher; it toggles the row and creates the
 * card on first need, then reuses it. Theme changes come in through changeEvent and restyle the
 * error row here.
 */
#include "features/knowledge_base/ui/widgets/ingest_timeline_banner.h"

#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/ui/widgets/ingest_timeline_card.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

IngestTimelineBanner::IngestTimelineBanner(ProviderContainer &container, QString knowledgeBaseId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_knowledgeBaseId(std::move(knowledgeBaseId))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::knowledgeIngestBanner());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(MCPDebugKeys::knowledgeIngestProgressError());
    auto *row = new QHBoxLayout(m_errorRow);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    m_errorIcon = new QLabel(m_errorRow);
    row->addWidget(m_errorIcon);
    m_errorText = new QLabel(m_errorRow);
    m_errorText->setObjectName(MCPDebugKeys::knowledgeIngestProgressErrorText());
    m_errorText->setWordWrap(true);
    row->addWidget(m_errorText, 1);
    column->addWidget(m_errorRow);
    m_errorRow->hide();
    // Needs the icon and text labels, so it runs after both exist.
    applyTheme();
    m_watcher.watch(ingestProgressProvider(m_knowledgeBaseId),
                    [this](const AsyncValue<IngestBatchProgress> &value) { showValue(value); });
    // The only place the error text is set; the service argument is ignored because the lookup
    // goes through the container.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        m_errorText->setText(i18n::tr(&m_container, QStringLiteral("kb.ingest.progress_error"),
                                      QStringLiteral("无法获取处理进度，请检查服务连接")));
    });
}

IngestTimelineBanner::~IngestTimelineBanner() = default;

IngestTimelineCard *IngestTimelineBanner::card() const
{
    // Asks whether the card would show if the banner did, so the answer does not depend on the
    // banner itself being on screen.
    return m_card && m_card->isVisibleTo(this) ? m_card : nullptr;
}

void IngestTimelineBanner::showValue(const AsyncValue<IngestBatchProgress> &value)
{
    // Loading wins over an error: a value that is loading again while it still holds an old error
    // shows neither row nor card.
    const bool error = !value.isLoading() && value.hasError();
    const IngestBatchProgress *progress = value.isLoading() || error ? nullptr : value.valueOrNull();
    m_errorRow->setVisible(error);
    // Completed files alone do not count: 5 completed with the other four counters at 0 hides the
    // card.
    const bool showCard = progress
                          && (progress->pendingCount > 0 || progress->processingCount > 0 || progress->failedCount > 0
                              || progress->cancelledCount > 0);
    if (showCard) {
        if (!m_card) {
            m_card = new IngestTimelineCard(m_container, *progress, m_knowledgeBaseId, this);
            layout()->addWidget(m_card);
        } else {
            m_card->setProgress(*progress);
        }
    }
    // The card is hidden, not deleted, so its expanded state is still there when a later batch
    // shows it again.
    if (m_card)
        m_card->setVisible(showCard);
}

void IngestTimelineBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void IngestTimelineBanner::applyTheme()
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_errorIcon->setPixmap(AppIcons::icon(QStringLiteral("warning_amber"), status.warning, 18).pixmap(18, 18));
    m_errorText->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(ThemeContextX::cssColor(status.onWarningContainer)));
}
