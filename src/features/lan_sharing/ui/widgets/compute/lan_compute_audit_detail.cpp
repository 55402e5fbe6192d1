/*
 * Shows one stored compute receipt as a scrollable column of titled cards. LanComputeAuditDetail
 * keeps its own copy of the record and, in render, turns it into a body of ComputeAuditDetailRow
 * widgets grouped by the local DetailSection helper, then swaps that body into the scroll area. A
 * language change goes through the queued scheduleRender of the base class, so the content is
 * rebuilt from the record instead of being patched. Each row switches its own layout on resize
 * without a rebuild. LanComputeAuditDetailPage wraps the same detail with an app bar and a width
 * cap.
 */
#include "features/lan_sharing/ui/widgets/compute/lan_compute_audit_detail.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/utils/lan_compute_audit_format.h"
#include "platform/clipboard.h"
#include "platform/platform.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// Compared with the width of the whole row, copy button included, and strictly: 279 stacks, 280
// stays side by side.
constexpr int kStackBelow = 280;

// For display only; the copy button works with the raw value, so the dash never reaches the
// clipboard.
QString dashIfEmpty(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// A titled card of rows.
class DetailSection final
{
public:
    // Builds the card and appends it to the given column at once, so sections appear in the order
    // they are constructed. The object itself is a short-lived handle: the widgets belong to their
    // Qt parents and outlive it.
    DetailSection(const QString &title, QVBoxLayout *into, QWidget *parent)
    {
        const ThemeData &theme = ThemeContextX::of(parent);
        auto *card = new QFrame(parent);
        // The style rule below selects by this object name, so both must stay the same text.
        // Selecting by id also keeps the border off the labels inside, since QLabel is itself a
        // QFrame.
        card->setObjectName(MCPDebugKeys::lanComputeAuditSection());
        card->setStyleSheet(QStringLiteral("#lan_compute_audit_section { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                                     ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
        m_rows = new QVBoxLayout(card);
        m_rows->setContentsMargins(12, 12, 12, 12);
        m_rows->setSpacing(6);
        auto *heading = new QLabel(title, card);
        heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
        m_rows->addWidget(heading);
        auto *divider = new QFrame(card);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(ThemeContextX::cssColor(ThemeContextX::semantic(parent).divider)));
        m_rows->addWidget(divider);
        into->addWidget(card);
        // The column has no spacing of its own, so this is the whole gap to the next card.
        into->addSpacing(12);
        m_card = card;
    }

    void add(ComputeAuditDetailRow *row) { m_rows->addWidget(row); }
    QWidget *card() const { return m_card; }

private:
    QWidget *m_card = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace

// An invalid valueColor means the normal text colour, and an empty copyKey means no button, in
// which case copyButton() returns null.
ComputeAuditDetailRow::ComputeAuditDetailRow(const QString &label, const QString &value, const QColor &valueColor,
                                             const QString &copyKey, const QString &copyTooltip, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanComputeAuditRow());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Nested inside the outer row so that only the two texts change direction on resize; the copy
    // button stays at the right either way.
    m_texts = new QBoxLayout(QBoxLayout::LeftToRight);
    m_texts->setSpacing(12);
    m_label = new QLabel(label, this);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    m_value = new QLabel(dashIfEmpty(value), this);
    m_value->setObjectName(MCPDebugKeys::lanComputeAuditValue());
    // The value comes from the receipt, so markup in it must show as typed and not be interpreted
    // as rich text.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_value->setStyleSheet(ThemeContextX::textCss(
        theme.textTheme.bodySmall, valueColor.isValid() ? valueColor : theme.colorScheme.onSurface, 1.0, 500));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digests have no break points; let them wrap anywhere.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the width hints of both labels ignored, the split follows the stretch factors alone and
    // not the text lengths. For 400 px of texts, less the 12 px gap, 388 px divide into about 155
    // for the label and 233 for the value.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_texts->addWidget(m_label, 2);
    m_texts->addWidget(m_value, 3);
    row->addLayout(m_texts, 1);
    if (!copyKey.isEmpty()) {
        m_copy = new QToolButton(this);
        m_copy->setObjectName(copyKey);
        m_copy->setAutoRaise(true);
        m_copy->setToolTip(copyTooltip);
        // The tooltip is the same on each copy button, so the label is added to tell them apart
        // for a screen reader.
        m_copy->setAccessibleName(copyTooltip + QLatin1Char(' ') + label);
        m_copy->setIcon(AppIcons::icon(QStringLiteral("content_copy"), theme.colorScheme.onSurfaceVariant, 16));
        m_copy->setEnabled(!value.isEmpty());
        // Captures the value by copy, because the constructor argument is gone by the time of the
        // click. The clipboard is looked up on the click, and nothing happens when there is none.
        connect(m_copy, &QToolButton::clicked, this, [value] {
            if (Clipboard *clipboard = Platform::instance().clipboard.get())
                clipboard->setText(value);
        });
        row->addWidget(m_copy, 0, Qt::AlignTop);
    }
}

ComputeAuditDetailRow::~ComputeAuditDetailRow() = default;

QString ComputeAuditDetailRow::label() const
{
    return m_label->text();
}
QString ComputeAuditDetailRow::valueText() const
{
    return m_value->text();
}
// The layout direction is the single record of the current state, so there is no separate flag to
// keep in step.
bool ComputeAuditDetailRow::isStacked() const
{
    return m_texts->direction() == QBoxLayout::TopToBottom;
}

void ComputeAuditDetailRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool stacked = width() < kStackBelow;
    // Most resizes do not cross the limit; leaving here avoids invalidating the layout on each of
    // them.
    if (stacked == isStacked())
        return;
    m_texts->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Indexes 0 and 1 are the label and the value, in the order the constructor added them. Once
    // stacked, the factors would divide height instead of width, so they drop to 0 and each text
    // takes the height it needs; going back restores 2 : 3.
    m_texts->setStretch(0, stacked ? 0 : 2);
    m_texts->setStretch(1, stacked ? 0 : 3);
    m_value->setAlignment((stacked ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
}

// The record is taken by value and moved in, so the detail does not depend on the caller's copy
// staying alive.
LanComputeAuditDetail::LanComputeAuditDetail(ProviderContainer &container, LanComputeReceiptAuditRecord record,
                                             QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_record(std::move(record))
{
    setObjectName(MCPDebugKeys::lanComputeAuditDetail());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = lanVerticalScroll(QStringLiteral("lan_compute_audit_detail_scroll"));
    column->addWidget(m_scroll);
    // Runs after m_scroll is set, because render puts its result there. Calling it directly, not
    // queued, means the rows can be looked up as soon as the constructor returns; the class is
    // final, so the virtual call resolves to this render.
    render();
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { scheduleRender(); });
}

LanComputeAuditDetail::~LanComputeAuditDetail() = default;

QString LanComputeAuditDetail::t(const char *key, const char *fallback) const
{
    return lanTr(&m_container, key, fallback);
}

// Compares with the text on screen, so a translated row must be asked for in the language last
// rendered, while fixed labels such as "Execution ID" match in any. The pointer is valid until the
// next render, which deletes the rows.
ComputeAuditDetailRow *LanComputeAuditDetail::row(const QString &label) const
{
    for (ComputeAuditDetailRow *each : findChildren<ComputeAuditDetailRow *>()) {
        if (each->label() == label)
            return each;
    }
    return nullptr;
}

// Rebuilds the whole content from m_record. The new body is completed without a parent and swapped
// in at the end. As the swap deletes the old body immediately, do not call this directly from a
// signal of a widget inside it; use scheduleRender.
void LanComputeAuditDetail::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &c = theme.colorScheme;
    const LanComputeReceiptAuditRecord &r = m_record;
    const QString copy = t("lan.compute_audit.copy", "复制");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    // Summary header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *avatar = new QLabel(body);
    // Half of this size is the 20 px radius below, which makes the square a circle.
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                              .arg(ThemeContextX::cssColor(r.succeeded ? c.primaryContainer : c.errorContainer)));
    avatar->setPixmap(AppIcons::pixmap(r.succeeded ? QStringLiteral("check") : QStringLiteral("close"),
                                       r.succeeded ? c.onPrimaryContainer : c.onErrorContainer, 22,
                                       devicePixelRatioF()));
    header->addWidget(avatar, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(r.succeeded ? t("lan.compute_audit.execution_succeeded", "执行成功")
                                         : t("lan.compute_audit.execution_failed", "执行失败"),
                             body);
    title->setObjectName(MCPDebugKeys::lanComputeAuditDetailTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, c.onSurface));
    titles->addWidget(title);
    // Falls back to the plugin id when the receipt names no model. Unlike the rows, this line has
    // no dash for the case where both are empty.
    auto *model = new QLabel(r.modelId.isEmpty() ? r.pluginId : r.modelId, body);
    model->setTextFormat(Qt::PlainText);
    model->setWordWrap(true);
    // Limits a long id to two line spacings plus 4 px: with a spacing of 16 that is 36 px.
    model->setMaximumHeight(2 * model->fontMetrics().lineSpacing() + 4);
    model->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, c.onSurfaceVariant));
    titles->addWidget(model);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(12);

    // The default colour is an invalid QColor, which the row reads as its normal text colour.
    const auto plain = [&](DetailSection &section, const QString &label, const QString &value,
                           const QColor &colour = {}) {
        section.add(new ComputeAuditDetailRow(label, value, colour, QString(), QString(), section.card()));
    };
    // The key is the end of the button's object name: "execution_id" gives
    // "lan_compute_audit_copy_execution_id". Keys must therefore stay distinct within the detail.
    const auto copyable = [&](DetailSection &section, const QString &label, const QString &value, const char *key) {
        section.add(new ComputeAuditDetailRow(label, value, QColor(),
                                              QStringLiteral("lan_compute_audit_copy_") + QString::fromLatin1(key),
                                              copy, section.card()));
    };

    DetailSection result(t("lan.compute_audit.result_section", "执行结果"), column, body);
    plain(result, t("lan.compute_audit.completed_at", "完成时间"), computeAuditTime(r.completedAtUnixMs));
    plain(result, t("lan.compute_audit.duration", "执行耗时"), computeAuditDuration(r));
    // One row for both sizes, the request first.
    plain(result, t("lan.compute_audit.transfer_size", "请求 / 响应"),
          formatBytes(r.requestBytes) + QStringLiteral(" / ") + formatBytes(r.responseBytes));
    if (!r.failureCode.isEmpty())
        plain(result, t("lan.compute_audit.failure_code", "失败代码"), r.failureCode);
    plain(result, t("lan.compute_audit.recorded_at", "本地记录时间"), computeAuditTime(r.recordedAtUnixMs));

    // These rows are added even when an id is empty; they then show the dash with a disabled
    // button, so a gap in the receipt stays visible.
    DetailSection identity(t("lan.compute_audit.identity_section", "执行身份"), column, body);
    copyable(identity, QStringLiteral("Execution ID"), r.executionId, "execution_id");
    copyable(identity, QStringLiteral("Reservation ID"), r.reservationId, "reservation_id");
    copyable(identity, QStringLiteral("Space ID"), r.spaceId, "space_id");
    copyable(identity, t("lan.compute_audit.consumer_uid", "Consumer UID"), r.consumerUid, "consumer_uid");
    copyable(identity, t("lan.compute_audit.consumer_node", "Consumer Node ID"), r.consumerNodeId, "consumer_node_id");
    copyable(identity, t("lan.compute_audit.provider_node", "Provider Node ID"), r.providerNodeId, "provider_node_id");

    // The ids are shown in any case, whereas revision, precision, quantization and runtime are
    // left out when empty, and row() returns null for them.
    DetailSection runtime(t("lan.compute_audit.runtime_section", "模型与运行实例"), column, body);
    plain(runtime, t("lan.compute_audit.worker_type", "Worker 类型"), computeAuditWorkerType(r.workerType));
    copyable(runtime, QStringLiteral("Plugin ID"), r.pluginId, "plugin_id");
    copyable(runtime, QStringLiteral("Instance ID"), r.instanceId, "instance_id");
    copyable(runtime, QStringLiteral("Model ID"), r.modelId, "model_id");
    if (!r.revision.isEmpty())
        plain(runtime, QStringLiteral("Revision"), r.revision);
    if (!r.precision.isEmpty())
        plain(runtime, QStringLiteral("Precision"), r.precision);
    if (!r.quantization.isEmpty())
        plain(runtime, QStringLiteral("Quantization"), r.quantization);
    if (!r.runtime.isEmpty()) {
        // A runtime "abc" with version "1.2" reads "abc 1.2", and without a version just "abc". A
        // version without a runtime is not shown, as the outer condition skips the row.
        QStringList parts{r.runtime};
        if (!r.runtimeVersion.isEmpty())
            parts.append(r.runtimeVersion);
        plain(runtime, QStringLiteral("Runtime"), parts.join(QLatin1Char(' ')));
    }
    copyable(runtime, QStringLiteral("Replica ID"), r.replicaId, "replica_id");
    // Ids "a" and "b" read "a, b"; an empty list joins to an empty string and so shows the dash.
    plain(runtime, t("lan.compute_audit.devices", "执行设备"), r.deviceIds.join(QStringLiteral(", ")));

    // Exactly one of the three signature rows below is added, under the same label, so row() finds
    // the status whatever the outcome; text and colour tell the cases apart.
    DetailSection integrity(t("lan.compute_audit.integrity_section", "完整性证明"), column, body);
    // An unset field (zero without algorithm and fingerprint) reads as not verified.
    if (r.signatureValid())
        plain(integrity, t("lan.compute_audit.signature_status", "Provider 公钥签名"),
              t("lan.compute_audit.signature_valid", "签名有效"), c.primary);
    else if (r.signatureInvalid())
        plain(integrity, t("lan.compute_audit.signature_status", "Provider 公钥签名"),
              t("lan.compute_audit.signature_invalid", "签名无效"), c.error);
    else
        plain(integrity, t("lan.compute_audit.signature_status", "Provider 公钥签名"),
              t("lan.compute_audit.signature_unknown", "未验证"), c.outline);
    plain(integrity, t("lan.compute_audit.signature_algorithm", "签名算法"), r.signatureAlgorithm);
    // An absent fingerprint shows "—" but has nothing to copy.
    copyable(integrity, t("lan.compute_audit.certificate_fingerprint", "证书 SHA-256"),
             computeAuditHex(r.providerCertificateSha256), "certificate_sha256");
    // The copied text is the same formatted digest that the row shows, not the raw field.
    copyable(integrity, t("lan.compute_audit.request_digest", "请求 SHA-256"), computeAuditHex(r.requestSha256),
             "request_sha256");
    copyable(integrity, t("lan.compute_audit.response_digest", "响应 SHA-256"), computeAuditHex(r.responseSha256),
             "response_sha256");
    if (!r.modelArtifactSha256.isEmpty())
        copyable(integrity, t("lan.compute_audit.model_digest", "模型制品 SHA-256"),
                 computeAuditHex(r.modelArtifactSha256), "model_sha256");

    column->addSpacing(8);
    auto *summary = new QPushButton(t("lan.compute_audit.copy_diagnostics", "复制诊断摘要"), body);
    summary->setObjectName(MCPDebugKeys::lanComputeAuditCopyDiagnostics());
    summary->setProperty("variant", QStringLiteral("tonal"));
    summary->setIcon(AppIcons::icon(QStringLiteral("copy_all"), c.onSecondaryContainer, 18));
    // The button is new in each render and its connection goes with it, so clicks do not add up
    // over rebuilds.
    connect(summary, &QPushButton::clicked, this, [this] { copyDiagnosticSummary(); });
    column->addWidget(summary, 0, Qt::AlignLeft);
    // The scroll area stretches the body to at least the viewport height; this takes the surplus
    // so that the cards stay together at the top.
    column->addStretch();

    // The old content leaves at once, so lookups never find two copies.
    if (QWidget *old = m_scroll->takeWidget())
        delete old;
    // The scroll area takes ownership of the body. takeWidget gave up the old one, which is why it
    // had to be deleted by hand, and returned null on the first render.
    m_scroll->setWidget(body);
}

// Works from m_record and not from the rows, so the result does not depend on what is on screen.
void LanComputeAuditDetail::copyDiagnosticSummary()
{
    const QString done = t("lan.compute_audit.copied", "诊断摘要已复制");
    // Without a clipboard the method returns before the notice, so success is not reported when
    // nothing was written.
    Clipboard *clipboard = Platform::instance().clipboard.get();
    if (!clipboard)
        return;
    clipboard->setText(computeAuditDiagnosticSummary(m_record));
    m_container.notifier(appFeedbackProvider).success(done);
}

// The detail watches the language and rebuilds itself; this page looks after just the bar and the
// placing.
LanComputeAuditDetailPage::LanComputeAuditDetailPage(ProviderContainer &container, LanComputeReceiptAuditRecord record,
                                                     QWidget *parent)
    : LanPushedPage(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanComputeAuditDetailPage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new LanPageAppBar(QStringLiteral("lan_compute_audit_detail_bar"), this);
    column->addWidget(m_bar);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_detail = new LanComputeAuditDetail(container, std::move(record), this);
    m_detail->setMaximumWidth(760);
    // The stretch of 1 : 100 : 1 gives the detail nearly the full width until it reaches its cap,
    // after which the outer stretches share the rest and centre it. At 408 px it gets 400 with 4
    // on either side; at 1000 px it gets 760 with 120 on either side.
    row->addWidget(m_detail, 100);
    row->addStretch(1);
    column->addLayout(row, 1);
    // Setting a title is cheap and deletes no widgets, so it runs directly instead of being
    // queued.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
}

LanComputeAuditDetailPage::~LanComputeAuditDetailPage() = default;

void LanComputeAuditDetailPage::render()
{
    m_bar->setTitle(lanTr(&m_container, "lan.compute_audit.detail_title", "执行审计详情"));
}
