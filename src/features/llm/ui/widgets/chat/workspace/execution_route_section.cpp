/*
 * Shows a snapshot of the execution route state: a header with a refresh button, then status
 * cards, then one tile per receipt. The section reads the state once in its constructor, so a new
 * state needs a new section. It does no loading itself; a click on refresh leaves as
 * reloadRequested() for the owner to handle. Icons, labels and facts come from pure lookups on the
 * receipt, which the tile keeps for its accessors.
 */
#include "features/llm/ui/widgets/chat/workspace/execution_route_section.h"

#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "core/widgets/cards/wrap_layout.h"

namespace run_workspace {

QString routeKindIcon(ExecutionRouteKind kind)
{
    switch (kind) {
    case ExecutionRouteKind::local:
        return QStringLiteral("computer");
    case ExecutionRouteKind::lan:
        return QStringLiteral("lan");
    case ExecutionRouteKind::sharingNetworkPendingChoice:
        return QStringLiteral("hourglass_top");
    case ExecutionRouteKind::sharingNetwork:
        return QStringLiteral("hub");
    default:
        return QStringLiteral("hourglass_empty");
    }
}

// The icon, subtitle parts and facts are computed once, before any widget exists, and the same
// values feed both the widgets and the accessors. The subtitle stays visible on the closed entry,
// while the facts go into its body.
ExecutionRouteReceiptTile::ExecutionRouteReceiptTile(const I18nService &i18n, const ExecutionRouteReceiptView &receipt,
                                                     QWidget *parent)
    : QFrame(parent)
    , m_icon(routeKindIcon(receipt.route))
    , m_subtitle(receiptSubtitleParts(i18n, receipt))
    , m_facts(receiptFacts(i18n, receipt))
{
    const ThemeData &theme = ThemeContextX::of(parent);
    // The receipt id is part of the object name, which also serves as the style sheet selector, so
    // the border applies to this frame and not to frames nested inside it.
    const QString key = MCPDebugKeys::llmExecutionRouteReceipt(receipt.receiptId);
    setObjectName(key);
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
                      .arg(key, theme.colorScheme.outlineVariant.name(), theme.colorScheme.surfaceContainerLow.name()));
    setAccessibleName(receiptAccessibleLabel(i18n, receipt));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    auto *subtitle = new QWidget;
    auto *wrap = new WrapLayout(subtitle, 8, 2);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &part : m_subtitle)
        wrap->addWidget(smallText(subtitle, part));
    m_entry = new ExpandableEntry(m_icon, routeKindLabel(i18n, receipt.route), subtitle, this);
    m_entry->body()->addWidget(new FactWrap(m_facts, m_entry));
    column->addWidget(m_entry);
}

// The status checks below are separate ifs, not a chain, so several cards can appear together. For
// example, a failed phase with exhausted polling and 2 kept receipts gives the error card, the
// pause card and then both tiles.
ExecutionRouteSection::ExecutionRouteSection(const I18nService &i18n, const ExecutionRouteViewState &state,
                                             QWidget *parent)
    : QFrame(parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    const QString title = i18n.tr(QStringLiteral("llm.execution_routes.title"), QStringLiteral("执行路由"));
    setObjectName(MCPDebugKeys::llmExecutionRoutes());
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(this, QStringLiteral("alt_route"), theme.colorScheme.onSurfaceVariant, 18));
    auto *titleLabel = new QLabel(title, this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    header->addWidget(titleLabel, 1);
    QToolButton *refresh =
        iconToolButton(this, MCPDebugKeys::llmExecutionRoutesRetry(), QStringLiteral("refresh"),
                       i18n.tr(QStringLiteral("llm.execution_routes.reconcile"), QStringLiteral("重新对账")), 18);
    // Only the loading phase blocks a manual re-read. While reconciling, failed or paused, the
    // button stays usable.
    refresh->setEnabled(state.phase != ExecutionRoutePhase::loading);
    connect(refresh, &QToolButton::clicked, this, &ExecutionRouteSection::reloadRequested);
    header->addWidget(refresh);
    column->addLayout(header);

    // Icon names and keys are ASCII, but the fallback texts are not, so they must be decoded as
    // UTF-8. The lambda captures by reference and must not outlive this constructor.
    const auto card = [&](const char *icon, const char *key, const char *fallback, const QString &detail, bool busy) {
        column->addWidget(new StatusCard(QString::fromLatin1(icon),
                                         i18n.tr(QString::fromLatin1(key), QString::fromUtf8(fallback)), detail, busy,
                                         this));
    };
    // A reload with receipts already present shows no loading card: the old tiles stay and the
    // disabled refresh button is the only sign of it.
    if (state.phase == ExecutionRoutePhase::loading && state.receipts.isEmpty())
        card("hourglass_empty", "llm.execution_routes.loading", "正在读取 Node Agent 权威回执", {}, true);
    if (state.phase == ExecutionRoutePhase::reconciling)
        card("sync", "llm.execution_routes.reconciling", "连接已恢复，正在只读对账", {}, true);
    if (state.phase == ExecutionRoutePhase::failed)
        card("error", "llm.execution_routes.failed", "无法读取执行路由回执", routeFailureLabel(i18n, state.failure),
             false);
    // This flag is independent of the phase, so the pause card can accompany any of the other
    // cards.
    if (state.pollingExhausted)
        card("pause_circle", "llm.execution_routes.polling_exhausted", "自动对账已暂停，可手动刷新", {}, false);
    // An empty list counts as "no routes" only once the phase is ready; in the other phases it may
    // just mean that nothing has been read yet.
    if (state.phase == ExecutionRoutePhase::ready && state.receipts.isEmpty())
        card("info", "llm.execution_routes.empty", "此 Run 没有托管执行路由", {}, false);
    for (const ExecutionRouteReceiptView &receipt : state.receipts)
        column->addWidget(new ExecutionRouteReceiptTile(i18n, receipt, this));
}

// Cards and tiles are created with the section as their parent, so searching direct children is
// enough. Nesting them in a container widget would make this and receiptTiles() return empty
// lists.
QList<StatusCard *> ExecutionRouteSection::statusCards() const
{
    return findChildren<StatusCard *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<ExecutionRouteReceiptTile *> ExecutionRouteSection::receiptTiles() const
{
    return findChildren<ExecutionRouteReceiptTile *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace run_workspace
