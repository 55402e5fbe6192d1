/*
 * Shows one P2P status record as a card. Records reach showStatus through the watcher on
 * p2pStatusProvider; it stores the record, deletes the widgets built from the last one and builds
 * them anew. Language and theme changes take the same path with the stored record, so there is one
 * place where texts and colours are set. The policy and relay sections are made once and kept
 * beside the part that is rebuilt. The diagnostics nest: one expandable section holds a panel that
 * has a further expandable section per space.
 */
#include "features/lan_sharing/ui/widgets/p2p/p2p_status_panel.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/status_badge.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/providers/p2p/lan_p2p_providers.h"
#include "features/lan_sharing/ui/widgets/p2p/p2p_relay_endpoints_panel.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

// Starts from the base font, so its size and weight carry over. The style hint lets Qt pick
// another fixed-pitch family where none is called "monospace".
QFont monospaceFont(const QFont &base)
{
    QFont font = base;
    font.setFamilies({QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// "label value", the value semi-bold and in its colour when given.
QWidget *metricItem(const QString &icon, const QString &label, const QString &value, const QColor &valueColor,
                    QWidget *parent)
{
    // The parent must not be null: the theme, the semantic colours and the pixel ratio are all
    // read from it before the item is shown.
    const ThemeData &theme = ThemeContextX::of(parent);
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    auto *item = new QWidget(parent);
    item->setObjectName(MCPDebugKeys::p2pMetric());
    item->setMaximumWidth(180);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(item);
    glyph->setPixmap(AppIcons::pixmap(icon, semantic.textTertiary, 14, parent->devicePixelRatioF()));
    row->addWidget(glyph);
    auto *text = new QLabel(item);
    // Rich text lets one label carry two colours. Both strings are escaped for that reason: a
    // value such as "a<b" must show as typed and not be parsed as a tag.
    text->setTextFormat(Qt::RichText);
    // An invalid colour, which callers pass as {}, selects the normal text colour.
    const QColor shown = valueColor.isValid() ? valueColor : theme.colorScheme.onSurface;
    // The four strings go into a single arg call, which fills the places in one pass. With chained
    // calls, a "%4" inside the label would be replaced by the value.
    text->setText(
        QStringLiteral("<span style=\"color:%1\">%2 </span><span style=\"color:%3; font-weight:600\">%4</span>")
            .arg(ThemeContextX::cssColor(semantic.textSecondary), label.toHtmlEscaped(), ThemeContextX::cssColor(shown),
                 value.toHtmlEscaped()));
    text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    // Set apart from the text, so that assistive tools get the plain words without the markup.
    text->setAccessibleName(label + QLatin1Char(' ') + value);
    row->addWidget(text);
    return item;
}

// Text and tone both come from the one state computed from the two flags, so they can't disagree.
// A state that is neither active nor inactive gets the neutral tone.
QWidget *capabilityBadge(const QString &label, bool enabled, bool active, QWidget *parent)
{
    const DHTCapabilityState state = dhtCapabilityState(enabled, active);
    auto *badge = new StatusBadge(parent);
    badge->setObjectName(MCPDebugKeys::dhtCapabilityBadge());
    badge->setText(label + QStringLiteral("：") + dhtCapabilityStateText(state));
    badge->setTone(state == DHTCapabilityState::active     ? StatusTone::success
                   : state == DHTCapabilityState::inactive ? StatusTone::error
                                                           : StatusTone::neutral);
    return badge;
}

// Gives an error a single label in the error colour, and other lines two columns. The fixed label
// width of 72 makes the values of successive rows start at the same x.
QWidget *diagnosticLine(const DHTDiagnosticLine &line, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    auto *row = new QWidget(parent);
    // Error rows carry a name of their own, so they can be looked up apart from the ordinary ones.
    row->setObjectName(line.error ? MCPDebugKeys::dhtErrorLine() : QStringLiteral("dht_diagnostic_line"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (line.error) {
        auto *text = new QLabel(line.label + QStringLiteral("：") + line.value, row);
        // QLabel guesses the format by default; plain text keeps diagnostic output that looks like
        // markup literal.
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.error));
        layout->addWidget(text, 1);
        return row;
    }
    auto *label = new QLabel(line.label, row);
    label->setFixedWidth(72);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    // Top alignment keeps the label beside the first line of a value that wraps over several.
    layout->addWidget(label, 0, Qt::AlignTop);
    auto *value = new QLabel(line.value, row);
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textPrimary));
    layout->addWidget(value, 1);
    return row;
}

} // namespace

// The key becomes the object name, and key plus "_toggle" names the button. showStatus finds the
// advanced section again by this name, so it has to match the name used there.
LanExpandableSection::LanExpandableSection(const QString &key, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(this);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(key + QStringLiteral("_toggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    // Bound to toggled and not to clicked, so a change made by setChecked also passes through
    // setExpanded and the body follows the button either way.
    connect(m_toggle, &QToolButton::toggled, this, &LanExpandableSection::setExpanded);
    header->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 4, 0, 4);
    m_bodyLayout->setSpacing(4);
    // Without an explicit hide, Qt would show the body together with the section, and it would
    // start open.
    m_body->hide();
    column->addWidget(m_body);
    // Last, because applyTheme touches the icon, both labels and the toggle, and asks isExpanded,
    // which reads m_body.
    applyTheme();
}

LanExpandableSection::~LanExpandableSection() = default;

// The icon name and the colours are stored because applyTheme draws from them again later. An
// empty icon name hides the glyph, an empty subtitle hides its label, and an invalid subtitle
// colour falls back to the secondary text colour.
void LanExpandableSection::setHeader(const QString &icon, const QColor &iconColor, const QString &title,
                                     const QString &subtitle, const QColor &subtitleColor)
{
    m_iconName = icon;
    m_iconColor = iconColor;
    m_subtitleColor = subtitleColor;
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The button shows nothing but an arrow, so the title serves as its name for assistive tools.
    m_toggle->setAccessibleName(title);
    applyTheme();
}

bool LanExpandableSection::isExpanded() const
{
    // Asks for the body's own hidden flag. isVisible would also be false whenever a parent is
    // hidden, and an open section inside a hidden card would then report itself as closed.
    return !m_body->isHidden();
}

void LanExpandableSection::setExpanded(bool expanded)
{
    m_body->setVisible(expanded);
    // Brings the button in line when the call came from code. setChecked emits toggled, which
    // enters this method again with the same value; that inner call finds the button matching and
    // goes no deeper.
    if (m_toggle->isChecked() != expanded)
        m_toggle->setChecked(expanded);
    // Needed here too, as the arrow depends on whether the body is open.
    applyTheme();
}

// Restyles the texts and the arrow from the new theme. Colours handed to setHeader stay as given
// until the owner calls it again; P2PStatusPanel does so by rebuilding its sections.
void LanExpandableSection::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void LanExpandableSection::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const qreal ratio = devicePixelRatioF();
    m_icon->setVisible(!m_iconName.isEmpty());
    if (!m_iconName.isEmpty())
        m_icon->setPixmap(AppIcons::pixmap(m_iconName, m_iconColor, 18, ratio));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary, 1.0, 600));
    m_subtitle->setStyleSheet(ThemeContextX::textCss(
        theme.textTheme.bodySmall, m_subtitleColor.isValid() ? m_subtitleColor : semantic.textSecondary));
    m_toggle->setIcon(AppIcons::icon(isExpanded() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     semantic.textSecondary, 20));
}

// A snapshot: the tiles are filled here once and the list is not kept. For a new record,
// showStatus builds a new panel.
DHTOperationalStatusPanel::DHTOperationalStatusPanel(const QList<DHTSpaceOperationalStatus> &spaces, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::dhtOperationalStatusPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    for (const DHTSpaceOperationalStatus &space : spaces) {
        // The space id is part of the key, which gives the tiles of different spaces different
        // object names.
        auto *tile = new LanExpandableSection(QStringLiteral("dht-operational-") + space.spaceId, this);
        // Health picks the icon and its colour, while hasFailure alone decides the subtitle colour
        // below. The two are asked separately, so a warning icon does not by itself turn the
        // subtitle red.
        const bool healthy = space.healthy();
        tile->setHeader(healthy ? QStringLiteral("verified") : QStringLiteral("warning_amber"),
                        healthy ? status.success : theme.colorScheme.error,
                        QStringLiteral("Lumivast共享网络 · ") + space.spaceId, dhtSummary(space),
                        space.hasFailure() ? theme.colorScheme.error : semantic.textSecondary);
        tile->setProperty("healthy", healthy);
        auto *badges = new QWidget(tile);
        auto *wrap = new WrapLayout(badges, 6, 6);
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->addWidget(capabilityBadge(QStringLiteral("网络"), space.networkEnabled, space.networkActive, badges));
        wrap->addWidget(capabilityBadge(QStringLiteral("查询"), space.queryEnabled, space.queryActive, badges));
        wrap->addWidget(capabilityBadge(QStringLiteral("发布"), space.publishEnabled, space.publishActive, badges));
        wrap->addWidget(
            capabilityBadge(QStringLiteral("重发布"), space.republishEnabled, space.republishActive, badges));
        // body() is the layout of the inner body widget, so whatever is added gets that widget as
        // its parent and hides with it when the tile closes.
        tile->body()->addWidget(badges);
        for (const DHTDiagnosticLine &line : dhtDiagnosticLines(space))
            tile->body()->addWidget(diagnosticLine(line, tile));
        column->addWidget(tile);
    }
}

DHTOperationalStatusPanel::~DHTOperationalStatusPanel() = default;

// The card starts out empty and hidden. It is built before the watches are set up because their
// callbacks use it.
P2PStatusPanel::P2PStatusPanel(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::p2pStatusPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    m_card = new QFrame(this);
    m_card->setObjectName(MCPDebugKeys::p2pStatusCard());
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(12, 12, 12, 12);
    m_cardLayout->setSpacing(10);
    column->addWidget(m_card);
    m_card->hide();
    // A value that is still loading changes nothing, so the card keeps the last record during a
    // reload. The card is hidden only when there is no value at all.
    m_watcher.watch(p2pStatusProvider, [this](const AsyncValue<P2PStatus> &state) {
        if (state.hasValue() && !state.isLoading())
            showStatus(state.value());
        else if (!state.hasValue())
            m_card->hide();
    });
    // Texts are translated while the widgets are built, so a new language means building them
    // again. Before the first record there is nothing to build.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) {
        if (m_status)
            showStatus(*m_status);
    });
}

P2PStatusPanel::~P2PStatusPanel() = default;

void P2PStatusPanel::showStatus(const P2PStatus &status)
{
    // The language and theme paths pass *m_status itself, so the parameter may refer to the
    // member. Assigning it to itself leaves the record intact.
    m_status = status;
    // The record's part is made anew; the policy and relay sections stay, so
    // a dialog they opened survives a new record.
    bool expanded = false;
    // Remembers whether the advanced section was open before it is deleted, or each new record
    // would close it under the user. It stays false when the last record had no such section. Only
    // this section's state is carried over; the space tiles inside are built closed.
    if (m_recordPart) {
        if (auto *advanced = m_recordPart->findChild<LanExpandableSection *>(MCPDebugKeys::p2pAdvancedDiagnostics()))
            expanded = advanced->isExpanded();
    }
    // Deleted at once, which also takes it out of the card's layout before the new part goes in.
    // The pointer is cleared ahead of the early return below, or the next call would delete it a
    // second time. On the first call it is null, which delete accepts.
    delete m_recordPart;
    m_recordPart = nullptr;
    // Both conditions are needed to hide: an offline node with one space in dhtSpaces still gets
    // its card, with the offline badge.
    if (!status.online && status.dhtSpaces.isEmpty()) {
        m_card->hide();
        return;
    }
    m_recordPart = new QWidget(m_card);
    auto *recordColumn = new QVBoxLayout(m_recordPart);
    recordColumn->setContentsMargins(0, 0, 0, 0);
    recordColumn->setSpacing(10);
    // Index 0 keeps the new part above the policy and relay sections, which remain in the layout
    // from earlier calls.
    m_cardLayout->insertWidget(0, m_recordPart);
    // Created with the first record that is really shown. The two pointers are set together, so
    // testing one stands for both.
    if (!m_spacePolicy) {
        m_spacePolicy = new P2PSpacePolicySection(m_container, m_card);
        m_relays = new P2PRelayEndpointsPanel(m_container, m_card);
        m_cardLayout->addWidget(m_spacePolicy);
        m_cardLayout->addWidget(m_relays);
    }
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    const auto tr = [this](const char *key, const QString &fallback = {}, const TrArgs &args = {}) {
        return i18n::tr(&m_container, QLatin1String(key), fallback, args);
    };
    // The id selector limits the border to the card. A rule for QFrame alone would also frame the
    // sections inside, and the labels too, since QLabel derives from QFrame.
    m_card->setStyleSheet(QStringLiteral("QFrame#p2p_status_card { border: 1px solid %1; border-radius: 12px; }")
                              .arg(ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));

    auto *header = new QWidget(m_recordPart);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto *hub = new QLabel(header);
    hub->setPixmap(AppIcons::pixmap(QStringLiteral("hub"), visual.info, 20, devicePixelRatioF()));
    headerRow->addWidget(hub);
    auto *title = new QLabel(tr("lan.p2p_network"), header);
    title->setObjectName(MCPDebugKeys::p2pStatusPanelTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 600));
    headerRow->addWidget(title);
    auto *badge = new StatusBadge(header);
    badge->setObjectName(MCPDebugKeys::p2pStatusBadge());
    badge->setMaximumWidth(96);
    badge->setIconName(QStringLiteral("circle"));
    badge->setText(status.online ? tr("common.online") : tr("common.offline"));
    badge->setTone(status.online ? StatusTone::success : StatusTone::neutral);
    headerRow->addWidget(badge);
    headerRow->addStretch();
    recordColumn->addWidget(header);

    auto *metrics = new QWidget(m_recordPart);
    auto *wrap = new WrapLayout(metrics, 16, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(metricItem(QStringLiteral("lan"), tr("lan.connected"),
                               tr("lan.node_count_value", {}, {{QStringLiteral("count"), status.connectedPeers}}), {},
                               metrics));
    wrap->addWidget(metricItem(QStringLiteral("route"), tr("lan.routing_table"),
                               tr("lan.routing_entries", {}, {{QStringLiteral("count"), status.routingTableSize}}), {},
                               metrics));
    // The relay text is shown as the record gives it, without translation; relayActive affects the
    // colour alone.
    wrap->addWidget(metricItem(QStringLiteral("swap_horiz"), tr("lan.relay"), status.relayStatus,
                               status.relayActive ? visual.success : semantic.textSecondary, metrics));
    // Left out while the relay is inactive or the total is 0. With 3 assisted out of 5 it reads "3
    // / 5".
    if (status.relayActive && status.assistedConnectionsTotal > 0)
        wrap->addWidget(
            metricItem(QStringLiteral("call_split"), QStringLiteral("辅助连接"),
                       QStringLiteral("%1 / %2").arg(status.assistedConnections).arg(status.assistedConnectionsTotal),
                       {}, metrics));
    wrap->addWidget(metricItem(QStringLiteral("upload"), tr("lan.send"), formatBytes(status.bytesSent, kP2PByteSizes),
                               {}, metrics));
    wrap->addWidget(metricItem(QStringLiteral("download"), tr("lan.receive"),
                               formatBytes(status.bytesReceived, kP2PByteSizes), {}, metrics));
    recordColumn->addWidget(metrics);

    // With neither a peer id nor a space the section would open onto nothing, so it is not made.
    if (!status.peerId.isEmpty() || !status.dhtSpaces.isEmpty()) {
        auto *advanced = new LanExpandableSection(MCPDebugKeys::p2pAdvancedDiagnostics(), m_recordPart);
        advanced->setHeader(
            {}, {}, tr("lan.advanced_network_diagnostics", QStringLiteral("高级网络诊断")),
            tr("lan.advanced_network_diagnostics.desc", QStringLiteral("仅排查连接问题时需要，普通使用无需关注。")),
            {});
        if (!status.peerId.isEmpty()) {
            auto *peer = new QLabel(
                tr("lan.p2p_peer_id", QStringLiteral("本机共享标识：{id}"), {{QStringLiteral("id"), status.peerId}}),
                advanced);
            peer->setObjectName(MCPDebugKeys::p2pPeerId());
            peer->setTextFormat(Qt::PlainText);
            peer->setFont(monospaceFont(peer->font()));
            peer->setTextInteractionFlags(Qt::TextSelectableByMouse);
            advanced->body()->addWidget(peer);
        }
        if (!status.dhtSpaces.isEmpty())
            advanced->body()->addWidget(new DHTOperationalStatusPanel(status.dhtSpaces, advanced));
        // Restores the state saved above. This is a new section that starts closed, so passing
        // false leaves it as it is.
        advanced->setExpanded(expanded);
        recordColumn->addWidget(advanced);
    }
    m_card->show();
}

// std::exchange returns the old flag while setting it, so three theme changes in a row queue one
// rebuild. It comes last in the condition, so the flag is not set when there is no record to
// rebuild. With this as context, Qt drops the queued call if the panel is destroyed first.
void P2PStatusPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Rebuilt on a later pass: a theme change is delivered while Qt walks
    // every widget, so none may be deleted inside it.
    if (ThemeContextX::isThemeChange(event) && m_status && !std::exchange(m_restylePending, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the rebuild, so that a theme change arriving during it can queue
                // another.
                m_restylePending = false;
                if (m_status)
                    showStatus(*m_status);
            },
            Qt::QueuedConnection);
}
