/*
 * Assembles the settings page from a title bar and a scrolling column, and passes changes of
 * language, user and theme on to the sections. The constructor builds the sections first and only
 * then starts the watches, whose callbacks draw into them. A language change goes through
 * retranslate to the whole page; a new auth status updates the stored display name and redraws the
 * account card. Theme changes arrive as Qt change events and end in applyTheme.
 */
#include "features/settings/ui/pages/settings_page/settings_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/settings.h"
#include "core/i18n/language_providers.h"
#include "core/layout/centred_page_scroll.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/settings/ui/pages/licenses_page.h"
#include "features/settings/ui/pages/log_settings_page.h"
#include "features/settings/ui/pages/version_scope/version_scope_page.h"
#include "features/settings/ui/widgets/settings_section_builder.h"

#include "core/file/app_dir.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace {

constexpr int kSectionGap = 28;
const CentredPageColumn kSettingsColumn{.compactMaxWidth = 1040, .maxWidth = 880, .top = true};

} // namespace

SettingsPage::SettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::settingsPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::settingsAppBar());
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 14, 24, 14);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::settingsTitle());
    barRow->addWidget(m_title, 1);
    outer->addWidget(bar);

    auto *scroll = new CentredPageScroll(this, kSettingsColumn);
    scroll->setObjectName(MCPDebugKeys::settingsPageScroll());
    outer->addWidget(scroll, 1);
    m_list = scroll->content();
    m_list->setObjectName(MCPDebugKeys::settingsPageList());
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionGap);

    // Created without a title; retranslate supplies it, as it does for the bar's label.
    m_promotionTile = new SettingsTile(m_list);
    m_promotionTile->setObjectName(MCPDebugKeys::settingsPromotionTile());
    m_promotionTile->setLeadingIcon(QStringLiteral("privacy_tip"));
    m_promotionTile->setTappable(true);
    connect(m_promotionTile, &SettingsTile::tapped, this, &SettingsPage::openPromotionSettings);
    column->addWidget(m_promotionTile);

    buildAccountSection();
    buildAppearanceSection();
    buildAboutSection();
    // The order here decides the order on screen, below the promotion tile. The casts give the
    // braced list one common element type.
    for (QWidget *section :
         {static_cast<QWidget *>(m_account), static_cast<QWidget *>(m_appearance), static_cast<QWidget *>(m_about)})
        column->addWidget(section);
    // Takes up the spare height, so that a short list stays at the top and its sections are not
    // stretched.
    column->addStretch(1);

    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_watcher.watch(authStatusProvider, [this](const AsyncValue<AuthStatus> &status) {
        // Must be stored before the render, which reads the name for both title and avatar.
        m_displayName = displayNameOf(status);
        renderAccount();
    });
    applyTheme();
    refreshNodeAgentVersion();
}

SettingsPage::~SettingsPage() = default;

QString SettingsPage::displayNameOf(const AsyncValue<AuthStatus> &status)
{
    const AuthStatus *value = status.valueOrNull();
    return value ? value->displayName : QStringLiteral("Guest");
}

QString SettingsPage::initialOf(const QString &displayName)
{
    if (displayName.isEmpty())
        return QStringLiteral("G");
    // A whole character, also outside the basic plane.
    const qsizetype length = displayName.at(0).isHighSurrogate() && displayName.size() > 1 ? 2 : 1;
    // For "anna" the length is 1 and the result "A". A name that starts with an emoji stored as a
    // surrogate pair has length 2, as taking one unit would cut the character in half.
    return displayName.left(length).toUpper();
}

// Looks the key up at each call, so widgets keep the wording they were given until a render method
// sets it again.
QString SettingsPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

void SettingsPage::openPromotionSettings()
{
    Navigator::pushFrom(this, new PromotionSettingsPage(m_container));
}

void SettingsPage::openVersionScope()
{
    Navigator::pushFrom(this, new VersionScopeAndDataPage(m_container, AppDir::basePath()));
}

void SettingsPage::openLogSettings()
{
    Navigator::pushFrom(this, new LogSettingsPage(m_container));
}

void SettingsPage::openLicenses()
{
    Navigator::pushFrom(this, new OpenSourceLicensesPage(m_container));
}

// Any text set once outside the render methods has to be renewed here, or it stays in the old
// language.
void SettingsPage::retranslate()
{
    m_title->setText(text(QStringLiteral("settings.title")));
    m_promotionTile->setTitle(text(QStringLiteral("ads.settings.title")));
    renderAccount();
    renderAppearance();
    renderAbout();
}

void SettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// The style sheet goes on the title label and not on the page itself, so setting it does not send
// the page another change event and no re-entry flag is needed.
void SettingsPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface, 1.0, 700));
    m_accountRendered = false;
    // The account rows are rebuilt because their icons, avatar and title colours were computed
    // from the previous colour scheme.
    renderAccount();
}
