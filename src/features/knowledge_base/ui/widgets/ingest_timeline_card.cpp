/*
 * Shows one ingest batch and lets the user cancel it. New progress enters through setProgress,
 * which stores it and runs refresh; that pushes the numbers into the child widgets, then calls
 * retranslate for the texts and applyTheme for the colours, both of which end in updateFooter. The
 * batch id comes separately from a provider and, together with the busy state, decides whether the
 * cancel button shows. Cancelling runs from cancelBatch through a confirm dialog into the
 * coroutine runCancel, with m_cancelling as the guard against a second call.
 */
#include "features/knowledge_base/ui/widgets/ingest_timeline_card.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/status_badge.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/ui/widgets/ingest_file_timeline.h"
#include "features/knowledge_base/ui/widgets/ingest_pipeline_timeline.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

constexpr int kFadeMs = 250;

} // namespace

// Builds all children before the watches, applyTheme and refresh at the end, because those reach
// into the children without null checks.
IngestTimelineCard::IngestTimelineCard(ProviderContainer &container, IngestBatchProgress progress,
                                       QString knowledgeBaseId, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_progress(std::move(progress))
    , m_knowledgeBaseId(std::move(knowledgeBaseId))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::knowledgeIngestProgress());
    setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(12);

    // Adds its row to layout(), so it must run after the column is installed, and before the other
    // rows so that the header ends up on top.
    buildHeader();

    m_pipeline = new IngestPipelineTimeline(this);
    column->addWidget(m_pipeline);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(MCPDebugKeys::knowledgeIngestBar());
    // A thousand steps let the bar move by a tenth of a percent; refresh scales the value to
    // match.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);

    m_stats = new QWidget(this);
    m_stats->setObjectName(MCPDebugKeys::knowledgeIngestStats());
    m_statsLayout = new WrapLayout(m_stats, 16, 6);
    m_statsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stats);

    m_expand = new QToolButton(this);
    m_expand->setObjectName(MCPDebugKeys::knowledgeIngestExpand());
    m_expand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_expand->setAutoRaise(true);
    m_expand->setCursor(Qt::PointingHandCursor);
    connect(m_expand, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    column->addWidget(m_expand, 0, Qt::AlignLeft);

    // The model looks up its texts through the card, so both use the same container.
    m_filesModel = new IngestFileTimelineModel(
        [this](const QString &key, const QString &fallback) { return text(key, fallback); }, this);
    m_files = new IngestFileTimelineView(this);
    m_files->setTimelineModel(m_filesModel);
    // The list starts transparent as well as hidden, so the first expand fades in from nothing.
    m_filesFade = new QGraphicsOpacityEffect(m_files);
    m_filesFade->setOpacity(0);
    m_files->setGraphicsEffect(m_filesFade);
    m_files->hide();
    column->addWidget(m_files);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(MCPDebugKeys::knowledgeIngestCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, &IngestTimelineCard::cancelBatch);
    footer->addWidget(m_cancel);
    footer->addStretch();
    m_details = new QPushButton(this);
    m_details->setObjectName(MCPDebugKeys::knowledgeIngestViewDetails());
    m_details->setProperty("variant", QStringLiteral("text"));
    // An id such as a&b becomes a%26b and cannot start a second parameter. The encoded bytes are
    // plain ASCII, so fromLatin1 loses nothing.
    connect(m_details, &QPushButton::clicked, this, [this] {
        // The id travels as one query value, whatever characters it holds.
        Navigator::go(this, QStringLiteral("/task-monitor?knowledgeBaseId=")
                                + QString::fromLatin1(QUrl::toPercentEncoding(m_knowledgeBaseId)));
    });
    footer->addWidget(m_details);
    column->addLayout(footer);

    // The id can change without any new progress, so the footer is updated on its own here.
    m_watcher.watch(activeIngestBatchIdProvider(m_knowledgeBaseId), [this](const std::optional<QString> &batchId) {
        m_batchId = batchId;
        updateFooter();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    applyTheme();
    refresh();
}

IngestTimelineCard::~IngestTimelineCard() = default;

// The ring and the end mark take turns in the first place of the row: refresh shows the ring while
// the batch is busy and the mark otherwise. The ring gets its real colour in applyTheme.
void IngestTimelineCard::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_ring = new ProgressRing(QColor(), 20, 2.5, this);
    m_ring->setObjectName(MCPDebugKeys::knowledgeIngestRing());
    header->addWidget(m_ring);
    m_endMark = new QLabel(this);
    m_endMark->setObjectName(MCPDebugKeys::knowledgeIngestEndMark());
    m_endMark->setFixedSize(22, 22);
    header->addWidget(m_endMark);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::knowledgeIngestTitle());
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    m_percent = new StatusBadge(this);
    m_percent->setObjectName(MCPDebugKeys::knowledgeIngestPercent());
    header->addWidget(m_percent);
    // The cast holds because the constructor installs a QVBoxLayout before calling this.
    static_cast<QBoxLayout *>(layout())->addLayout(header);
}

void IngestTimelineCard::setProgress(const IngestBatchProgress &progress)
{
    // Equal progress stops here, which spares rebuilding the badges and resetting the file model
    // for a repeated report.
    if (progress == m_progress)
        return;
    m_progress = progress;
    refresh();
}

QString IngestTimelineCard::title() const
{
    return m_title->text();
}

// Flips the state at once and lets the list follow with a fade; isExpanded is therefore already
// false while a collapsing list can still be seen.
void IngestTimelineCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    auto *fade = new QPropertyAnimation(m_filesFade, "opacity", this);
    fade->setDuration(kFadeMs);
    // Starts from the current opacity so that a toggle in mid-fade does not jump: at 0.4, a
    // collapse runs from 0.4 to 0 over the full 250 ms.
    fade->setStartValue(m_filesFade->opacity());
    fade->setEndValue(expanded ? 1.0 : 0.0);
    if (expanded) {
        // Must be visible before the fade runs, or there would be nothing to see.
        m_files->show();
    } else {
        QPointer<IngestFileTimelineView> files(m_files);
        // Hiding waits for the end of the fade. The state is checked again because the list may
        // have been expanded in the meantime.
        connect(fade, &QPropertyAnimation::finished, this, [this, files] {
            if (files && !m_expanded)
                files->hide();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The toggle's text and arrow depend on m_expanded.
    retranslate();
}

// Brings the children in line with m_progress. It runs once at the end of the constructor and
// again for each changed progress.
void IngestTimelineCard::refresh()
{
    const bool busy = m_progress.isBusy();
    m_ring->setVisible(busy);
    // overallProgress is on a scale of 0 to 100, while the ring gets a fraction: 42.5 becomes
    // 0.425.
    m_ring->setValue(m_progress.overallProgress / 100.0);
    m_endMark->setVisible(!busy);
    m_pipeline->setVisible(busy);
    m_pipeline->setSnapshot(pipelineSnapshot(m_progress));
    // 42.37 becomes 423.7 and is rounded to 424 of 1000. The clamp matters because QProgressBar
    // ignores a value outside its range and would keep showing the old one.
    m_bar->setValue(int(std::lround(std::clamp(m_progress.overallProgress, 0.0, 100.0) * 10)));
    // Rounded to whole percent, so the badge is coarser than the bar: 42.37 reads 42%.
    m_percent->setText(QString::number(std::lround(m_progress.overallProgress)) + QLatin1Char('%'));
    m_filesModel->setFiles(m_progress.files);
    m_expand->setVisible(!m_progress.files.isEmpty());
    if (m_progress.files.isEmpty())
        m_files->hide();
    rebuildStats();
    retranslate();
    // Needed for new progress too, not just a new theme, since the end mark's icon and colour
    // depend on failedCount.
    applyTheme();
}

// Throws the badges away and makes new ones, because the number of badges varies with the
// counters.
void IngestTimelineCard::rebuildStats()
{
    clearLayout(m_statsLayout);
    struct Stat
    {
        QString key;
        QString fallback;
        QString icon;
        StatusTone tone;
        int count;
        bool shown;
    };
    // The first three counters show even at 0; failed and cancelled appear only above 0. With 2
    // pending, 1 processing and nothing else there are three badges, the third reading 0.
    const Stat stats[] = {
        {QStringLiteral("kb.ingest.summary.pending"), QStringLiteral("待处理"), QStringLiteral("schedule"),
         StatusTone::neutral, m_progress.pendingCount, true},
        {QStringLiteral("kb.ingest.summary.processing"), QStringLiteral("处理中"), QStringLiteral("autorenew"),
         StatusTone::info, m_progress.processingCount, true},
        {QStringLiteral("kb.ingest.summary.completed"), QStringLiteral("已完成"), QStringLiteral("check_circle"),
         StatusTone::success, m_progress.completedCount, true},
        {QStringLiteral("kb.ingest.summary.failed"), QStringLiteral("失败"), QStringLiteral("error"), StatusTone::error,
         m_progress.failedCount, m_progress.failedCount > 0},
        {QStringLiteral("kb.ingest.summary.cancelled"), QStringLiteral("已取消"), QStringLiteral("cancel"),
         StatusTone::neutral, m_progress.cancelledCount, m_progress.cancelledCount > 0},
    };
    for (const Stat &stat : stats) {
        if (!stat.shown)
            continue;
        auto *badge = new StatusBadge(m_stats);
        // Takes the part after the last dot of the key, so kb.ingest.summary.failed gives
        // knowledge-ingest-stat-failed. Renaming a key changes the object name with it.
        badge->setObjectName(QStringLiteral("knowledge-ingest-stat-") + stat.key.section(QLatin1Char('.'), -1));
        badge->setLook(StatusBadge::Look::plain);
        badge->setTone(stat.tone);
        badge->setIconName(stat.icon);
        badge->setText(text(stat.key, stat.fallback) + QLatin1Char(' ') + QString::number(stat.count));
        m_statsLayout->addWidget(badge);
    }
}

// Derives the cancel button from the busy state, the batch id, m_cancelling and the theme.
// Whatever changes one of these has to call it.
void IngestTimelineCard::updateFooter()
{
    // A busy batch without an id cannot be cancelled, so the button stays hidden until the
    // provider delivers one.
    const bool canCancel = m_progress.isBusy() && m_batchId && !m_batchId->isEmpty();
    m_cancel->setVisible(canCancel);
    // During the call the button stays visible but disabled, with a ring in place of the stop
    // icon.
    m_cancel->setEnabled(!m_cancelling);
    const QColor danger = ThemeContextX::statusVisual(this).error;
    m_cancel->setIcon(m_cancelling ? busyRingIcon(danger, 16)
                                   : AppIcons::icon(QStringLiteral("stop_circle"), danger, 18));
}

// Checks the state itself because it is public and can be called without the button. It does not
// check for a busy batch; the service's answer covers one that has already ended.
void IngestTimelineCard::cancelBatch()
{
    if (m_cancelling || !m_batchId || m_batchId->isEmpty())
        return;
    // Copied before the dialog opens, so the batch cancelled is the one the user was asked about,
    // even if m_batchId changes meanwhile.
    const QString batchId = *m_batchId;
    // The answer may arrive after the card is destroyed; the pointer is then null and the answer
    // is dropped.
    QPointer<IngestTimelineCard> self(this);
    AppDialog::confirm(
        this, text(QStringLiteral("kb.ingest.cancel_confirm_title"), QStringLiteral("取消当前导入？")),
        text(QStringLiteral("kb.ingest.cancel_confirm_message"),
             QStringLiteral("将停止当前批次中尚未完成的文件处理，已完成的文件不受影响。")),
        text(QStringLiteral("kb.ingest.cancel_confirm_action"), QStringLiteral("确认取消")),
        [self, batchId](std::optional<bool> confirmed) {
            // A dialog closed without an answer gives no value, which counts as a no.
            if (confirmed.value_or(false) && self)
                fireAndForget(self->runCancel(batchId));
        },
        text(QStringLiteral("common.cancel"), QStringLiteral("返回")), MCPDebugKeys::knowledgeIngestCancelConfirm());
}

// Takes the id by value, since a reference could dangle once the coroutine suspends and the caller
// has returned.
QCoro::Task<> IngestTimelineCard::runCancel(QString batchId)
{
    // Checked again because another confirmation may have started a call while this dialog was
    // open.
    if (m_cancelling)
        co_return;
    m_cancelling = true;
    updateFooter();
    // The card can be destroyed while the call is pending, so this is tested after the co_await
    // before any member is touched.
    QPointer<IngestTimelineCard> self(this);
    ProviderContainer &container = m_container;
    const KBIngestBatchCanceller canceller = container.read(kbIngestBatchCancellerProvider);
    // A failed call is handled as a value in the else branch below, so m_cancelling is reset on
    // that path as well.
    auto call = awaitOutcome(canceller(m_knowledgeBaseId, std::move(batchId)), publicFailure);
    const Outcome<CancelIngestBatchResult> result = co_await call;
    if (!self)
        co_return;
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    if (result) {
        switch (result->outcome) {
        // A batch that had already ended is reported as a success too; stoppedPendingFiles alone
        // picks between the two messages.
        case CancelIngestBatchOutcome::cancelled:
        case CancelIngestBatchOutcome::alreadyTerminal:
            feedback.success(result->stoppedPendingFiles
                                 ? text(QStringLiteral("kb.ingest.cancel_success"), QStringLiteral("已取消当前导入"))
                                 : text(QStringLiteral("kb.ingest.cancel_nothing_left"),
                                        QStringLiteral("当前导入已结束，没有需要取消的文件")));
            break;
        case CancelIngestBatchOutcome::notFound:
            feedback.error(text(QStringLiteral("kb.ingest.cancel_not_found"), QStringLiteral("未找到当前导入批次")));
            break;
        case CancelIngestBatchOutcome::serviceUnavailable:
            feedback.error(text(QStringLiteral("kb.ingest.cancel_unavailable"), QStringLiteral("导入服务暂不可用")));
            break;
        default:
            feedback.error(text(QStringLiteral("kb.ingest.cancel_failed"), QStringLiteral("取消导入失败，请稍后重试")));
            break;
        }
    } else {
        // Its own key: the message key above carries the retry advice.
        feedback.error(result.failure(), {.title = text(QStringLiteral("kb.ingest.cancel_failed_title"),
                                                        QStringLiteral("取消导入失败"))});
    }
    // Reached by each outcome as long as the card lives. The button returns only if the batch is
    // still busy, as updateFooter tests that anew.
    m_cancelling = false;
    updateFooter();
}

QString IngestTimelineCard::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

// The texts set here depend on the progress and the expanded state as well as the language, which
// is why refresh and setExpanded call it too.
void IngestTimelineCard::retranslate()
{
    QString title;
    // Busy comes first: with 3 files failed and others still running, the title says processing.
    // The last branch does not look at cancelledCount; it relies on the banner not showing the
    // card for a batch that has only completed files.
    if (m_progress.isBusy())
        title = text(QStringLiteral("kb.ingest.processing_title"), QStringLiteral("文档导入处理中"));
    else if (m_progress.failedCount >= 1)
        title = text(QStringLiteral("kb.ingest.failed_title"), QStringLiteral("文档导入部分失败"));
    else
        title = text(QStringLiteral("kb.ingest.cancelled_title"), QStringLiteral("文档导入已取消"));
    m_title->setText(title);
    QStringList labels;
    // The cast needs the enumerators to run from 0 to kPipelineStageCount - 1 in display order.
    // The stage name serves both as the end of the key and as the fallback text.
    for (int i = 0; i < kPipelineStageCount; ++i) {
        const QString name = pipelineStageName(static_cast<PipelineStage>(i));
        labels << text(QStringLiteral("kb.ingest.status.") + name, name);
    }
    m_pipeline->setLabels(labels);
    m_expand->setText(m_expanded ? text(QStringLiteral("kb.ingest.hide_file_details"), QStringLiteral("收起文件详情"))
                                 : text(QStringLiteral("kb.ingest.show_file_details"),
                                        QStringLiteral("查看 {count} 个文件详情"),
                                        {{QStringLiteral("count"), int(m_progress.files.size())}}));
    m_expand->setAccessibleName(m_expand->text());
    m_cancel->setText(text(QStringLiteral("kb.ingest.cancel_action"), QStringLiteral("取消导入")));
    m_details->setText(text(QStringLiteral("kb.ingest.view_details"), QStringLiteral("查看详细任务")));
    m_filesModel->retranslate();
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    m_expand->setIcon(
        AppIcons::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), scheme.primary, 18));
    updateFooter();
}

void IngestTimelineCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event)) {
        applyTheme();
        rebuildStats();
    }
}

void IngestTimelineCard::paintEvent(QPaintEvent *)
{
    // Painted, not a style sheet on the card: that would send the card a
    // palette change of its own on every theme pass.
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(scheme.surfaceContainerLow);
    // The inset of half a pixel puts the 1-pixel outline on pixel centres and keeps it from being
    // cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void IngestTimelineCard::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // paintEvent reads the scheme afresh, so a repaint is enough for the card's own background.
    update();
    m_ring->setColor(scheme.primary);
    // One failed file is enough for the error mark, even beside several cancelled ones, matching
    // the order used for the title.
    const bool failed = m_progress.failedCount > 0;
    m_endMark->setPixmap(AppIcons::icon(failed ? QStringLiteral("error") : QStringLiteral("cancel"),
                                        failed ? status.error : scheme.outline, 22)
                             .pixmap(22, 22));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 700));
    m_percent->setColor(scheme.primary);
    // The radius of 3 is half the bar's fixed height of 6, which gives round ends; change the two
    // together.
    m_bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(ThemeContextX::cssColor(scheme.primary, 0.15), ThemeContextX::cssColor(scheme.primary)));
    m_expand->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; }")
                                .arg(ThemeContextX::cssColor(scheme.primary)));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                                .arg(ThemeContextX::cssColor(status.error),
                                     ThemeContextX::cssColor(ThemeContextX::semantic(this).textTertiary)));
    m_details->setIcon(AppIcons::icon(QStringLiteral("open_in_new"), scheme.primary, 16));
    // The cancel icon is tinted with the theme's error colour, so it has to be made again.
    updateFooter();
}
