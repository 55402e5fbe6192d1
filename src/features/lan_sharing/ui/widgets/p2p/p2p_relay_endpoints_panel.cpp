/*
 * Shows two panels over provider state: the policy of the active space with two switches, and the
 * list of relay endpoints with ways to add, toggle and delete. Both panels watch their provider
 * and the translations, and redraw in render() from what the container holds at that moment. A
 * click on a switch puts it back and starts a coroutine that saves; the new value appears when the
 * provider reports it. These coroutines can outlive the widgets, so they reach the container
 * through a plain pointer, which must stay valid, and the widgets through QPointer.
 */
#include "features/lan_sharing/ui/widgets/p2p/p2p_relay_endpoints_panel.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/presentation/providers/p2p/lan_p2p_providers.h"

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtGui/QTextDocument>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

QString lanText(ProviderContainer *container, const char *key, const QString &fallback = {}, const TrArgs &args = {})
{
    return i18n::tr(container, QLatin1String(key), fallback, args);
}

QProgressBar *thinBar(QWidget *parent, const QString &key)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(key);
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, which moves without
    // showing a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

// Keeps the size and weight of the base font and replaces its families. The style hint steers Qt
// to a fixed-width font where no family is called "monospace".
QFont relayMonospaceFont(const QFont &base)
{
    QFont font = base;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// A wrapped label of at most `lines` lines.
void limitLines(QLabel *label, int lines)
{
    // The limit is worked out once from the label's current font, so set the font before calling
    // this. With a line spacing of 16, two lines give 2 * 16 + 4 = 36 pixels. Text beyond that is
    // cut off without an ellipsis.
    label->setWordWrap(true);
    label->setMaximumHeight(lines * label->fontMetrics().lineSpacing() + 4);
}

} // namespace

// Builds the loading bar, the error label and the controls once; render() then only switches which
// of them is visible and fills it in.
P2PSpacePolicySection::P2PSpacePolicySection(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::p2pSpacePolicy());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    m_loading = thinBar(this, QStringLiteral("p2p_space_policy_loading"));
    column->addWidget(m_loading);
    m_error = new QLabel(this);
    m_error->setObjectName(MCPDebugKeys::p2pSpacePolicyError());
    limitLines(m_error, 2);
    column->addWidget(m_error);
    m_controls = new QWidget(this);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_spaceIcon = new QLabel(m_controls);
    row->addWidget(m_spaceIcon);
    m_spaceId = new QLabel(m_controls);
    m_spaceId->setObjectName(MCPDebugKeys::p2pSpacePolicySpace());
    m_spaceId->setMaximumWidth(220);
    m_spaceId->setFont(relayMonospaceFont(m_spaceId->font()));
    row->addWidget(m_spaceId);
    // Builds one label and switch pair and stores both in the members passed by reference. The
    // label member is typed QLabel but holds an ElidingLabel, and render() relies on that. The
    // click handler captures toggle by copy, which copies the pointer itself, so it stays valid
    // after this helper returns. publish tells flip() which of the two flags is meant.
    const auto policySwitch = [this, row](QLabel *&label, ToggleSwitch *&toggle, const char *key, bool publish) {
        auto *cell = new QWidget(m_controls);
        cell->setMaximumWidth(160);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        auto *elided = new ElidingLabel(cell);
        label = elided;
        line->addWidget(label, 1);
        toggle = new ToggleSwitch(cell);
        toggle->setObjectName(QLatin1String(key));
        connect(toggle, &ToggleSwitch::clicked, this, [this, toggle, publish](bool checked) {
            // checked is the state the user wants. The switch goes back to the old one until the
            // stored policy has changed, so a failed save needs no undo.
            toggle->setChecked(!checked);
            flip(publish, checked);
        });
        line->addWidget(toggle);
        row->addWidget(cell);
    };
    policySwitch(m_publishLabel, m_publish, MCPDebugKeys::text::p2pSpacePublishSwitch, true);
    policySwitch(m_remoteLabel, m_remote, MCPDebugKeys::text::p2pSpaceRemoteAccessSwitch, false);
    row->addStretch();
    column->addWidget(m_controls);
    // Both callbacks ignore the value they receive. render() reads the container itself, so it can
    // run for either reason.
    m_watcher.watch(activeP2PSpacePolicyProvider, [this](const AsyncValue<P2PSpacePolicy> &) { render(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
}

P2PSpacePolicySection::~P2PSpacePolicySection() = default;

// Exactly one of the three parts is visible. A value shows the controls, even if an error comes
// with it; an error without a value shows the message; neither shows the bar.
void P2PSpacePolicySection::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const QString spaceId = m_container.read(activeSpaceIdProvider);
    const AsyncValue<P2PSpacePolicy> state = m_container.read(activeP2PSpacePolicyProvider);
    setStyleSheet(QStringLiteral("QFrame#p2p_space_policy { background: %1; border-radius: 10px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow)));
    m_loading->setVisible(!state.hasValue() && !state.hasError());
    m_error->setVisible(!state.hasValue() && state.hasError());
    m_controls->setVisible(state.hasValue());
    if (state.hasError() && !state.hasValue()) {
        m_error->setText(lanText(&m_container, "lan.p2p_policy_load_failed"));
        m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.error));
    }
    // Without a value there is no policy to change, and the emptied m_policy makes flip() return
    // early.
    if (!state.hasValue()) {
        m_policy.reset();
        return;
    }
    m_policy = state.value();
    m_spaceIcon->setPixmap(
        AppIcons::pixmap(QStringLiteral("workspaces"), semantic.textSecondary, 16, devicePixelRatioF()));
    // The 220 matches the maximum width set in the constructor; change both together, or the text
    // is cut too early or too late.
    m_spaceId->setText(m_spaceId->fontMetrics().elidedText(spaceId, Qt::ElideRight, 220));
    m_spaceId->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
    // The casts are unchecked and hold because policySwitch creates both labels as ElidingLabel.
    // The tooltips get the full text, so a shortened label can still be read, and the switches,
    // whose captions are separate widgets, take it as their accessible name.
    static_cast<ElidingLabel *>(m_publishLabel)->setFullText(lanText(&m_container, "lan.dht_publish"));
    static_cast<ElidingLabel *>(m_remoteLabel)->setFullText(lanText(&m_container, "lan.remote_access"));
    m_publishLabel->setToolTip(static_cast<ElidingLabel *>(m_publishLabel)->fullText());
    m_remoteLabel->setToolTip(static_cast<ElidingLabel *>(m_remoteLabel)->fullText());
    m_publish->setAccessibleName(m_publishLabel->toolTip());
    m_remote->setAccessibleName(m_remoteLabel->toolTip());
    m_publish->setChecked(m_policy->publishEnabled);
    m_remote->setChecked(m_policy->remoteAccessEnabled);
    // render() can run in the middle of a write, for example when the translations change, and
    // must not unlock the switches then.
    m_publish->setEnabled(!m_writing);
    m_remote->setEnabled(!m_writing);
}

// Builds the next policy from m_policy with one flag changed and std::nullopt for the other.
// Switching remote access on arrives as publish = false, enabled = true and calls
// copyWith(std::nullopt, true). One m_writing locks both switches because a write saves the whole
// policy: a second one started from the same old m_policy would carry the old value of the first
// flag.
void P2PSpacePolicySection::flip(bool publish, bool enabled)
{
    if (m_writing || !m_policy)
        return;
    m_writing = true;
    m_publish->setEnabled(false);
    m_remote->setEnabled(false);
    fireAndForget(
        write(publish ? m_policy->copyWith(enabled, std::nullopt) : m_policy->copyWith(std::nullopt, enabled)));
}

// Takes the policy by value, since flip() returns while the save is still running and the
// coroutine needs a copy of its own.
QCoro::Task<> P2PSpacePolicySection::write(P2PSpacePolicy policy)
{
    // The section can be destroyed during the await. The pointer notices that, and the container
    // is fetched beforehand so that the save does not go through the section.
    QPointer<P2PSpacePolicySection> self(this);
    ProviderContainer *container = &m_container;
    // The failure comes back as a value to test, so the lines after the await run in both cases
    // and the switches are unlocked again.
    auto save = awaitOutcome(saveP2PSpacePolicy(*container, std::move(policy)), {});
    const Outcome<void> saved = co_await save;
    // A failed write keeps the stored switches: nothing reloads.
    if (!saved)
        Log::w(QStringLiteral("P2P 空间策略未能保存"), LogError(saved.error()));
    // From here on members are reached through self only, because this may no longer exist.
    if (!self)
        co_return;
    // Reset before render(), which enables the switches from this flag. After a failure they show
    // the stored policy again and can be pressed once more.
    self->m_writing = false;
    self->render();
}

// The header is built once. m_body is the part that render() empties and fills again.
P2PRelayEndpointsPanel::P2PRelayEndpointsPanel(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::p2pRelayPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    m_icon = new QLabel(this);
    header->addWidget(m_icon);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::p2pRelayPanelTitle());
    header->addWidget(m_title, 1);
    m_add = new QToolButton(this);
    m_add->setObjectName(MCPDebugKeys::p2pRelayAddButton());
    m_add->setAutoRaise(true);
    connect(m_add, &QToolButton::clicked, this, &P2PRelayEndpointsPanel::showAddRelayDialog);
    header->addWidget(m_add);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setSpacing(6);
    column->addLayout(m_body);
    m_watcher.watch(p2pRelayEndpointsProvider, [this](const AsyncValue<QList<P2PEndpoint>> &) { render(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { render(); });
}

P2PRelayEndpointsPanel::~P2PRelayEndpointsPanel() = default;

// render() recreates all the tiles, so it runs only when the width crosses the compact limit and
// not at each step of a resize. m_compact is updated first because render() passes it to the
// tiles.
void P2PRelayEndpointsPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    if (compact != m_compact) {
        m_compact = compact;
        render();
    }
}

// Refreshes the header, then rebuilds the body for one of four cases: loading, failed without a
// value, empty list, or one tile for each endpoint. Tiles do not survive a render, so code that
// runs later must not keep plain pointers to them.
void P2PRelayEndpointsPanel::render()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    setStyleSheet(QStringLiteral("QFrame#p2p_relay_panel { background: %1; border-radius: 10px; }")
                      .arg(ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow)));
    m_icon->setPixmap(AppIcons::pixmap(QStringLiteral("cable"), semantic.textSecondary, 18, devicePixelRatioF()));
    m_title->setText(lanText(&m_container, "lan.relay_nodes"));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary, 1.0, 600));
    m_add->setIcon(AppIcons::icon(QStringLiteral("add"), theme.colorScheme.primary, 20));
    m_add->setToolTip(lanText(&m_container, "lan.relay_add"));
    m_add->setAccessibleName(m_add->toolTip());
    // Comes before the early returns below, or old rows would stay next to the loading bar or the
    // message.
    clearLayout(m_body);
    const AsyncValue<QList<P2PEndpoint>> state = m_container.read(p2pRelayEndpointsProvider);
    if (!state.hasValue() && !state.hasError()) {
        m_body->addWidget(thinBar(this, QStringLiteral("p2p_relay_loading")));
        return;
    }
    const auto line = [this](const QString &text, const QColor &color, const QString &key) {
        auto *label = new QLabel(text, this);
        label->setObjectName(key);
        label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall, color));
        limitLines(label, 2);
        m_body->addWidget(label);
    };
    // Neither loading nor holding a value means that the load failed. A list that is still held is
    // shown instead, even if an error comes with it.
    if (!state.hasValue()) {
        line(lanText(&m_container, "lan.relay_load_failed"), theme.colorScheme.error,
             QStringLiteral("p2p_relay_error"));
        return;
    }
    if (state.value().isEmpty()) {
        line(lanText(&m_container, "lan.relay_empty"), semantic.textSecondary, MCPDebugKeys::p2pRelayEmpty());
        return;
    }
    for (const P2PEndpoint &endpoint : state.value())
        m_body->addWidget(endpointTile(endpoint, m_compact));
}

// endpoint refers into a list that is local to render(), so the handlers below keep a copy of the
// id or of the whole endpoint and not the reference.
QWidget *P2PRelayEndpointsPanel::endpointTile(const P2PEndpoint &endpoint, bool compact)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    auto *tile = new QFrame(this);
    tile->setObjectName(MCPDebugKeys::p2pRelayEndpoint());
    auto *toggle = new ToggleSwitch(tile);
    toggle->setObjectName(MCPDebugKeys::p2pRelayEndpointSwitch(endpoint.id));
    toggle->setChecked(endpoint.enabled);
    toggle->setAccessibleName(endpoint.multiaddr);
    ProviderContainer *container = &m_container;
    const QString id = endpoint.id;
    connect(toggle, &ToggleSwitch::clicked, this, [toggle, container, id](bool checked) {
        // The stored value shows until the list reloads after a success.
        toggle->setChecked(!checked);
        // Locks this switch until its save has ended, so it has one write running at a time. A
        // reload of the list can remove the switch before that, which is why the coroutine gets a
        // QPointer.
        toggle->setEnabled(false);
        QPointer<ToggleSwitch> guard(toggle);
        // Everything the coroutine needs is passed as a parameter and not captured. Parameters are
        // copied into the coroutine's own frame, while captures would belong to this temporary
        // lambda, which is destroyed at the end of the statement, before the save is done.
        fireAndForget(
            [](ProviderContainer *container, QString id, bool checked, QPointer<ToggleSwitch> guard) -> QCoro::Task<> {
                auto call = awaitOutcome(setRelayEndpointEnabled(*container, id, checked), {});
                const Outcome<void> saved = co_await call;
                if (!saved)
                    Log::w(QStringLiteral("中继端点开关未能保存"), LogError(saved.error()));
                // Runs after success and failure alike. If the list was rebuilt in the meantime,
                // the old switch may be gone and there is nothing to unlock.
                if (guard)
                    guard->setEnabled(true);
            }(container, id, checked, guard));
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // A source other than server is labelled as local.
    auto *source = new QLabel(endpoint.source == P2PEndpointSource::server
                                  ? lanText(container, "lan.relay_source_server")
                                  : lanText(container, "lan.relay_source_local"),
                              tile);
    source->setObjectName(MCPDebugKeys::p2pRelaySource());
    source->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 1px 6px;")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.primaryContainer),
                                   ThemeContextX::cssColor(theme.colorScheme.onPrimaryContainer)));
    chips->addWidget(source);
    auto *state = new QLabel(
        endpoint.enabled ? lanText(container, "common.enabled") : lanText(container, "common.disabled"), tile);
    state->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall,
                                                endpoint.enabled ? theme.colorScheme.primary : semantic.textSecondary));
    chips->addWidget(state);
    chips->addStretch();
    texts->addLayout(chips);
    // Break opportunities after each "/" so a long address wraps; the tooltip
    // keeps it as entered.
    QString wrapped = endpoint.multiaddr;
    // The inserted character is a zero-width space, so "/tcp/4001" looks the same but can break
    // after either slash. The changed string is for this label alone; the tooltip, the accessible
    // name and the delete dialog use endpoint.multiaddr.
    wrapped.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    auto *address = new QLabel(wrapped, tile);
    address->setObjectName(MCPDebugKeys::p2pRelayAddress());
    // QLabel otherwise guesses the format and would render an address that looks like HTML as
    // markup.
    address->setTextFormat(Qt::PlainText);
    address->setFont(relayMonospaceFont(address->font()));
    address->setToolTip(endpoint.multiaddr);
    // The compact layout is narrower, so the same address needs more lines. The font is set above
    // because the height is computed from it.
    limitLines(address, compact ? 6 : 4);
    texts->addWidget(address);
    auto *remove = new QToolButton(tile);
    remove->setObjectName(MCPDebugKeys::p2pRelayEndpointDelete(endpoint.id));
    remove->setAutoRaise(true);
    remove->setIcon(AppIcons::icon(QStringLiteral("delete_outline"), theme.colorScheme.error, 18));
    remove->setToolTip(lanText(container, "lan.relay_delete", QStringLiteral("删除 Relay")));
    remove->setAccessibleName(remove->toolTip());
    // The endpoint is captured by value, so the handler has its own copy long after render() has
    // returned.
    connect(remove, &QToolButton::clicked, this, [this, endpoint] { confirmDelete(endpoint); });
    // Both branches place the same widgets. Compact puts the switch and the delete button in a row
    // under the text, pushed to the right; otherwise they stand on either side of it, aligned to
    // its top.
    if (compact) {
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 4, 0, 4);
        column->addLayout(texts);
        auto *actions = new QHBoxLayout;
        actions->addStretch();
        actions->addWidget(toggle);
        actions->addWidget(remove);
        column->addLayout(actions);
    } else {
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        row->addWidget(toggle, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        row->addWidget(remove, 0, Qt::AlignTop);
    }
    return tile;
}

// Opens the question and returns; the deletion starts from the callback. That callback holds the
// container and the id but not the panel, so it does not depend on the panel or the tile still
// being there.
void P2PRelayEndpointsPanel::confirmDelete(const P2PEndpoint &endpoint)
{
    ProviderContainer *container = &m_container;
    const QString id = endpoint.id;
    ResponsiveDialog *dialog = AppDialog::confirmDanger(
        this, lanText(container, "lan.relay_delete_title", QStringLiteral("删除 Relay")),
        lanText(container, "lan.relay_delete_message", QStringLiteral("确定要删除这个 Relay 节点吗？\n\n{address}"),
                {{QStringLiteral("address"), endpoint.multiaddr}}),
        [container, id](std::optional<bool> confirmed) {
            // An empty optional counts as no, just like false.
            if (!confirmed.value_or(false))
                return;
            // The values go in as parameters for the same reason as in endpointTile(). A success
            // needs no step here, because the panel redraws when the watched provider reports the
            // new list.
            fireAndForget([](ProviderContainer *container, QString id) -> QCoro::Task<> {
                auto call = awaitOutcome(deleteRelayEndpoint(*container, id), {});
                const Outcome<void> deleted = co_await call;
                // The list keeps showing what is stored.
                if (!deleted)
                    Log::w(QStringLiteral("中继端点未能删除"), LogError(deleted.error()));
            }(container, id));
        },
        lanText(container, "lan.relay_delete", QStringLiteral("删除 Relay")),
        lanText(container, "common.cancel", QStringLiteral("取消")), MCPDebugKeys::p2pRelayDeleteConfirm());
    dialog->setObjectName(MCPDebugKeys::p2pRelayDeleteDialog());
}

// Builds and opens the dialog and returns it without waiting for an answer. Save closes it only
// once the relay has been stored, so after a failure the typed address is still there for another
// try.
ResponsiveDialog *P2PRelayEndpointsPanel::showAddRelayDialog()
{
    ProviderContainer *container = &m_container;
    auto *dialog = new ResponsiveDialog(this);
    dialog->setObjectName(MCPDebugKeys::p2pRelayAddDialog());
    dialog->setTitle(lanText(container, "lan.relay_add_title"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(QStringLiteral("Multiaddr"), content);
    column->addWidget(label);
    auto *field = new QPlainTextEdit(content);
    field->setObjectName(MCPDebugKeys::p2pRelayAddressField());
    field->setPlaceholderText(QStringLiteral("/ip4/127.0.0.1/tcp/4001/p2p/..."));
    // Tab moves on to the next control instead of putting a tab character into the address.
    field->setTabChangesFocus(true);
    const int line = field->fontMetrics().lineSpacing();
    // Adds up what surrounds the text: the document margin and the frame, each at top and bottom,
    // plus 4 spare pixels. A margin of 4 and a frame of 1 give 8 + 2 + 4 = 14, so with a line
    // spacing of 16 the field is between 30 and 62 pixels high, which is one to three lines.
    const int frame = 2 * int(field->document()->documentMargin()) + 2 * field->frameWidth() + 4;
    field->setMinimumHeight(line + frame);
    field->setMaximumHeight(3 * line + frame);
    label->setBuddy(field);
    column->addWidget(field);
    auto *error = new QLabel(content);
    error->setObjectName(MCPDebugKeys::p2pRelayAddressError());
    error->setStyleSheet(
        QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(ThemeContextX::of(this).colorScheme.error)));
    error->hide();
    column->addWidget(error);
    // screen() can return null, and a height of 800 is assumed then.
    const double screenHeight = screen() ? screen()->availableGeometry().height() : 800;
    content->setMaximumHeight(int(responsiveDialogMaxHeight(screenHeight, 260, 260)));
    dialog->setContent(content);
    auto *cancel = new QPushButton(lanText(container, "common.cancel", QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::p2pRelayCancelButton());
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *save = new QPushButton(lanText(container, "common.save"), dialog);
    save->setObjectName(MCPDebugKeys::p2pRelaySaveButton());
    save->setProperty("variant", QStringLiteral("filled"));
    dialog->addAction(cancel);
    dialog->addAction(save);
    QPointer<ResponsiveDialog> guard(dialog);
    // field, error and save can be plain pointers here, because the handler runs on a click inside
    // the dialog that holds them. The coroutine started below may go on after the dialog is gone
    // and gets QPointers instead.
    connect(save, &QPushButton::clicked, dialog, [container, guard, field, error, save] {
        const QString text = field->toPlainText().trimmed();
        // Only an empty entry is stopped here, before the button is locked; any other text goes on
        // to addRelayEndpoint().
        if (text.isEmpty()) {
            error->setText(lanText(container, "lan.relay_address_required"));
            error->show();
            return;
        }
        // Removes the message left by an earlier press with an empty field.
        error->hide();
        // One save at a time: a second press must not add a second relay.
        save->setEnabled(false);
        save->setIcon(busyRingIcon(ThemeContextX::of(save).colorScheme.onPrimary, 16));
        fireAndForget([](ProviderContainer *container, QPointer<ResponsiveDialog> guard, QString text,
                         QPointer<QPushButton> save) -> QCoro::Task<> {
            // The other writes pass {} and log the error. This one passes publicFailure because
            // its failure is put into a message for the user.
            auto call = awaitOutcome(addRelayEndpoint(*container, text), publicFailure);
            const auto added = co_await call;
            if (added) {
                // The user may have cancelled during the save. The dialog is then deleted or
                // merely hidden, and neither may be accepted; the relay has been added all the
                // same.
                if (guard && guard->isVisible())
                    guard->accept();
                co_return;
            }
            // The message is shown only while the dialog object still exists.
            if (guard)
                ScaffoldMessengerX::showError(*container, lanText(container, "lan.relay_save_failed",
                                                                  QStringLiteral("保存 Relay 失败：{error}"),
                                                                  {{QStringLiteral("error"), added.failure()}}));
            // Unlocks the button and removes the busy ring so that the user can try again. After a
            // success the coroutine has already returned, so the button stays locked while the
            // dialog closes.
            if (save) {
                save->setEnabled(true);
                save->setIcon({});
            }
        }(container, guard, text, QPointer<QPushButton>(save)));
    });
    // Opened before the focus is set, so the cursor is in the address field when the dialog
    // appears.
    dialog->open();
    field->setFocus();
    return dialog;
}
