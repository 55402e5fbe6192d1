/*
 * Shows the capability switches of the active space on a card with three faces: loading, error and
 * policy. A change of the policy, the workspace list or the language leads to render, which reads
 * the current state from the container and picks the face. A click goes through flip, which locks
 * the switches and starts write; that saves a changed copy of the policy, reports the outcome and
 * unlocks by rendering again. The tiles, icons, labels and switches are parallel lists in the
 * order of kSwitches.
 */
#include "features/lan_sharing/ui/widgets/p2p/space_capability_policy_panel.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/p2p/lan_p2p_providers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <algorithm>

namespace {

// Holds the translation key of the label, the icon name, the object name of the switch and the
// capability it controls.
struct SwitchRow
{
    const char *labelKey;
    const char *icon;
    const char *key;
    SpaceCapability capability;
};

// The order here is the order on screen, and entry i describes index i of the four tile lists.
// render and applyTheme rely on that match.
constexpr SwitchRow kSwitches[] = {
    {"lan.capability.channel", "lan", MCPDebugKeys::text::lanSpacePolicyLanSwitch, SpaceCapability::lan},
    {"lan.capability.p2p", "hub", MCPDebugKeys::text::lanSpacePolicyP2pSwitch, SpaceCapability::p2p},
    {"lan.capability.file_sharing", "folder_shared", "lan_space_policy_file_share_switch", SpaceCapability::fileShare},
    {"lan.capability.compute", "memory", MCPDebugKeys::text::lanSpacePolicyComputeSwitch,
     SpaceCapability::computeShare},
    {"lan.capability.kb_search", "manage_search", "lan_space_policy_kb_search_switch", SpaceCapability::kbSearch},
    {"lan.capability.analysis_asset_sync", "sync", "lan_space_policy_analysis_sync_switch",
     SpaceCapability::analysisAssetSync},
};

constexpr int kPolicyGap = 8;
constexpr int kMaxCell = 240;

// Falls back to the id when the list has no such workspace, for instance while it is still empty,
// so the header has something to show.
QString workspaceName(const QList<WorkspaceItem> &workspaces, const QString &spaceId)
{
    for (const WorkspaceItem &item : workspaces) {
        if (item.id == spaceId)
            return item.name;
    }
    return spaceId;
}

} // namespace

SpaceCapabilityPolicyPanel::SpaceCapabilityPolicyPanel(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::lanSpacePolicyCard());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    // Only the shown face counts for the height (a stacked widget would take
    // the tallest).
    m_faces = new QWidget(this);
    auto *faces = new QVBoxLayout(m_faces);
    faces->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_faces);

    // The order of these calls fixes the face numbers given to showFace: 0 loading, 1 error, 2
    // policy.
    buildLoadingFace(faces);
    buildErrorFace(faces);
    buildPolicyFace(faces);

    // The callbacks ignore the value they are handed. render needs several providers at once and
    // reads them itself, so it does not matter which of them changed.
    m_watcher.watch(activeSpacePolicyProvider, [this](const AsyncValue<SpaceCapabilityPolicy> &) { render(); });
    m_watcher.watch(workspaceListProvider, [this](const QList<WorkspaceItem> &) { render(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
    // Puts the tiles into the grid for the first time; buildPolicyFace only creates them.
    relayoutSwitches();
}

void SpaceCapabilityPolicyPanel::buildLoadingFace(QVBoxLayout *faces)
{
    m_loading = new QProgressBar;
    m_loading->setObjectName(MCPDebugKeys::lanSpacePolicyLoading());
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(2);
    auto *loadingPage = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->addWidget(m_loading);
    loadingColumn->addStretch();
    faces->addWidget(loadingPage);
}

void SpaceCapabilityPolicyPanel::buildErrorFace(QVBoxLayout *faces)
{
    auto *errorPage = new QWidget;
    auto *errorRow = new QHBoxLayout(errorPage);
    errorRow->setContentsMargins(0, 0, 0, 0);
    m_errorIcon = new QLabel(errorPage);
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_error = new QLabel(errorPage);
    m_error->setObjectName(MCPDebugKeys::lanSpacePolicyError());
    m_error->setWordWrap(true);
    errorRow->addWidget(m_error, 1);
    faces->addWidget(errorPage);
}

void SpaceCapabilityPolicyPanel::buildPolicyFace(QVBoxLayout *faces)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(content);
    header->addWidget(m_icon);
    m_title = new QLabel(content);
    header->addWidget(m_title);
    m_workspace = new QLabel(content);
    m_workspace->setObjectName(MCPDebugKeys::lanSpacePolicyWorkspace());
    // The same 280 is the width to which render elides the name; change both together.
    m_workspace->setMaximumWidth(280);
    m_workspace->setTextFormat(Qt::PlainText);
    header->addWidget(m_workspace);
    header->addStretch();
    column->addLayout(header);
    m_description = new QLabel(content);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    // The tiles get fixed widths from the card's width; their host claims no
    // width of its own, so the card can still narrow and relayout.
    auto *gridHost = new QWidget(content);
    gridHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_grid = new QGridLayout(gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kPolicyGap);
    m_grid->setVerticalSpacing(kPolicyGap);
    column->addWidget(gridHost);
    for (const SwitchRow &row : kSwitches) {
        auto *tile = new QFrame(gridHost);
        tile->setObjectName(MCPDebugKeys::lanSpacePolicyTile());
        auto *line = new QHBoxLayout(tile);
        line->setContentsMargins(10, 6, 8, 6);
        line->setSpacing(8);
        auto *icon = new QLabel(tile);
        line->addWidget(icon);
        auto *label = new ElidingLabel(tile);
        line->addWidget(label, 1);
        auto *toggle = new ToggleSwitch(tile);
        toggle->setObjectName(QLatin1String(row.key));
        const SpaceCapability capability = row.capability;
        // Listens for the click and not for a change of the checked state, since render sets that
        // state itself.
        connect(toggle, &ToggleSwitch::clicked, this, [this, toggle, capability](bool checked) {
            // Never optimistic: the switch shows the stored policy until it reloads.
            toggle->setChecked(!checked);
            flip(capability, checked);
        });
        line->addWidget(toggle);
        // All four lists grow in the same pass, which keeps their indexes in step with kSwitches.
        m_tiles.append(tile);
        m_tileIcons.append(icon);
        m_tileLabels.append(label);
        m_switches.append(toggle);
    }
    faces->addWidget(content);
}

SpaceCapabilityPolicyPanel::~SpaceCapabilityPolicyPanel() = default;

// The index is the page's position in the layout. That layout holds nothing but the three pages,
// so each item has a widget.
void SpaceCapabilityPolicyPanel::showFace(int index)
{
    for (int i = 0; i < m_faces->layout()->count(); ++i)
        m_faces->layout()->itemAt(i)->widget()->setVisible(i == index);
}

// Six columns from 960 up, two from 560 to 959, one below that.
int SpaceCapabilityPolicyPanel::columnsForWidth(int width)
{
    if (width >= 960)
        return 6;
    return width >= 560 ? 2 : 1;
}

// Takes the gaps off first and shares out the rest. 960 gives (960 - 5 * 8) / 6 = 153; 600 gives
// (600 - 8) / 2 = 296, cut to 240. A negative width, possible while the card is smaller than its
// margins, becomes 0.
int SpaceCapabilityPolicyPanel::cellWidthFor(int width)
{
    const int columns = columnsForWidth(width);
    return std::clamp((width - (columns - 1) * kPolicyGap) / columns, 0, kMaxCell);
}

void SpaceCapabilityPolicyPanel::render()
{
    const AsyncValue<SpaceCapabilityPolicy> state = m_container.read(activeSpacePolicyProvider);
    const auto tr = [this](const char *key, const QString &fallback = {}, const TrArgs &args = {}) {
        return i18n::tr(&m_container, QLatin1String(key), fallback, args);
    };
    // Tested first, so a state that still carries a value keeps the switches on screen even if it
    // also holds an error.
    if (state.hasValue()) {
        m_policy = state.value();
        const QString spaceId = m_container.read(activeSpaceIdProvider);
        m_title->setText(tr("lan.space_capability.title"));
        const QString name = workspaceName(m_container.read(workspaceListProvider), spaceId);
        // The label gets the shortened name and the tooltip the full one.
        m_workspace->setText(m_workspace->fontMetrics().elidedText(name, Qt::ElideRight, 280));
        m_workspace->setToolTip(name);
        m_description->setText(tr("lan.space_capability.description"));
        for (qsizetype i = 0; i < m_switches.size(); ++i) {
            const QString label = tr(kSwitches[i].labelKey);
            m_tileLabels[i]->setFullText(label);
            m_tiles[i]->setToolTip(label);
            m_switches[i]->setAccessibleName(label);
            // Takes the position from the stored policy. After a write this is what moves the
            // switch, or leaves it where it was if the save failed.
            m_switches[i]->setChecked(m_policy->value(kSwitches[i].capability));
            // render can run in the middle of a write, for example on a language change, and must
            // not unlock the switches then.
            m_switches[i]->setEnabled(!m_writing);
        }
        showFace(2);
    } else if (state.hasError()) {
        // Without a policy there is no base for a copy, so flip does nothing until one has loaded.
        m_policy.reset();
        m_error->setText(tr("lan.space_capability_load_failed", QStringLiteral("Space 能力开关加载失败: {error}"),
                            {{QStringLiteral("error"), publicErrorMessage(state.error())}}));
        showFace(1);
    } else {
        showFace(0);
    }
    // After the switches are set, because the tile colours depend on their checked state.
    applyTheme();
}

void SpaceCapabilityPolicyPanel::relayoutSwitches()
{
    // 24 is the left and right margin of 12 each that the outer layout keeps.
    const int width = contentsRect().width() - 24;
    const int columns = columnsForWidth(width);
    const int cell = cellWidthFor(width);
    // Every tile leaves the grid before any is placed, as its cell changes with the number of
    // columns.
    for (QFrame *tile : m_tiles)
        m_grid->removeWidget(tile);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i]->setFixedWidth(cell);
        // Fills row by row: with two columns, tile 3 lands in row 1, column 1.
        m_grid->addWidget(m_tiles[i], int(i) / columns, int(i) % columns, Qt::AlignLeft);
    }
    // Takes back the stretch from an earlier layout. Going from one column to two, column 1 would
    // otherwise keep its stretch and widen although it now holds tiles.
    for (int c = 0; c < 6; ++c)
        m_grid->setColumnStretch(c, 0);
    // The column right after the last used one takes up the spare width, which keeps the tiles
    // packed to the left.
    m_grid->setColumnStretch(columns, 1);
}

void SpaceCapabilityPolicyPanel::flip(SpaceCapability capability, bool enabled)
{
    // Lets one write run at a time and needs a loaded policy to copy from.
    if (m_writing || !m_policy)
        return;
    m_writing = true;
    // All switches are locked, not just the one clicked, because a write saves the whole policy.
    // Two writes from the same base would undo each other: the second would carry the old value of
    // the first one's flag.
    for (ToggleSwitch *toggle : m_switches)
        toggle->setEnabled(false);
    // The space id is read at the click, so switching to another space during the save does not
    // redirect it.
    fireAndForget(write(m_container.read(activeSpaceIdProvider), m_policy->copyWith(capability, enabled)));
}

// Both parameters are taken by value, since the coroutine runs on after flip has returned.
QCoro::Task<> SpaceCapabilityPolicyPanel::write(QString spaceId, SpaceCapabilityPolicy policy)
{
    // The panel can be destroyed while the save is pending. The guard tells afterwards whether it
    // still exists, and the container is held apart from it so the result can be reported either
    // way. The container itself has to outlive the write.
    QPointer<SpaceCapabilityPolicyPanel> self(this);
    ProviderContainer *container = &m_container;
    auto save = awaitOutcome(saveSpacePolicy(*container, spaceId, std::move(policy)), publicFailure);
    const auto saved = co_await save;
    if (saved) {
        container->notifier(appFeedbackProvider)
            .success(i18n::tr(container, QStringLiteral("lan.space_capability_updated"),
                              QStringLiteral("已更新当前 Space 的能力开关")));
    } else {
        container->notifier(appFeedbackProvider)
            .error(i18n::tr(container, QStringLiteral("lan.space_capability_update_failed"),
                            QStringLiteral("更新 Space 能力开关失败: {error}"),
                            {{QStringLiteral("error"), saved.failure()}}));
        // Makes the provider of that space load its policy again after a failed save. The id is
        // the one from the click, not the space active by now.
        container->invalidate(spacePolicyProvider(spaceId));
    }
    if (!self)
        co_return;
    // Cleared before render, which reads it to decide whether the switches are enabled.
    self->m_writing = false;
    self->render();
}

// The number of columns and the cell width both follow from the card's width, so the grid is laid
// out again on each resize.
void SpaceCapabilityPolicyPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    relayoutSwitches();
}

void SpaceCapabilityPolicyPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Runs after each render as well as on a theme change, so the tile colours also follow a switch
// that moved.
void SpaceCapabilityPolicyPanel::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const QString frame = QStringLiteral("#lan_space_policy_card { border: 1px solid %1; border-radius: 12px; }")
                              .arg(ThemeContextX::cssColor(scheme.outlineVariant));
    // Restyling itself is a theme change of its own: only when it differs.
    if (styleSheet() != frame)
        setStyleSheet(frame);
    const qreal ratio = devicePixelRatioF();
    m_errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), scheme.error, 18, ratio));
    m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.error));
    m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("tune"), scheme.primary, 20, ratio));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface, 1.0, 600));
    m_workspace->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    m_description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        // Read from the switch and not from m_policy, so this also works before any policy has
        // loaded.
        const bool on = m_switches[i]->isChecked();
        m_tiles[i]->setStyleSheet(
            QStringLiteral(
                "QFrame#lan_space_policy_tile { background: %1; border: 1px solid %2; border-radius: 10px; }")
                .arg(ThemeContextX::cssColor(on ? scheme.primaryContainer : scheme.surfaceContainerLow),
                     ThemeContextX::cssColor(on ? scheme.primary : scheme.outlineVariant)));
        m_tileIcons[i]->setPixmap(AppIcons::pixmap(QLatin1String(kSwitches[i].icon),
                                                   on ? scheme.primary : semantic.textSecondary, 16, ratio));
        m_tileLabels[i]->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurface));
    }
}
