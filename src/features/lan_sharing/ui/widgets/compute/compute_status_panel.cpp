/*
 * Turns compute-sharing status into a scrollable panel with a header, a tile per node and a model
 * pool summary. Provider, theme and search changes, and crossing the compact width, go through
 * scheduleRender(), which queues one render() on the event loop. render() discards the old view
 * and builds a placeholder or, through renderContent() and nodeTile(), the full content. The
 * query, the focus flag and the pool widget live in the panel, so they outlast a rebuild. The
 * metric functions pair a text with an optional bar fraction, where no fraction means unknown or
 * inactive.
 */
#include "features/lan_sharing/ui/widgets/compute/compute_status_panel.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/reduced_motion_provider.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/lan_compute_providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"
#include "features/lan_sharing/presentation/utils/lan_display_utils.h"
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan_sharing/ui/widgets/compute/compute_model_pool_summary.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Widths below this are compact: 599 is, 600 is not. resizeEvent() and renderContent() must use
// the same limit, or the resize check would keep asking for rebuilds.
constexpr int kCompactWidth = 600;

// Takes megabytes and shows the used part with one decimal and the total as a whole number: 6656
// of 16384 gives "6.5/16G".
QString gigabytes(qint64 usedMb, qint64 totalMb)
{
    return QString::number(double(usedMb) / 1024.0, 'f', 1) + QLatin1Char('/')
           + QString::number(double(totalMb) / 1024.0, 'f', 0) + QLatin1Char('G');
}

// The limits are strict, so exactly 0.85 is still a warning and exactly 0.6 still counts as
// success. A missing fraction gets a muted colour, which keeps "unknown" apart from a real 0.
QColor barColor(const std::optional<double> &fraction, const SemanticColors &semantic, const StatusVisualTheme &status)
{
    if (!fraction)
        return semantic.textTertiary;
    if (*fraction > 0.85)
        return status.error;
    if (*fraction > 0.6)
        return status.warning;
    return status.success;
}

// Draws the pixmap at the parent's device pixel ratio so that the icon stays sharp on scaled
// screens. The parent owns the label from the start.
QLabel *computeIconLabel(const QString &icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::pixmap(icon, color, size, parent->devicePixelRatioF()));
    return label;
}

} // namespace

ComputeMetric computeCpuMetric(const ComputeNodeResources &resources, const QString &unknownText)
{
    if (!resources.cpuKnown)
        return {unknownText, std::nullopt};
    // Text and fraction are clamped separately but agree at the ends: 37.6 gives "38%" and 0.376,
    // while 130 gives "100%" and 1.0.
    const double shown = std::clamp(resources.cpuPercent, 0.0, 100.0);
    return {QString::number(std::round(shown), 'f', 0) + QLatin1Char('%'),
            std::clamp(resources.cpuPercent / 100.0, 0.0, 1.0)};
}

ComputeMetric computeMemoryMetric(const ComputeNodeResources &resources, const QString &unknownText)
{
    // A total below 1 MB counts as unknown, which also keeps the division below from dividing by
    // zero.
    if (!resources.memoryKnown || resources.memoryTotalMb < 1)
        return {unknownText, std::nullopt};
    // Only the available amount is reported, so the used part is derived. With 16384 total and
    // 4096 available, 12288 is used, giving "12.0/16G" and 0.75, which barColor() shows as a
    // warning.
    const qint64 used = resources.memoryTotalMb - resources.memoryAvailableMb;
    return {gigabytes(used, resources.memoryTotalMb),
            std::clamp(double(used) / double(resources.memoryTotalMb), 0.0, 1.0)};
}

// The text shows memory, but the bar prefers utilization when it is above 0. With 2048 of 8192 MB
// used, the text is "2.0/8G"; the bar stands at 0.5 for 50% utilization and at 0.25 when
// utilization is 0.
ComputeMetric computeGpuMetric(const ComputeGpuInfo &gpu, const QString &inactiveText)
{
    if (!gpu.available)
        return {inactiveText, std::nullopt};
    const qint64 used = gpu.memoryTotalMb - gpu.memoryFreeMb;
    // Stays 0 when there is neither a utilization figure nor a memory total to divide by.
    double fraction = 0;
    if (gpu.utilizationPercent > 0)
        fraction = gpu.utilizationPercent / 100.0;
    else if (gpu.memoryTotalMb >= 1)
        fraction = double(used) / double(gpu.memoryTotalMb);
    return {gigabytes(used, gpu.memoryTotalMb), std::clamp(fraction, 0.0, 1.0)};
}

// Returns a copy of the peer that stands for the same machine as the node, or nothing. Callers
// then fall back to the node's own data.
std::optional<LanPeerInfo> findPeerForComputeNode(const ComputeNodeInfo &node, const QList<LanPeerInfo> &peers)
{
    // Ids are tried over the whole list before any address, so an id match late in the list beats
    // an address match at its front.
    for (const LanPeerInfo &peer : peers) {
        if (peer.nodeId == node.nodeId)
            return peer;
    }
    for (const LanPeerInfo &peer : peers) {
        // The empty check stops a peer without an address from matching a node that has none
        // either.
        if (!peer.address.isEmpty() && peer.address == node.address)
            return peer;
    }
    return std::nullopt;
}

// The peer's name wins over the node's own. The tiles and the search both use this label, so a
// node can be found by the name shown on its tile.
QString computeNodeDisplayLabel(const ComputeNodeInfo &node, const QList<LanPeerInfo> &peers)
{
    const std::optional<LanPeerInfo> peer = findPeerForComputeNode(node, peers);
    return peer ? peer->displayNameWithAddress() : node.displayNameWithAddress();
}

bool computeNodeMatchesPanelSearch(const ComputeNodeInfo &node, const QString &query, const QList<LanPeerInfo> &peers)
{
    // Trimmed and lowercased once, so "  Mac " searches for "mac". A query of blanks alone matches
    // every node. The matchesSearch() calls receive the lowercased form.
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty() || node.matchesSearch(needle))
        return true;
    if (computeNodeDisplayLabel(node, peers).toLower().contains(needle))
        return true;
    // The last resort looks at the peer's own searchable data, which can hold more than the label
    // on the tile.
    const std::optional<LanPeerInfo> peer = findPeerForComputeNode(node, peers);
    return peer && peer->matchesSearch(needle);
}

ComputePulsingDot::ComputePulsingDot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanComputeStatusDot());
    setFixedSize(16, 16);
    setAccessibleName(QString());
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1500);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // A loop count of -1 repeats until stop() is called, so syncAnimation() is what ends the
    // pulse.
    m_animation->setLoopCount(-1);
    // QWidget::update has several overloads, and the empty qOverload picks the one without
    // arguments. Each animation step then just asks for a repaint, and paintEvent() reads the
    // current value itself.
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

ComputePulsingDot::~ComputePulsingDot() = default;

void ComputePulsingDot::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ComputePulsingDot::setActive(bool active)
{
    m_active = active;
    syncAnimation();
}

void ComputePulsingDot::setReducedMotion(bool reduced)
{
    m_reducedMotion = reduced;
    syncAnimation();
}

// Reads the animation's own state instead of keeping a second flag that could drift from it.
bool ComputePulsingDot::isPulsing() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Both setters end here, so they may be called in any order. The dot pulses only while it is
// active and reduced motion is off.
void ComputePulsingDot::syncAnimation()
{
    const bool pulse = m_active && !m_reducedMotion;
    if (pulse && !isPulsing()) {
        m_animation->start();
    } else if (!pulse) {
        m_animation->stop();
        // Rewinds so that the next pulse starts from the beginning; the update() then repaints the
        // dot without its halo.
        m_animation->setCurrentTime(0);
        update();
    }
}

void ComputePulsingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Going through QRectF gives the true middle, (8, 8) in a 16 by 16 widget. The integer QRect
    // centre would be (7, 7) and leave the dot off centre.
    const QPointF centre = QRectF(rect()).center();
    if (isPulsing()) {
        const double t = m_animation->currentValue().toDouble();
        QColor halo = m_color;
        // The halo fades as it grows: at t = 0.5 its opacity is 0.3 and its radius 6. At t = 1 the
        // radius is 8, which just fits the fixed 16 pixel size.
        halo.setAlphaF(0.6 * (1.0 - t));
        painter.setBrush(halo);
        const double radius = 4.0 * (1.0 + t);
        painter.drawEllipse(centre, radius, radius);
    }
    // Drawn after the halo so that the solid dot stays on top of it.
    painter.setBrush(m_color);
    painter.drawEllipse(centre, 4.0, 4.0);
}

ComputeStatusPanel::ComputeStatusPanel(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanComputePanel());
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 4, 16, 4);
    // Created once and before the first render(), which uses m_pool without a null check. The
    // callback captures the panel, which as parent outlives the summary.
    m_pool = new ComputeModelPoolSummary(
        container,
        [this](const char *key, const QString &fallback, const TrArgs &args) { return text(key, fallback, args); },
        this);
    m_pool->hide();
    // The watchers only schedule, so several providers changing together cost one rebuild.
    // render() and renderContent() read the current values from the container again instead of
    // taking them from the callbacks.
    m_watcher.watch(computeStatusProvider, [this](const AsyncValue<ComputeStatus> &) { scheduleRender(); });
    m_watcher.watch(lanPeersProvider, [this](const AsyncValue<QList<LanPeerInfo>> &) { scheduleRender(); });
    m_watcher.watch(lanShareConfigProvider, [this](const auto &) { scheduleRender(); });
    m_watcher.watch(lanNetworkStatusProvider, [this](const auto &) { scheduleRender(); });
    m_watcher.watch(reducedMotionProvider, [this](const bool &) { scheduleRender(); });
    // Labels hold finished strings, so a language change needs a rebuild to show the new texts.
    m_watcher.watch(effectiveI18nProvider, [this](const auto &) { scheduleRender(); });
    // Builds the first view at once, so the panel is not empty until the event loop runs.
    render();
}

ComputeStatusPanel::~ComputeStatusPanel() = default;

QString ComputeStatusPanel::text(const char *key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, QLatin1String(key), fallback, args);
}

void ComputeStatusPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Colours are written into style sheets and pixmaps when the view is built, so a new palette
    // or style shows only after a rebuild.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        scheduleRender();
}

void ComputeStatusPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool compact = width() < kCompactWidth;
    // Compares with the flag stored on the content view when it was built. For that view, going
    // from 700 to 650 pixels changes nothing, while going from 610 to 590 rebuilds it.
    if (m_view && m_view->property("compact").toBool() != compact)
        scheduleRender();
}

// Merges requests: the first one queues a render and later ones return until it has run. The delay
// also lets a signal handler of a widget in the view, such as the search field, finish before that
// view is replaced.
void ComputeStatusPanel::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    // With the panel as context object, the queued call is dropped if the panel is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before render() so that a change arriving during the rebuild can queue another
        // pass instead of being lost.
        m_renderPending = false;
        render();
    });
}

void ComputeStatusPanel::render()
{
    // Must be read before the old view is hidden, because hiding a widget takes the focus away
    // from it.
    m_searchHadFocus = m_search && m_search->hasFocus();
    m_pool->hide();
    // The pool summary may sit inside the old view, and a widget deletes its children. Taking it
    // back here keeps it alive, along with its selection.
    m_pool->setParent(this);
    if (m_view) {
        m_view->hide();
        // Deletion waits for the event loop, so the old view is hidden first; otherwise it would
        // take up room beside the new one.
        m_view->deleteLater();
    }
    const AsyncValue<ComputeStatus> state = m_container.read(computeStatusProvider);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ThemeData &theme = ThemeContextX::of(this);
    // Full content needs a settled value that is either enabled or has a local node. A machine
    // with sharing switched off therefore still shows its own tile, and a value marked as loading
    // does not count.
    if (state.hasValue() && !state.isLoading() && (state.value().enabled || state.value().localNode)) {
        renderContent(state.value());
        return;
    }
    auto *box = new QFrame(this);
    m_view = box;
    box->setFixedHeight(72);
    // QLabel is a QFrame too, so a plain QFrame rule would put a border round the text and icon as
    // well. The id selector limits it to the box and depends on the object name set below.
    box->setStyleSheet(QStringLiteral("QFrame#lan_compute_placeholder { border: 1px solid %1; border-radius: 10px; }")
                           .arg(ThemeContextX::cssColor(semantic.border)));
    box->setObjectName(MCPDebugKeys::lanComputePlaceholder());
    auto *row = new QHBoxLayout(box);
    row->setAlignment(Qt::AlignCenter);
    if (state.hasValue() && !state.isLoading()) {
        row->addWidget(computeIconLabel(QStringLiteral("memory"), semantic.textTertiary, 20, box));
        auto *label = new QLabel(text("lan.compute_not_enabled", QStringLiteral("算力共享未开启")), box);
        label->setObjectName(MCPDebugKeys::lanComputeStateText());
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
        row->addWidget(label);
    } else if (state.hasError()) {
        row->addWidget(computeIconLabel(QStringLiteral("cloud_off"), semantic.textTertiary, 20, box));
        auto *label = new QLabel(text("lan.compute_unavailable", QStringLiteral("算力服务暂不可用")), box);
        label->setObjectName(MCPDebugKeys::lanComputeStateText());
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
        row->addWidget(label);
    } else {
        auto *spinner = new QProgressBar(box);
        spinner->setObjectName(MCPDebugKeys::lanComputeLoading());
        // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 4);
        row->addWidget(spinner);
    }
    m_column->addWidget(box);
}

void ComputeStatusPanel::renderContent(const ComputeStatus &status)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    const ThemeData &theme = ThemeContextX::of(this);
    const bool compact = width() < kCompactWidth;
    const AsyncValue<QList<LanPeerInfo>> peersState = m_container.read(lanPeersProvider);
    // Without a peer list the content is still built; nodes then show their own names.
    const QList<LanPeerInfo> peers = peersState.hasValue() ? peersState.value() : QList<LanPeerInfo>();
    const auto config = m_container.read(lanShareConfigProvider);
    const QString name = config.hasValue() ? config.value().displayName : QString();
    const auto network = m_container.read(lanNetworkStatusProvider);
    const std::optional<NetworkStatusInfo> networkStatus =
        network.hasValue() ? std::optional<NetworkStatusInfo>(network.value()) : std::nullopt;

    // The status text, the counter and the tiles work from online nodes only; offline ones are
    // left out here.
    QList<ComputeNodeInfo> online;
    for (const ComputeNodeInfo &node : status.nodes) {
        if (node.online)
            online << node;
    }
    QList<ComputeNodeInfo> matching;
    for (const ComputeNodeInfo &node : online) {
        if (computeNodeMatchesPanelSearch(node, m_query, peers))
            matching << node;
    }

    auto *scroll = new QScrollArea(this);
    m_view = scroll;
    // resizeEvent() reads this back to tell which layout the view was built for.
    scroll->setProperty("compact", compact);
    scroll->setObjectName(MCPDebugKeys::lanComputeContent());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Beyond this height the content scrolls instead of stretching the panel.
    scroll->setMaximumHeight(260);
    auto *body = new QWidget(scroll);
    body->setObjectName(MCPDebugKeys::lanComputeBody());
    body->setStyleSheet(QStringLiteral("QWidget#lan_compute_body { border: 1px solid %1; border-radius: 10px; }")
                            .arg(ThemeContextX::cssColor(semantic.border)));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    // The layout must already be set on the body when it is handed over, or the content would not
    // show. The scroll area owns the body from here on.
    scroll->setWidget(body);

    // Header: dot, title and status, search, audit and sync.
    auto *header = new QHBoxLayout;
    auto *dot = new ComputePulsingDot(body);
    dot->setColor(status.enabled ? visual.success : visual.neutral);
    // Set before setActive() so that no pulse starts when reduced motion is on.
    dot->setReducedMotion(m_container.read(reducedMotionProvider));
    dot->setActive(status.enabled);
    header->addWidget(dot);
    const QString title = text("lan.compute_sharing", QStringLiteral("算力共享"));
    // Three cases: sharing off, on with nobody online, and on with a count. The count covers all
    // online nodes, so it does not shrink while the user searches.
    QString statusText;
    if (!status.enabled)
        statusText = text("lan.compute_disabled", QStringLiteral("已关闭（前往设置开启）"));
    else if (online.isEmpty())
        statusText = text("lan.waiting_for_neighbors", QStringLiteral("已开启，等待邻居节点"));
    else
        statusText = text("lan.remote_compute_nodes", QStringLiteral("{count} 个邻居节点在线"),
                          {{QStringLiteral("count"), online.size()}});
    auto *titles = new QWidget(body);
    titles->setObjectName(MCPDebugKeys::lanComputeTitle());
    titles->setAccessibleName(title + QStringLiteral("，") + statusText);
    titles->setToolTip(title + QLatin1Char('\n') + statusText);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    auto *titleLabel = new QLabel(title, titles);
    titleLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, semantic.textPrimary));
    auto *statusLabel = new QLabel(statusText, titles);
    statusLabel->setObjectName(MCPDebugKeys::lanComputeStatusText());
    statusLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall,
                                                      status.enabled ? semantic.textSecondary : semantic.textTertiary));
    titleColumn->addWidget(titleLabel);
    titleColumn->addWidget(statusLabel);
    header->addWidget(titles, 1);

    QWidget *searchRow = nullptr;
    // The previous field belongs to the view being deleted. With null here, the focus step at the
    // end is skipped if no new field is made.
    m_search = nullptr;
    // Depends on the online nodes and not on the matches, so a query without hits keeps its field
    // and can be changed.
    if (status.enabled && !online.isEmpty()) {
        searchRow = new QWidget(body);
        auto *searchLayout = new QHBoxLayout(searchRow);
        searchLayout->setContentsMargins(0, 0, 0, 0);
        auto *field = new QLineEdit(searchRow);
        m_search = field;
        field->setObjectName(MCPDebugKeys::lanComputeNodeSearch());
        field->setPlaceholderText(text("lan.compute_search_hint", QStringLiteral("搜索节点 / IP / 模型")));
        field->setFixedHeight(34);
        field->setClearButtonEnabled(true);
        addDecorativeIcon(field, AppIcons::icon(QStringLiteral("search"), semantic.textTertiary, 16));
        // Filled before the signal is connected. The other way round, restoring a query would emit
        // textChanged, schedule a render and repeat that without end.
        field->setText(m_query);
        // Each edit rebuilds the whole view, this field included, so the text is kept in m_query
        // and put back from there.
        connect(field, &QLineEdit::textChanged, this, [this](const QString &query) {
            m_query = query;
            scheduleRender();
        });
        searchLayout->addWidget(field, 1);
        auto *counter = new QLabel(QStringLiteral("%1/%2").arg(matching.size()).arg(online.size()), searchRow);
        counter->setObjectName(MCPDebugKeys::lanComputeNodeCounter());
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        counter->setMinimumWidth(42);
        counter->setMaximumWidth(64);
        counter->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
        searchLayout->addWidget(counter);
        if (!compact) {
            // The search part takes 36% of the panel within limits, plus 70: a width of 600 gives
            // 216 + 70 = 286, and 1000 is capped at 260 + 70 = 330.
            searchRow->setFixedWidth(std::clamp(int(0.36 * width()), 180, 260) + 70);
            header->addWidget(searchRow);
        }
    }
    // Unlike the search field and the sync icon, this button is there with sharing off too, so
    // past records stay within reach.
    auto *audit = new QToolButton(body);
    audit->setObjectName(MCPDebugKeys::lanComputeAuditOpen());
    audit->setAutoRaise(true);
    audit->setIcon(AppIcons::icon(QStringLiteral("receipt_long"), semantic.textSecondary, 18));
    audit->setToolTip(text("lan.compute_audit.open", QStringLiteral("查看算力执行记录")));
    audit->setAccessibleName(audit->toolTip());
    connect(audit, &QToolButton::clicked, this,
            [this] { Navigator::pushFrom(this, new LanComputeAuditPage(m_container)); });
    header->addWidget(audit);
    if (status.enabled) {
        auto *sync = computeIconLabel(QStringLiteral("sync"), semantic.textTertiary, 14, body);
        sync->setToolTip(text("lan.compute_syncing", QStringLiteral("算力状态实时同步中")));
        header->addWidget(sync);
    }
    column->addLayout(header);
    // In the compact layout the row was not added to the header, so it gets a line of its own
    // below.
    if (searchRow && compact)
        column->addWidget(searchRow);
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1").arg(ThemeContextX::cssColor(semantic.divider)));
    column->addWidget(divider);

    // The local tile is not filtered by the query, and the counter leaves it out.
    if (status.localNode)
        column->addWidget(nodeTile(*status.localNode, true, formatLocalLanNodeLabel(name, networkStatus), compact));
    auto emptyRow = [&](const QString &icon, const QString &message) {
        auto *row = new QWidget(body);
        row->setObjectName(MCPDebugKeys::lanComputeEmptyRow());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(computeIconLabel(icon, semantic.textTertiary, 16, row));
        auto *label = new QLabel(message, row);
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
        layout->addWidget(label, 1);
        column->addWidget(row);
    };
    // Separates "nothing matches the query" from "no other node is online". With sharing off and
    // no online nodes, neither message appears, since the header already says it is off.
    if (!online.isEmpty()) {
        for (const ComputeNodeInfo &node : matching)
            column->addWidget(nodeTile(node, false, computeNodeDisplayLabel(node, peers), compact));
        if (matching.isEmpty())
            emptyRow(QStringLiteral("search_off"),
                     text("lan.compute_no_matching_nodes", QStringLiteral("未找到匹配算力节点")));
    } else if (status.enabled) {
        emptyRow(QStringLiteral("search"), text("lan.no_compute_nodes", QStringLiteral("暂未发现其他算力节点")));
    }
    if (!status.modelPool.isEmpty()) {
        auto *caption = new QLabel(text("lan.model_pool", QStringLiteral("模型池")), body);
        caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, semantic.textSecondary));
        column->addWidget(caption);
        // The one summary widget is moved in rather than rebuilt, because a new one would lose the
        // chosen model and its answer. Changing the parent hides a widget, hence the show() below.
        m_pool->setParent(body);
        column->addWidget(m_pool);
        m_pool->setPool(status.modelPool, compact);
        m_pool->show();
    }
    column->addStretch();
    m_column->addWidget(scroll);
    // Gives the focus to the new field with the cursor after the query, so the user can go on
    // typing across the rebuild.
    if (m_searchHadFocus && m_search) {
        m_search->setFocus();
        m_search->setCursorPosition(int(m_query.size()));
    }
}

// Returns a tile without a parent; the caller must add it to a layout, which hands it to the body
// widget. The label is passed in because local and remote nodes get their names from different
// sources.
QWidget *ComputeStatusPanel::nodeTile(const ComputeNodeInfo &node, bool local, const QString &label, bool compact)
{
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    auto *tile = new QWidget;
    tile->setObjectName(local ? MCPDebugKeys::lanComputeLocalTile() : QStringLiteral("lan_compute_node_tile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    const int iconSize = compact ? 28 : 30;
    auto *icon = new QLabel(tile);
    icon->setFixedSize(iconSize, iconSize);
    icon->setAlignment(Qt::AlignCenter);
    const QColor fill = local ? scheme.primaryContainer : scheme.secondaryContainer;
    const QColor ink = local ? scheme.onPrimaryContainer : scheme.onSecondaryContainer;
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(ThemeContextX::cssColor(fill)));
    icon->setPixmap(
        AppIcons::pixmap(local ? QStringLiteral("computer") : QStringLiteral("devices"), ink, 16, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    auto *name = new QLabel(tile);
    name->setObjectName(MCPDebugKeys::lanComputeNodeLabel());
    // Names come from other machines. By default QLabel guesses the format, so a name with tags in
    // it would be rendered as markup instead of being shown as written.
    name->setTextFormat(Qt::PlainText);
    name->setText(label);
    TextStyle bold = theme.textTheme.bodyMedium;
    bold.weight = 700;
    name->setStyleSheet(ThemeContextX::textCss(bold, semantic.textPrimary));
    // In the compact layout the name takes the full line. Otherwise it keeps its natural width,
    // the badges follow directly and the stretch after them fills the rest.
    labelRow->addWidget(name, compact ? 1 : 0);
    auto badge = [&](const QString &badgeText, const QColor &color, int maxWidth) {
        auto *b = new QLabel(badgeText, tile);
        b->setObjectName(MCPDebugKeys::lanComputeBadge());
        b->setStyleSheet(computeBadgeCss(color));
        b->setMaximumWidth(maxWidth);
        return b;
    };
    // Collected first because the two layouts place them differently. The schedulable badge is for
    // remote nodes only; the local tile has its own mark instead.
    QList<QLabel *> badges;
    if (local)
        badges << badge(text("lan.local_machine", QStringLiteral("本机")), scheme.primary, 72);
    if (!local && node.schedulable)
        badges << badge(text("lan.compute_schedulable", QStringLiteral("可调度")), visual.success, compact ? 88 : 80);
    // Shown only when at least one plugin runs. Themes without a valid tertiary colour fall back
    // to the secondary one.
    if (node.runningPluginCount() > 0)
        badges << badge(text("lan.plugin_count", QStringLiteral("{count} 个插件"),
                             {{QStringLiteral("count"), node.runningPluginCount()}}),
                        scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary, compact ? 104 : 96);
    if (compact) {
        column->addLayout(labelRow);
        auto *badgeRow = new QHBoxLayout;
        for (QLabel *b : badges)
            badgeRow->addWidget(b);
        badgeRow->addStretch();
        if (!badges.isEmpty())
            column->addLayout(badgeRow);
    } else {
        for (QLabel *b : badges)
            labelRow->addWidget(b);
        labelRow->addStretch();
        column->addLayout(labelRow);
    }
    // CPU, memory and GPU strips.
    auto *bars = compact ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    // Compact stacks the three strips; otherwise they stand side by side. Both are used as a
    // QBoxLayout, so the loop below serves either case.
    bars->setSpacing(compact ? 4 : 8);
    const QString unknown = text("lan.unknown", QStringLiteral("未知"));
    // The key is not shown to the user: it forms the cell's object name and picks out the GPU cell
    // for its tooltip.
    const struct
    {
        QString key;
        QString label;
        ComputeMetric metric;
    } strips[] = {
        {QStringLiteral("cpu"), QStringLiteral("CPU"), computeCpuMetric(node.resources, unknown)},
        {QStringLiteral("memory"), text("lan.memory", QStringLiteral("内存")),
         computeMemoryMetric(node.resources, unknown)},
        {QStringLiteral("gpu"), QStringLiteral("GPU"),
         computeGpuMetric(node.resources.gpu, text("lan.inactive", QStringLiteral("未启用")))},
    };
    for (const auto &strip : strips) {
        auto *cell = new QWidget(tile);
        cell->setObjectName(QStringLiteral("lan_compute_metric_") + strip.key);
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(2);
        auto *top = new QHBoxLayout;
        auto *caption = new QLabel(strip.label, cell);
        caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textTertiary));
        auto *value = new QLabel(strip.metric.text, cell);
        value->setObjectName(MCPDebugKeys::lanComputeMetricValue());
        value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textSecondary));
        top->addWidget(caption);
        top->addStretch();
        top->addWidget(value);
        cellColumn->addLayout(top);
        auto *bar = new QProgressBar(cell);
        bar->setObjectName(MCPDebugKeys::lanComputeMetricBar());
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        // The 0 to 1000 range gives steps of a tenth of a percent, so 0.376 becomes 376. A missing
        // fraction leaves the bar empty, as a real 0 does; colour and text tell them apart.
        bar->setValue(strip.metric.fraction ? int(std::lround(*strip.metric.fraction * 1000)) : 0);
        const QColor color = barColor(strip.metric.fraction, semantic, visual);
        bar->setProperty("barColor", color);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 1px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 1px; }")
                               .arg(ThemeContextX::cssColor(semantic.surfaceMuted), ThemeContextX::cssColor(color)));
        cellColumn->addWidget(bar);
        // The GPU strip alone gets a tooltip: the device name, or a note on why there is no
        // reading.
        if (strip.key == QLatin1String("gpu"))
            cell->setToolTip(node.resources.gpu.available
                                 ? node.resources.gpu.name
                                 : text("lan.gpu_unavailable", QStringLiteral("GPU 未启用或未检测到")));
        // Equal stretch gives the strips the same width when they stand side by side.
        bars->addWidget(cell, 1);
    }
    column->addLayout(bars);
    row->addLayout(column, 1);
    return tile;
}
