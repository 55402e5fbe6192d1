/*
 * Shows how the text analysis assets of this node differ from those of one LAN peer and lets the
 * user pull what is missing or changed. The panel's inputs are the peer, space and language handed
 * in by setContext and the scope, policy and operation state read from the container. A change in
 * them queues one render, which first moves the diff subscription to the current query and then
 * throws the old body away and builds a new one. Button and selector handlers do not touch the
 * widgets: they write to the container, and the watchers bring the result back as the next render.
 * The builders therefore keep no widget pointers, and nothing stored in a child widget outlives a
 * render.
 */
#include "features/text_analysis/ui/widgets/analysis_asset_sync_widgets.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/text_analysis.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/segmented_button.h"
#include "core/widgets/icons/app_icons.h"
#include "features/text_analysis/presentation/providers/lan_analysis_asset_sync_providers.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// One segment of a selector. The value is what SegmentedButton reports back and what the handlers
// search for, the icon is an AppIcons name, and the description is shown under the title while
// this choice is the current one.
struct Choice
{
    QString value;
    QString icon;
    QString label;
    QString description;
};

// The order is part of the contract: buildSelectors uses the numeric value of
// AnalysisAssetSyncScope as an index into this list and casts an index back to the enum. Index 2,
// for example, is "entities" and has to stand for AnalysisAssetSyncScope(2). An entry added in the
// middle of one side alone would show one scope and store another.
const QList<Choice> &scopeChoices()
{
    // Built on the first call and kept for the rest of the program, so references to its entries
    // may be held freely.
    static const QList<Choice> choices{
        {QStringLiteral("all"), QStringLiteral("select_all"), QStringLiteral("全部"),
         QStringLiteral("同步词典、实体、关系、KG schema 和模型配置等全部文本分析资产。")},
        {QStringLiteral("dictionaries"), QStringLiteral("format_list_bulleted"), QStringLiteral("分词词典"),
         QStringLiteral("仅同步自定义词典、停用词和同义词。")},
        {QStringLiteral("entities"), QStringLiteral("account_tree"), QStringLiteral("实体资产"),
         QStringLiteral("仅同步实体词典、实体别名和实体抽取规则。")},
        {QStringLiteral("relations"), QStringLiteral("schema"), QStringLiteral("关系规则"),
         QStringLiteral("仅同步关系谓词、关系规则、依存规则和 KG schema。")},
    };
    return choices;
}

// Index and AnalysisSyncPolicy value must agree here in the same way as for the scopes. The icon
// also serves as the pull icon of assets changed on both sides, so it has to make sense outside
// the selector too.
const QList<Choice> &policyChoices()
{
    static const QList<Choice> choices{
        {QStringLiteral("mergeAppendOnly"), QStringLiteral("merge"), QStringLiteral("追加合并"),
         QStringLiteral("只追加远端缺失条目，默认策略，适合多人维护词典。")},
        {QStringLiteral("rejectOlder"), QStringLiteral("history_toggle_off"), QStringLiteral("保留较新"),
         QStringLiteral("远端版本更旧时拒绝写入，适合保护本机新数据。")},
        {QStringLiteral("overwrite"), QStringLiteral("download_done"), QStringLiteral("覆盖本机"),
         QStringLiteral("用远端资产覆盖本机同类资产，适合明确以远端为准。")},
    };
    return choices;
}

// Turns the enum value straight into a list index, so a policy without an entry in policyChoices()
// would be out of range for at(). The reference points into the static list and stays valid after
// the call.
const Choice &policyChoice(AnalysisSyncPolicy policy)
{
    return policyChoices().at(static_cast<int>(policy));
}

// The colour is looked up at the moment of the call and then written into a style sheet, so a
// label made with it keeps the old colour until the next render replaces it.
QColor hintColor(const QWidget *widget)
{
    return ThemeContextX::semantic(widget).textTertiary;
}

QLabel *textLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and messages shown here are data. With the default text format a QLabel would render a
    // string that looks like markup as rich text instead of showing its characters.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemeContextX::textCss(style, color));
    return label;
}

// The button has no caption, so the tooltip is also set as the accessible name; without it a
// screen reader would have nothing to announce.
QToolButton *iconButton(const QString &key, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(parent).colorScheme.primary, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// The key is used twice, as object name and in the style selector. The name in the selector
// matters because QLabel derives from QFrame: a plain "QFrame" rule would also give the labels
// inside the box its background and rounded corners.
QFrame *tintedBox(const QString &key, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(key);
    const ThemeData &theme = ThemeContextX::of(parent);
    // Both values go in through one arg() call, which substitutes them in a single pass, so a
    // percent sign in the key cannot be taken for the second placeholder.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                           .arg(key, ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHigh)));
    return box;
}

} // namespace

QWidget *analysisSyncMetaChip(const QString &icon, const QString &text, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(MCPDebugKeys::textAnalysisAssetSyncChip());
    const ThemeData &theme = ThemeContextX::of(parent);
    // The name written out in this selector has to equal the object name set above, otherwise the
    // chip loses its background and radius.
    chip->setStyleSheet(QStringLiteral("QFrame#text_analysis_asset_sync_chip { background: %1; border-radius: 8px; }")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerHighest)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    auto *iconLabel = new QLabel(chip);
    // The pixmap is drawn for the pixel density of the parent, so it stays sharp on scaled
    // screens; without a parent the density is taken as 1.0.
    iconLabel->setPixmap(AppIcons::pixmap(icon, ThemeContextX::semantic(parent).textSecondary, 14,
                                          parent ? parent->devicePixelRatioF() : 1.0));
    row->addWidget(iconLabel);
    auto *label = textLabel(text, theme.textTheme.labelSmall, ThemeContextX::semantic(parent).textSecondary, chip);
    label->setObjectName(MCPDebugKeys::textAnalysisAssetSyncChipText());
    label->setMaximumWidth(240);
    // Text that fits into 240 pixels comes back unchanged, longer text ends in an ellipsis and
    // stays readable in the tooltip. The limit is the same number as the maximum width above, so
    // change the two together: a smaller maximum would clip the ellipsis away.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 240));
    label->setToolTip(text);
    row->addWidget(label);
    // Maximum makes the size hint the upper bound, so a chip hugs its text and does not grow to
    // fill a layout that has room left.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

EmptyState *analysisSyncHint(const QString &icon, const QString &title, const QString &message, const QString &key,
                             QWidget *parent)
{
    auto *hint = new EmptyState(icon, title, message, nullptr, parent);
    // The key names the state being shown, so the hints for no peer, an error or no differences
    // can be told apart by object name.
    hint->setObjectName(key);
    return hint;
}

// ---- asset tile ----

AnalysisSyncAssetTile::AnalysisSyncAssetTile(const AnalysisAssetManifestView &asset, QToolButton *action,
                                             QWidget *parent)
    : QFrame(parent)
    , m_action(action)
{
    // Every tile carries this same name. It scopes the style sheet to the tile frame and keeps it
    // off the labels inside, but it does not identify an asset; the pull button has a name of its
    // own for that.
    const QString key = QStringLiteral("text_analysis_asset_sync_asset");
    setObjectName(key);
    const ThemeData &theme = ThemeContextX::of(parent);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                      .arg(key, ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow)));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(12, 10, 8, 10);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(6);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *icon = new QLabel(m_content);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("description"), theme.colorScheme.primary, 18,
                                     parent ? parent->devicePixelRatioF() : 1.0));
    titleRow->addWidget(icon);
    TextStyle nameStyle = theme.textTheme.bodyMedium;
    nameStyle.weight = 600;
    auto *name = textLabel(asset.displayName(), nameStyle, ThemeContextX::semantic(parent).textPrimary, m_content);
    name->setObjectName(MCPDebugKeys::textAnalysisAssetSyncAssetName());
    name->setToolTip(asset.displayName());
    name->setMinimumWidth(40);
    // Ignored takes the text width out of the layout's calculation, so a long name cannot push the
    // tile wider than its section. The name then gets whatever the row has left, down to the 40
    // pixels set above, and the tooltip still holds it in full.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(name, 1);
    column->addLayout(titleRow);
    auto *chips = new QWidget(m_content);
    auto *wrap = new WrapLayout(chips, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("language"), asset.language(), chips));
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("format_list_numbered"),
                                         QString::number(asset.entryCount()) + QStringLiteral(" 条"), chips));
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("storage"), asset.formattedSize(), chips));
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("tag"), asset.shortSha(), chips));
    column->addWidget(chips);
    m_grid->addWidget(m_content, 0, 0);
    // The button was created as a child of the section; taking it over ties its lifetime to the
    // tile. Assets that exist on this node alone come with no button, and then the content is the
    // single item in the grid.
    if (m_action) {
        m_action->setParent(this);
        place(true);
    }
}

AnalysisSyncAssetTile::~AnalysisSyncAssetTile() = default;

// Moves the button between column 1 of the first row and a second row under the content.
// removeWidget() detaches the layout item and leaves the button itself alive, so its click
// connection survives the move.
void AnalysisSyncAssetTile::place(bool beside)
{
    // Recorded before the check for a button, so a tile without one also remembers its state and
    // resizeEvent does not call in again on each resize.
    m_beside = beside;
    if (!m_action)
        return;
    m_grid->removeWidget(m_action);
    if (beside)
        m_grid->addWidget(m_action, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    else
        m_grid->addWidget(m_action, 1, 0, Qt::AlignRight);
}

void AnalysisSyncAssetTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The choice depends on the width alone: 360 puts the button beside the content, 359 puts it
    // under it. Moving the button changes the height the tile asks for, not the width used here,
    // so the layout does not flip back and forth. The comparison below skips resizes that stay on
    // one side of the limit.
    const bool beside = width() >= kSideBySideWidth;
    if (beside != m_beside)
        place(beside);
}

// ---- detail panel ----

AnalysisAssetSyncDetailPanel::AnalysisAssetSyncDetailPanel(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    // The render at the end of this constructor runs directly, not through the queue, so the panel
    // has a body from the start. No peer is set at that point, which makes that first body the
    // hint to choose one.
    setObjectName(MCPDebugKeys::textAnalysisAssetSyncDetail());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_watcher.watch(lanAnalysisAssetSyncOperationProvider,
                    [this](const LanAnalysisAssetSyncOperationState &) { scheduleRender(); });
    // Watches the number of peers rather than the list, because the count is what enables the
    // button that pulls from everyone. The peer being shown arrives through setContext, so a
    // change inside another peer does not rebuild the panel.
    m_watcher.watch(analysisAssetSyncPeersProvider.select([](const QList<LanPeerInfo> &peers) { return peers.size(); }),
                    [this](qsizetype) { scheduleRender(); });
    m_watcher.watch(selectedAnalysisAssetSyncScopeProvider, [this](AnalysisAssetSyncScope) { scheduleRender(); });
    render();
}

AnalysisAssetSyncDetailPanel::~AnalysisAssetSyncDetailPanel() = default;

// Called with values resolved by the owner, possibly on each of its renders, so an unchanged
// context returns early and keeps the present widgets. A changed one is stored at once, but
// query() and the widgets follow with the next render.
void AnalysisAssetSyncDetailPanel::setContext(std::optional<LanPeerInfo> peer, QString spaceId, QString language)
{
    if (peer == m_peer && spaceId == m_spaceId && language == m_language)
        return;
    m_peer = std::move(peer);
    m_spaceId = std::move(spaceId);
    m_language = std::move(language);
    scheduleRender();
}

// Does nothing unless a render is pending. The call already posted to the event loop is not
// withdrawn, so the panel is built once more when the loop runs; both passes read the same
// sources.
void AnalysisAssetSyncDetailPanel::renderNow()
{
    if (m_renderQueued)
        render();
}

void AnalysisAssetSyncDetailPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Colours are baked into style sheets and pixmaps while the body is built, so a new theme
    // needs a full rebuild and not just a repaint.
    if (ThemeContextX::isThemeChange(event))
        scheduleRender();
}

// The flag merges several changes in one event loop turn into one render. The delay is needed for
// another reason too: a click on a segment changes the scope, which lands here while that
// segment's signal is still being delivered, and rendering at once would delete the sender under
// it. With this object as context, Qt drops the posted call if the panel dies first.
void AnalysisAssetSyncDetailPanel::scheduleRender()
{
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

// Keeps exactly one diff subscription, the one for the current peer, space, language and scope.
// The query holds the peer's node id and none of its other fields, so a peer that merely changes
// its address or name keeps the subscription it has.
void AnalysisAssetSyncDetailPanel::followQuery()
{
    std::optional<LanAnalysisAssetSyncDiffQuery> query;
    if (m_peer) {
        query = LanAnalysisAssetSyncDiffQuery{m_peer->nodeId, m_spaceId, m_language,
                                              m_container.read(selectedAnalysisAssetSyncScopeProvider)};
    }
    if (query == m_query)
        return;
    m_query = query;
    // Let go of the old subscription before looking at the new query, so that losing the peer
    // leaves the panel listening to nothing.
    m_diffSubscription = Subscription();
    if (!m_query)
        return;
    // The listener holds a guarded pointer, which turns null when the panel is destroyed. It
    // ignores the values it is given and schedules a render, which reads the diff afresh along
    // with everything else.
    QPointer<AnalysisAssetSyncDetailPanel> self(this);
    m_diffSubscription = m_container.listen(
        lanAnalysisAssetSyncDiffProvider(*m_query),
        [self](const AsyncValue<AnalysisAssetDiffView> *, const AsyncValue<AnalysisAssetDiffView> &) {
            if (self)
                self->scheduleRender();
        });
}

void AnalysisAssetSyncDetailPanel::render()
{
    // Cleared first, so a change that arrives while the body is being built queues another pass
    // instead of being lost.
    m_renderQueued = false;
    // Has to come before the diff is read below: it brings m_query in line with m_peer, and from
    // here on a present peer means a present query.
    followQuery();
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Deleting at once is possible because render runs from the constructor, the event loop or
        // renderNow(), not from inside a signal of one of these widgets. Calling it directly from
        // a button handler would break that.
        delete m_body;
        m_body = nullptr;
    }
    if (!m_peer) {
        m_body = analysisSyncHint(QStringLiteral("sync_disabled"), QStringLiteral("选择一个节点"),
                                  QStringLiteral("同一 space 的在线节点会显示在左侧。"),
                                  QStringLiteral("text_analysis_asset_sync_select_hint"), this);
        m_layout->addWidget(m_body);
        return;
    }
    const LanAnalysisAssetSyncOperationState operation = m_container.read(lanAnalysisAssetSyncOperationProvider);
    const int eligible = int(m_container.read(analysisAssetSyncPeersProvider).size());
    auto *frame = new QFrame(this);
    frame->setObjectName(MCPDebugKeys::textAnalysisAssetSyncDetailFrame());
    const ThemeData &theme = ThemeContextX::of(this);
    // The selector repeats the frame's object name, so the border is drawn around this frame alone
    // and not around each label and nested frame.
    frame->setStyleSheet(QStringLiteral("QFrame#text_analysis_asset_sync_detail_frame { border: 1px solid %1; "
                                        "border-radius: 12px; }")
                             .arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader(*m_peer, operation.running, eligible));
    // The dereference relies on the peer check above and on followQuery(), which sets a query
    // whenever there is a peer.
    const AsyncValue<AnalysisAssetDiffView> diff = m_container.read(lanAnalysisAssetSyncDiffProvider(*m_query));
    // The order of these cases decides what a reload looks like. The ring appears while there is
    // nothing to show yet; a reload that still holds the previous diff and has no error keeps
    // showing it. An error comes before a value, so a failed read replaces an older diff with the
    // message.
    if (diff.isLoading() && !diff.hasValue()) {
        auto *ring = new ProgressRing(theme.colorScheme.primary, 28, 3, frame);
        ring->setObjectName(MCPDebugKeys::textAnalysisAssetSyncDiffLoading());
        column->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (diff.hasError()) {
        column->addWidget(analysisSyncHint(QStringLiteral("error_outline"), QStringLiteral("同步状态读取失败"),
                                           publicErrorMessage(diff.error()),
                                           QStringLiteral("text_analysis_asset_sync_diff_error"), frame));
    } else if (const AnalysisAssetDiffView *value = diff.valueOrNull()) {
        // Running state and policy come from the one operation snapshot taken above, so header and
        // pull buttons agree on whether they are enabled.
        column->addWidget(buildDiff(*value, operation.running, operation.policy));
    }
    column->addStretch(1);
    m_body = frame;
    m_layout->addWidget(m_body);
}

QWidget *AnalysisAssetSyncDetailPanel::buildHeader(const LanPeerInfo &peer, bool running, int eligibleCount)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Created without a parent; the layout in render() adopts it when the header is added there.
    // The other builders that return parentless widgets count on the same thing.
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QWidget(header);
    auto *wrap = new WrapLayout(top, 12, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *peerBlock = new QWidget(top);
    peerBlock->setMinimumWidth(260);
    peerBlock->setMaximumWidth(520);
    auto *peerColumn = new QVBoxLayout(peerBlock);
    peerColumn->setContentsMargins(0, 0, 0, 0);
    peerColumn->setSpacing(6);
    auto *name = textLabel(peer.effectiveName(), theme.textTheme.titleMedium, ThemeContextX::semantic(this).textPrimary,
                           peerBlock);
    name->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPeerName());
    peerColumn->addWidget(name);
    auto *chips = new QWidget(peerBlock);
    auto *chipWrap = new WrapLayout(chips, 6, 6);
    chipWrap->setContentsMargins(0, 0, 0, 0);
    chipWrap->addWidget(analysisSyncMetaChip(QStringLiteral("workspaces"), m_spaceId, chips));
    chipWrap->addWidget(analysisSyncMetaChip(QStringLiteral("language"), m_language, chips));
    chipWrap->addWidget(analysisSyncMetaChip(QStringLiteral("route"), peer.address, chips));
    peerColumn->addWidget(chips);
    wrap->addWidget(peerBlock);

    auto *actions = new QWidget(top);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    auto *compare = iconButton(QStringLiteral("text_analysis_asset_sync_compare"), QStringLiteral("compare_arrows"),
                               QStringLiteral("重新对比"), actions);
    compare->setEnabled(!running);
    actionRow->addWidget(compare);
    auto *pullSelected = new QPushButton(AppIcons::icon(QStringLiteral("download"), theme.colorScheme.onPrimary, 18),
                                         QStringLiteral("拉取当前节点"), actions);
    pullSelected->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPullSelected());
    pullSelected->setProperty("variant", QStringLiteral("filled"));
    pullSelected->setEnabled(!running);
    actionRow->addWidget(pullSelected);
    auto *pullAll = new QPushButton(AppIcons::icon(QStringLiteral("hub"), theme.colorScheme.primary, 18),
                                    QStringLiteral("从全部拉取"), actions);
    pullAll->setObjectName(MCPDebugKeys::textAnalysisAssetSyncPullAll());
    pullAll->setProperty("variant", QStringLiteral("outlined"));
    // Pulling from everyone also needs somebody to pull from: with no operation running and 0
    // eligible peers the button stays disabled, with 1 or more it is enabled.
    pullAll->setEnabled(!running && eligibleCount > 0);
    actionRow->addWidget(pullAll);
    wrap->addWidget(actions);
    column->addWidget(top);

    ProviderContainer *container = &m_container;
    // Throws away the diff of the query in force at the time of the click. The subscription from
    // followQuery() then reports the reload, and that schedules the render.
    connect(compare, &QToolButton::clicked, this, [this, container] {
        if (m_query)
            container->invalidate(lanAnalysisAssetSyncDiffProvider(*m_query));
    });
    // The peer parameter refers to m_peer, which setContext may replace before the next render.
    // The copy keeps the button on the node whose name stands in this header.
    const QString nodeId = peer.nodeId;
    // One path for both buttons. For the shown peer it passes a list with its id and false, for
    // everyone an empty list and true, so the flag and not the empty list says that all are meant.
    // The scope is read at the click. The click does not wait for the transfer; progress returns
    // through the watched operation state.
    const auto sync = [this, container, nodeId](bool all) {
        const AnalysisAssetSyncScope scope = container->read(selectedAnalysisAssetSyncScopeProvider);
        fireAndForget(container->notifier(lanAnalysisAssetSyncOperationProvider)
                          .syncPeers(m_language, all ? QStringList() : QStringList{nodeId}, scope, m_spaceId, all));
    };
    connect(pullSelected, &QPushButton::clicked, this, [sync] { sync(false); });
    connect(pullAll, &QPushButton::clicked, this, [sync] { sync(true); });

    column->addWidget(buildSelectors(running));
    if (running)
        column->addWidget(buildProgress(running));
    return header;
}

QWidget *AnalysisAssetSyncDetailPanel::buildSelectors(bool running)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *selectors = new QWidget;
    auto *column = new QVBoxLayout(selectors);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Builds one titled box with its segments and returns the button so that the caller can
    // connect it. The key is the stem of several object names: for the scope selector it yields
    // text_analysis_asset_sync_scope_box, the same stem with _description, and one per segment
    // such as text_analysis_asset_sync_scope_all.
    const auto selector = [&](const QString &key, const QString &title, const QList<Choice> &choices,
                              const QString &current) {
        QFrame *box = tintedBox(key + QStringLiteral("_box"), selectors);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 10, 12, 10);
        boxColumn->setSpacing(6);
        auto *titleBlock = new QWidget(box);
        titleBlock->setMinimumWidth(180);
        auto *titles = new QVBoxLayout(titleBlock);
        titles->setContentsMargins(0, 0, 0, 0);
        titles->setSpacing(2);
        titles->addWidget(textLabel(title, theme.textTheme.titleSmall, semantic.textPrimary, titleBlock));
        QString description;
        // If no choice matched the current value, the description would simply stay empty.
        for (const Choice &choice : choices) {
            if (choice.value == current)
                description = choice.description;
        }
        auto *descriptionLabel = textLabel(description, theme.textTheme.bodySmall, semantic.textTertiary, titleBlock);
        descriptionLabel->setObjectName(key + QStringLiteral("_description"));
        descriptionLabel->setWordWrap(true);
        titles->addWidget(descriptionLabel);
        boxColumn->addWidget(titleBlock);
        auto *segmented = new SegmentedButton;
        segmented->setObjectName(key);
        for (const Choice &choice : choices) {
            segmented->addSegment(choice.value, choice.label, key + QLatin1Char('_') + choice.value);
            segmented->setSegmentIcon(choice.value, AppIcons::icon(choice.icon, semantic.textSecondary, 16));
        }
        // Set before the caller connects selectionChanged, so restoring the stored choice on each
        // render cannot be mistaken for a click and written back.
        segmented->setSelected(current);
        segmented->setEnabled(!running);
        // A narrow panel scrolls the segments sideways instead of squeezing them or widening the
        // page.
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->setWidget(segmented);
        scroll->viewport()->setAutoFillBackground(false);
        // Must follow setWidget(), which switches the background fill of its widget on. Done
        // earlier, it would be undone, and the segments would cover the tinted box with a plain
        // rectangle.
        segmented->setAutoFillBackground(false);
        // The vertical bar is off, so the height has to hold the whole control: a hint of 32 gives
        // 46.
        scroll->setFixedHeight(segmented->sizeHint().height() + 14);
        boxColumn->addWidget(scroll);
        column->addWidget(box);
        return segmented;
    };
    const AnalysisAssetSyncScope scope = m_container.read(selectedAnalysisAssetSyncScopeProvider);
    const AnalysisSyncPolicy policy = m_container.read(lanAnalysisAssetSyncOperationProvider).policy;
    // The stored enum becomes an index and then the string value that SegmentedButton works with;
    // the handlers below go the opposite way.
    SegmentedButton *scopes = selector(QStringLiteral("text_analysis_asset_sync_scope"), QStringLiteral("同步范围"),
                                       scopeChoices(), scopeChoices().at(static_cast<int>(scope)).value);
    SegmentedButton *policies = selector(QStringLiteral("text_analysis_asset_sync_policy"), QStringLiteral("冲突策略"),
                                         policyChoices(), policyChoice(policy).value);
    ProviderContainer *container = &m_container;
    // Finds the position of the reported value and casts it to the enum: "relations" is at index 3
    // and becomes AnalysisAssetSyncScope(3). A value not in the list changes nothing. The new
    // scope gives a new query, so the following render also moves the diff subscription.
    connect(scopes, &SegmentedButton::selectionChanged, this, [container](const QString &value) {
        for (int i = 0; i < scopeChoices().size(); ++i) {
            if (scopeChoices().at(i).value == value)
                container->notifier(selectedAnalysisAssetSyncScopeProvider).set(AnalysisAssetSyncScope(i));
        }
    });
    // The policy is part of the operation state, so "overwrite" at index 2 is stored there as
    // AnalysisSyncPolicy(2). The render that follows gives the pull buttons their new policy,
    // since they hold the one they were built with.
    connect(policies, &SegmentedButton::selectionChanged, this, [container](const QString &value) {
        for (int i = 0; i < policyChoices().size(); ++i) {
            if (policyChoices().at(i).value == value)
                container->notifier(lanAnalysisAssetSyncOperationProvider).setPolicy(AnalysisSyncPolicy(i));
        }
    });
    return selectors;
}

QWidget *AnalysisAssetSyncDetailPanel::buildProgress(bool running)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    QFrame *box = tintedBox(QStringLiteral("text_analysis_asset_sync_progress"), nullptr);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *icon = new QLabel(box);
    // The pixel ratio is the panel's own, because the box has no parent yet and so does not know
    // its screen.
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("sync"), theme.colorScheme.primary, 18, devicePixelRatioF()));
    row->addWidget(icon);
    auto *title = textLabel(running ? QStringLiteral("正在同步") : QStringLiteral("同步完成"),
                            theme.textTheme.titleSmall, semantic.textPrimary, box);
    title->setObjectName(MCPDebugKeys::textAnalysisAssetSyncProgressTitle());
    row->addWidget(title, 1);
    row->addWidget(textLabel(QStringLiteral("准备中"), theme.textTheme.bodySmall, semantic.textTertiary, box));
    column->addLayout(row);
    auto *bar = new QProgressBar(box);
    bar->setObjectName(MCPDebugKeys::textAnalysisAssetSyncProgressBar());
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    if (running) {
        // A range from 0 to 0 is Qt's way to ask for a busy indicator, which fits an operation
        // whose length is not known here.
        bar->setRange(0, 0);
    } else {
        bar->setRange(0, 1);
        bar->setValue(1);
    }
    column->addWidget(bar);
    auto *chips = new QWidget(box);
    auto *wrap = new WrapLayout(chips, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("lan"), QStringLiteral("全部节点"), chips));
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("inventory_2"), QStringLiteral("等待资产"), chips));
    wrap->addWidget(analysisSyncMetaChip(QStringLiteral("info_outline"), QStringLiteral("等待同步事件"), chips));
    column->addWidget(chips);
    return box;
}

QWidget *AnalysisAssetSyncDetailPanel::buildDiff(const AnalysisAssetDiffView &diff, bool running,
                                                 AnalysisSyncPolicy policy)
{
    // No differences means no sections at all, just a hint in their place. Otherwise the sections
    // follow in the order remote, both, local, and a group without assets is left out together
    // with its heading.
    if (diff.isClean()) {
        return analysisSyncHint(QStringLiteral("check_circle"), QStringLiteral("两端已一致"),
                                QStringLiteral("当前语言的分析资产没有差异。"),
                                QStringLiteral("text_analysis_asset_sync_clean"), nullptr);
    }
    auto *content = new QWidget;
    content->setObjectName(MCPDebugKeys::textAnalysisAssetSyncDiff());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    constexpr int kGap = 16;
    if (!diff.remoteOnly.isEmpty()) {
        column->addWidget(buildSection(QStringLiteral("text_analysis_asset_sync_section_remote_only"),
                                       QStringLiteral("仅远端存在"), QStringLiteral("拉取后会新增到本机当前 space。"),
                                       diff.remoteOnly, QStringLiteral("download"), QStringLiteral("拉取到本机"),
                                       running, policy, content));
    }
    // These assets exist on both sides, so the outcome of a pull depends on the policy. The button
    // shows that policy's own icon: with "overwrite" it is download_done, with "rejectOlder" it is
    // history_toggle_off.
    if (!diff.bothModified.isEmpty()) {
        column->addSpacing(kGap);
        column->addWidget(
            buildSection(QStringLiteral("text_analysis_asset_sync_section_both_modified"), QStringLiteral("两端已修改"),
                         QStringLiteral("两端同时变化，将按当前冲突策略处理。"), diff.bothModified,
                         policyChoice(policy).icon, QStringLiteral("按当前策略拉取"), running, policy, content));
    }
    // The empty action icon tells buildSection to leave the pull buttons out, since the peer has
    // nothing to pull for these assets.
    if (!diff.localOnly.isEmpty()) {
        column->addSpacing(kGap);
        column->addWidget(buildSection(QStringLiteral("text_analysis_asset_sync_section_local_only"),
                                       QStringLiteral("仅本机存在"),
                                       QStringLiteral("pull-only 同步不会写入远端，这些资产会保留在本机。"),
                                       diff.localOnly, {}, {}, running, policy, content));
    }
    return content;
}

// Builds the heading, the subtitle and one tile per asset. Needs m_query to be set, which holds
// because it is reached from render() after the check for a peer.
QWidget *AnalysisAssetSyncDetailPanel::buildSection(const QString &key, const QString &title, const QString &subtitle,
                                                    const QList<AnalysisAssetManifestView> &assets,
                                                    const QString &actionIcon, const QString &actionTooltip,
                                                    bool running, AnalysisSyncPolicy policy, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *section = new QWidget(parent);
    section->setObjectName(key);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(textLabel(title, theme.textTheme.titleSmall, semantic.textPrimary, section));
    auto *sub = textLabel(subtitle, theme.textTheme.bodySmall, hintColor(this), section);
    sub->setWordWrap(true);
    column->addWidget(sub);
    if (assets.isEmpty())
        column->addWidget(textLabel(QStringLiteral("无"), theme.textTheme.bodySmall, hintColor(this), section));
    ProviderContainer *container = &m_container;
    for (const AnalysisAssetManifestView &asset : assets) {
        QToolButton *action = nullptr;
        if (!actionIcon.isEmpty()) {
            // The name is derived from the asset's stable key, so a given asset's button can be
            // found again after the section was rebuilt.
            action = iconButton(MCPDebugKeys::textAnalysisAssetSyncPull(asset.stableKey()), actionIcon, actionTooltip,
                                section);
            action->setEnabled(!running);
            // The handler keeps its own copies of the query, the asset and the policy. A click
            // then pulls with the peer, space, language and scope this diff was made for, even if
            // m_query has moved on and the next render is still waiting. The asset must be copied
            // as well, because the list belongs to a diff value that render() drops when it
            // returns.
            const LanAnalysisAssetSyncDiffQuery query = *m_query;
            connect(action, &QToolButton::clicked, this, [container, asset, query, policy] {
                fireAndForget(container->notifier(lanAnalysisAssetSyncOperationProvider)
                                  .pull(asset, query.language, query.peerId, policy, query.scope, query.spaceId));
            });
        }
        // The tile takes the button over from the section; for a null action it shows the content
        // alone.
        column->addWidget(new AnalysisSyncAssetTile(asset, action, section));
    }
    return section;
}
