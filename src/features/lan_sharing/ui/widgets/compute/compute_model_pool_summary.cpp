/*
 * Shows a pool of compute models as a row of chips and explains, for the chosen one, whether it
 * can be scheduled. The free functions turn pool entries and schedule reasons into text through a
 * caller-supplied translation function. In the widget, setPool() and selectModel() change the
 * state and render() rebuilds everything below the column from it. A selection is drawn as pending
 * first, then ask() queries the compute service and renders again with the answer. A generation
 * counter ties each answer to its question, so late replies are dropped.
 */
#include "features/lan_sharing/ui/widgets/compute/compute_model_pool_summary.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/state/provider_container.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>

// Derives the badge from one colour: solid text, a 12% fill and a 35% border. The selector names
// both widget classes because chips are tool buttons and the "+N" badge is a label.
QString computeBadgeCss(const QColor &color)
{
    QColor faint = color;
    faint.setAlphaF(0.12);
    QColor edge = color;
    edge.setAlphaF(0.35);
    return QStringLiteral("QToolButton, QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; "
                          "padding: 1px 6px; font-size: 10px; }")
        .arg(ThemeContextX::cssColor(color), ThemeContextX::cssColor(faint), ThemeContextX::cssColor(edge));
}

QString computeReasonLabel(computepb::ComputeScheduleReason reason, const ComputeText &text)
{
    switch (reason) {
    case computepb::COMPUTE_SCHEDULE_REASON_SPACE_ID_EMPTY:
        return text("lan.compute_reason.space_id_empty", QStringLiteral("缺少空间"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_SPACE_MISMATCH:
        return text("lan.compute_reason.space_mismatch", QStringLiteral("空间不匹配"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_COST_DOMAIN_MISMATCH:
        return text("lan.compute_reason.cost_domain_mismatch", QStringLiteral("费用域不匹配"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_LOCAL_NODE:
        return text("lan.compute_reason.local_machine", QStringLiteral("本机过滤"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_NODE_DOWN:
        return text("lan.compute_reason.node_down", QStringLiteral("节点离线"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_MODEL_NOT_RUNNING:
        return text("lan.compute_reason.model_not_running", QStringLiteral("模型未运行"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_REMOTE_INFER_DISABLED:
        return text("lan.compute_reason.remote_infer_disabled", QStringLiteral("未开放推理"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_NO_AVAILABLE_SLOT:
        return text("lan.compute_reason.no_available_slot", QStringLiteral("无空闲槽"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_API_KEY_SHARING_DISABLED:
        return text("lan.compute_reason.api_key_sharing_disabled", QStringLiteral("密钥未授权"), {});
    case computepb::COMPUTE_SCHEDULE_REASON_SCHEDULER_NOT_READY:
        return text("lan.compute_reason.scheduler_not_ready", QStringLiteral("调度未就绪"), {});
    default:
        // A reason without a translation shows its protobuf enum name, so it still appears in the
        // summary. For a number the generated enum does not know, that name is empty.
        return QString::fromStdString(computepb::ComputeScheduleReason_Name(reason));
    }
}

// Joins the first two usable reasons in the order given, without sorting by count. Accepted 3,
// node down 2, space mismatch 0, no slot 1 and local node 4 yield the labels for node down 2 and
// no slot 1.
QString computeReasonCounts(const ComputeScheduleExplanation &explanation, const ComputeText &text)
{
    QStringList parts;
    for (const ComputeScheduleReasonCount &entry : explanation.reasonCounts) {
        if (entry.reason == computepb::COMPUTE_SCHEDULE_REASON_ACCEPTED || entry.count < 1)
            continue;
        parts << computeReasonLabel(entry.reason, text) + QLatin1Char(' ') + QString::number(entry.count);
        if (parts.size() == 2)
            break;
    }
    return parts.join(QStringLiteral(" / "));
}

// Puts the cost domain first, then the model and its running and total replicas: a free model "m"
// with one of two replicas running ends in "m (1/2)".
QString computeModelChipText(const ComputeModelPoolInfo &entry, const ComputeText &text)
{
    const QString cost = entry.isPaidRemote()
                             ? text("lan.compute_cost_domain.paid_remote", QStringLiteral("付费远端"), {})
                             : text("lan.compute_cost_domain.free_lan", QStringLiteral("免费 LAN"), {});
    return QStringLiteral("%1 · %2 (%3/%4)")
        .arg(cost, entry.modelId)
        .arg(entry.runningReplicas)
        .arg(entry.totalReplicas);
}

QString computeModelTooltip(const ComputeModelPoolInfo &entry, const ComputeText &text)
{
    QString tooltip = text("lan.compute_model_tooltip",
                           QStringLiteral("{model}\n{running}/{total} 个副本运行中\n点击查看调度解释"),
                           {{QStringLiteral("model"), entry.modelId},
                            {QStringLiteral("running"), entry.runningReplicas},
                            {QStringLiteral("total"), entry.totalReplicas}});
    // One line per replica follows the translated head, so the tooltip grows with the replica
    // count.
    for (const ComputeModelReplicaInfo &replica : entry.replicas) {
        tooltip +=
            QLatin1Char('\n') + replica.replicaId + QStringLiteral(": ")
            + (replica.devices.isEmpty() ? QStringLiteral("unknown") : replica.devices.join(QStringLiteral(", ")));
    }
    return tooltip;
}

// The same replica and device pairs as in the tooltip, but joined into a single line for display
// under the chips. An empty replica list gives an empty string, and render() leaves the line out
// in that case.
QString computeReplicaDevicesLine(const ComputeModelPoolInfo &entry, const ComputeText &text)
{
    QStringList parts;
    for (const ComputeModelReplicaInfo &replica : entry.replicas) {
        parts << replica.replicaId + QStringLiteral(": ")
                     + (replica.devices.isEmpty() ? text("lan.compute_device_unknown", QStringLiteral("设备未知"), {})
                                                  : replica.devices.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" · "));
}

ComputeModelPoolSummary::ComputeModelPoolSummary(ProviderContainer &container, ComputeText text, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_text(std::move(text))
{
    setObjectName(MCPDebugKeys::lanComputeModelPool());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
}

ComputeModelPoolSummary::~ComputeModelPoolSummary() = default;

// A selection survives new data as long as sameEntry() finds it in the pool, and keeps its answer
// without a new question.
void ComputeModelPoolSummary::setPool(const QList<ComputeModelPoolInfo> &pool, bool compact)
{
    m_pool = pool;
    m_compact = compact;
    if (m_selected && std::none_of(pool.cbegin(), pool.cend(), [this](const ComputeModelPoolInfo &e) {
            return e.sameEntry(*m_selected);
        })) {
        m_selected.reset();
        // Makes an answer still on its way for the vanished model fail the check in ask().
        ++m_generation;
    }
    render();
}

// The pending state is rendered before the request starts, so the old answer disappears at once.
// Clicking the same chip again raises the generation too and asks anew.
void ComputeModelPoolSummary::selectModel(const ComputeModelPoolInfo &entry)
{
    m_selected = entry;
    m_answer = Answer::pending;
    const int generation = ++m_generation;
    render();
    fireAndForget(ask(entry, generation));
}

// The entry is taken by value because the coroutine runs on after its caller has returned, when a
// reference might no longer be valid.
QCoro::Task<> ComputeModelPoolSummary::ask(ComputeModelPoolInfo entry, int generation)
{
    // Taken before the wait, during which the widget may be destroyed. Afterwards it has to be
    // tested before any member is read, the generation included.
    QPointer<ComputeModelPoolSummary> self(this);
    LanComputeGrpcService *service = m_container.read(lanComputeServiceProvider);
    auto call = awaitOutcome(service->explainComputeSchedule(entry.costDomain, entry.modelId, entry.operation), {});
    const Outcome<ComputeScheduleExplanation> explanation = co_await call;
    // Only the latest question is shown.
    if (!self || generation != m_generation)
        co_return;
    m_answer = explanation ? Answer::done : Answer::failed;
    // A failure resets the explanation, so counts from an earlier question do not linger.
    m_explanation = explanation ? *explanation : ComputeScheduleExplanation{};
    render();
}

void ComputeModelPoolSummary::render()
{
    // The whole body is rebuilt each time. Deleting it removes it from m_column along with its
    // chips and lines; on the first call the pointer is null.
    delete m_body;
    m_body = new QWidget(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *chips = new QWidget(m_body);
    auto *wrap = new WrapLayout(chips, 6, 6);
    // A share of the widget's width within 120 to 220: at 400 px the normal form gives 168, the
    // compact form would give 232 and is cut to 220, and at 200 px the normal 84 is raised to 120.
    const int maxWidth = std::clamp(int(width() * (m_compact ? 0.58 : 0.42)), 120, 220);
    for (int i = 0; i < std::min<qsizetype>(4, m_pool.size()); ++i) {
        // A copy, because the click handler below captures it and must not depend on m_pool
        // staying unchanged.
        const ComputeModelPoolInfo entry = m_pool.at(i);
        auto *chip = new QToolButton(chips);
        chip->setObjectName(MCPDebugKeys::lanComputeModelChip());
        const QString full = computeModelChipText(entry, m_text);
        // The 16 px held back cover the badge's padding and border, 7 px on each side. The uncut
        // text remains available as the accessible name.
        chip->setText(chip->fontMetrics().elidedText(full, Qt::ElideRight, maxWidth - 16));
        chip->setAccessibleName(full);
        chip->setToolTip(computeModelTooltip(entry, m_text));
        chip->setMaximumWidth(maxWidth);
        const bool selected = m_selected && m_selected->sameEntry(entry);
        const QColor free = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
        // Selection takes precedence over cost: a selected paid model gets the primary colour, not
        // the warning one.
        chip->setStyleSheet(computeBadgeCss(selected ? scheme.primary : entry.isPaidRemote() ? visual.warning : free));
        connect(chip, &QToolButton::clicked, this, [this, entry] { selectModel(entry); });
        wrap->addWidget(chip);
    }
    // Counts the models that got no chip: a pool of 7 shows four chips and "+3".
    if (m_pool.size() > 4) {
        auto *more = new QLabel(QStringLiteral("+%1").arg(m_pool.size() - 4), chips);
        more->setObjectName(MCPDebugKeys::lanComputeModelMore());
        more->setMaximumWidth(56);
        more->setStyleSheet(computeBadgeCss(semantic.textTertiary));
        wrap->addWidget(more);
    }
    column->addWidget(chips);
    // Adds one row of icon and text to the body. It captures locals by reference and so may be
    // used only within this call.
    auto line = [&](const char *name, const QString &icon, const QString &text, const QColor &color) {
        auto *row = new QWidget(m_body);
        row->setObjectName(QLatin1String(name));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *glyph = new QLabel(row);
        glyph->setPixmap(AppIcons::pixmap(icon, color, 13, devicePixelRatioF()));
        layout->addWidget(glyph);
        auto *label = new QLabel(row);
        label->setObjectName(MCPDebugKeys::lanComputeExplanationText());
        // Model and replica names come from data, so they are shown literally instead of being
        // read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, color));
        layout->addWidget(label, 1);
        column->addWidget(row);
    };
    if (m_selected) {
        // The devices are known from the pool entry, so this line appears without waiting for the
        // service's answer.
        if (!m_selected->replicas.isEmpty())
            line(MCPDebugKeys::text::lanComputeReplicaLine, QStringLiteral("memory"),
                 computeReplicaDevicesLine(*m_selected, m_text), semantic.textTertiary);
        if (m_answer == Answer::pending) {
            line(MCPDebugKeys::text::lanComputeExplanationLine, QStringLiteral("pending"),
                 m_text("lan.compute_schedule_checking", QStringLiteral("正在检查 {model} 的调度状态"),
                        {{QStringLiteral("model"), m_selected->modelId}}),
                 semantic.textTertiary);
        } else if (m_answer == Answer::failed) {
            line(MCPDebugKeys::text::lanComputeExplanationLine, QStringLiteral("info"),
                 m_text("lan.compute_schedule_unavailable", QStringLiteral("调度解释暂不可用"), {}),
                 semantic.textTertiary);
        } else {
            const QString reasons = computeReasonCounts(m_explanation, m_text);
            // One accepted candidate is enough for the check mark and primary colour, however many
            // were rejected. The reasons bring their own separator, so none is left dangling when
            // there are none.
            const bool accepted = m_explanation.acceptedCount() >= 1;
            line(MCPDebugKeys::text::lanComputeExplanationLine,
                 accepted ? QStringLiteral("check_circle") : QStringLiteral("warning"),
                 m_text("lan.compute_schedule_summary", QStringLiteral("可调度 {accepted}，过滤 {rejected}{reasons}"),
                        {{QStringLiteral("accepted"), m_explanation.acceptedCount()},
                         {QStringLiteral("rejected"), m_explanation.rejectedCount()},
                         {QStringLiteral("reasons"), reasons.isEmpty() ? QString() : QStringLiteral(" · ") + reasons}}),
                 accepted ? scheme.primary : visual.warning);
        }
    }
    m_column->addWidget(m_body);
}
