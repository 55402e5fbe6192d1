/*
 * Picks the one setup step to offer and shows it as a card with a button. setSituation() passes
 * three flags to LanSetupPromptState::from(), keeps the answer in m_state and either hides the
 * card or fills it from there. A click goes through press(), which hands the action in m_state to
 * the host's callback and does not wait for it. The flags are not changed here, so the card moves
 * on when setSituation() is called again. applyTheme() takes the icons from m_state, so it has to
 * run after m_state is set.
 */
#include "features/lan_sharing/ui/widgets/lan_setup_prompt.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Holds a translation key and a fallback instead of finished text, so buttonLook() needs no
// container and applyTheme() can use it for the icon alone.
struct ButtonLook
{
    QString icon;
    QString key;
    QString fallback;
};

ButtonLook buttonLook(LanSetupPromptAction action)
{
    // There is no default case, so a compiler can warn when an enumerator is added without a look.
    // The empty look at the end is reached only by a value outside the enum.
    switch (action) {
    case LanSetupPromptAction::setPassword:
        return {QStringLiteral("key"), QStringLiteral("lan.setup_prompt.set_password"), QStringLiteral("设置密码")};
    case LanSetupPromptAction::enableLan:
        return {QStringLiteral("toggle_on"), QStringLiteral("lan.setup_prompt.enable_lan"), QStringLiteral("开启通道")};
    case LanSetupPromptAction::enableCapability:
        return {QStringLiteral("toggle_on"), QStringLiteral("lan.setup_prompt.enable_sync"),
                QStringLiteral("开启同步")};
    }
    return {};
}

} // namespace

// The id is separate from the enumerator and from the translation key: enableCapability has the id
// "enable_asset_sync" and the button key ending in "enable_sync". The id becomes part of the
// button's object name, so a new spelling here also renames the button.
QString lanSetupPromptActionId(LanSetupPromptAction action)
{
    switch (action) {
    case LanSetupPromptAction::setPassword:
        return QStringLiteral("set_password");
    case LanSetupPromptAction::enableLan:
        return QStringLiteral("enable_lan");
    case LanSetupPromptAction::enableCapability:
        return QStringLiteral("enable_asset_sync");
    }
    return {};
}

// Stops at the first missing piece. With a password, a closed channel and a closed capability the
// answer is enableLan, and the capability gets its turn once lanEnabled is true. Mind the order of
// the flags: capability, channel, password here, but password, channel, capability in
// setSituation(). A swap would still compile.
std::optional<LanSetupPromptState> LanSetupPromptState::from(bool capabilityEnabled, const QString &capabilityName,
                                                             const QString &scopeLabel, bool lanEnabled,
                                                             bool hasPassword, ProviderContainer *container)
{
    const TrArgs args{{QStringLiteral("capability"), capabilityName}, {QStringLiteral("scope"), scopeLabel}};
    // The keys are plain ASCII, but the fallbacks are Chinese literals and need fromUtf8() to be
    // read correctly. args is captured by reference, which is fine because the lambda does not
    // leave this function.
    const auto text = [container, &args](const char *key, const char *fallback) {
        return i18n::tr(container, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
    };
    if (!hasPassword)
        return LanSetupPromptState{
            text("lan.setup_prompt.password_title", "设置全局 LAN 密码"),
            text("lan.setup_prompt.password_desc", "{capability}复用设置页的 LAN 通道密码，不会创建另一套密码。"),
            QStringLiteral("lock_outline"), LanSetupPromptAction::setPassword};
    if (!lanEnabled)
        return LanSetupPromptState{text("lan.setup_prompt.enable_lan_title", "开启全局 LAN 通道"),
                                   text("lan.setup_prompt.enable_lan_desc",
                                        "{capability}建立在全局 LAN 通道上；关闭时无法发现和连接其他节点。"),
                                   QStringLiteral("lan"), LanSetupPromptAction::enableLan};
    if (!capabilityEnabled)
        return LanSetupPromptState{
            text("lan.setup_prompt.enable_capability_title", "开启{capability}"),
            text("lan.setup_prompt.enable_capability_desc", "当前节点尚未开放{capability}能力；开启后只影响{scope}。"),
            QStringLiteral("toggle_on"), LanSetupPromptAction::enableCapability};
    return std::nullopt;
}

LanSetupPrompt::LanSetupPrompt(ProviderContainer *container, OnAction onAction, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_onAction(std::move(onAction))
{
    setObjectName(MCPDebugKeys::lanSetupPrompt());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    head->addWidget(m_icon);
    m_title = new QLabel(this);
    m_title->setWordWrap(true);
    head->addWidget(m_title, 1);
    texts->addLayout(head);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    m_button = new QPushButton(this);
    m_button->setProperty("variant", QStringLiteral("filled"));
    connect(m_button, &QPushButton::clicked, this, &LanSetupPrompt::press);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // No situation is known yet, so the card stays out of the layout until setSituation() finds a
    // step.
    hide();
}

LanSetupPrompt::~LanSetupPrompt() = default;

void LanSetupPrompt::setSituation(bool hasPassword, bool lanEnabled, bool capabilityEnabled,
                                  const QString &capabilityName, const QString &scopeLabel)
{
    m_state =
        LanSetupPromptState::from(capabilityEnabled, capabilityName, scopeLabel, lanEnabled, hasPassword, m_container);
    // The labels keep their old texts while hidden. With m_state empty, press() does nothing.
    if (!m_state) {
        hide();
        return;
    }
    const ButtonLook look = buttonLook(m_state->action);
    m_title->setText(m_state->title);
    m_description->setText(m_state->description);
    m_button->setText(i18n::tr(m_container, look.key, look.fallback));
    // The same button serves all three steps, so its object name has to follow the step on each
    // call.
    m_button->setObjectName(MCPDebugKeys::textAnalysisAssetSyncGuideAction(lanSetupPromptActionId(m_state->action)));
    applyTheme();
    show();
}

// The task is started and not awaited, and the card does not change by itself; its next state
// comes from setSituation().
void LanSetupPrompt::press()
{
    if (m_state && m_onAction)
        fireAndForget(m_onAction(m_state->action));
}

void LanSetupPrompt::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Its own style sheet change comes back here as a style change.
    if (ThemeContextX::isThemeChange(event) && !m_applying)
        applyTheme();
}

void LanSetupPrompt::applyTheme()
{
    // Setting a style sheet on this frame sends it a style change at once, and changeEvent() would
    // then call this method again and again. The rollback also resets the flag on the early return
    // below.
    const QScopedValueRollback<bool> applying(m_applying, true);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const qreal ratio = devicePixelRatioF();
    // The selector has to match the object name set in the constructor. Without it the border
    // would also apply to the labels, which are frames too.
    setStyleSheet(QStringLiteral("#lan_setup_prompt { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(ThemeContextX::cssColor(scheme.secondaryContainer, 0.45),
                           ThemeContextX::cssColor(scheme.secondary, 0.25)));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, scheme.onSurface)
                           + QStringLiteral(" background: transparent;"));
    m_description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.inputDecoration.hintColor)
                                 + QStringLiteral(" background: transparent;"));
    // Before the first setSituation(), or with no step left, there is no action to take an icon
    // from. The frame and text colours are up to date by then.
    if (!m_state)
        return;
    m_icon->setPixmap(AppIcons::pixmap(m_state->icon, scheme.secondary, 20, ratio));
    m_button->setIcon(AppIcons::icon(buttonLook(m_state->action).icon, scheme.onPrimary, 18));
}
