/*
 * Builds the account page as an app bar over a stack of three views, then lets provider callbacks
 * drive it. The auth status picks the visible view, the notifier's loading flag drives the busy
 * ring and the save button, and a language change rewrites the texts. The stored profile is read
 * on a separate path, so the fields may fill before or after the content view appears. The fields'
 * modified flags mark unsaved edits, and both a successful save and the discard callback clear
 * them. Coroutines hold a QPointer to the page and check it after waiting, since the page can be
 * destroyed meanwhile.
 */
#include "features/auth/ui/pages/profile_edit_page.h"

#include "core/async/clock.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/auth.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/layout/centred_page_scroll.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/pages/profile_edit_actions.h"
#include "features/auth/ui/pages/profile_edit_content.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"
#include "features/auth/ui/widgets/profile_header.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

namespace {

// Shared by the page column, the section row and the security column, so the gaps stay equal
// whether the sections are stacked or side by side.
constexpr int kSectionGap = 24;
const CentredPageColumn kProfileColumn{.compactMaxWidth = 1040, .maxWidth = 1040, .top = true};

} // namespace

ProfileEditPage::ProfileEditPage(ProviderContainer &container, QWidget *parent)
    : ProfileEditPage(container, systemClock(), parent)
{
}

// The container and the clock are kept by reference, so both must outlive the page.
ProfileEditPage::ProfileEditPage(ProviderContainer &container, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(clock)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::profileEditPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildAppBar(outer);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views, 1);

    // The order of these three calls fixes the stack indexes, which must match the View
    // enumerators: loading 0, loadFailed 1, content 2.
    buildLoadingView();
    buildFailedView();
    buildContent();

    // The watches start only after all views are built, because their callbacks use the labels,
    // fields and sections without null checks.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    // One flag drives three things: the ring shows work in progress, the button is disabled, and
    // m_busy makes saveProfile() return early.
    m_watcher.watch(authNotifierProvider, [this](const AuthNotifierState &state) {
        m_busy = state.isLoading;
        m_titleRing->setVisible(m_busy);
        m_save->setEnabled(!m_busy);
    });
    m_watcher.watch(authStatusProvider, [this](const AsyncValue<AuthStatus> &status) { onStatus(status); });
    applyTheme();
    // The constructor cannot wait for the profile, so the read runs on its own and fills the
    // fields when it completes.
    fireAndForget(loadProfile());
}

void ProfileEditPage::buildAppBar(QVBoxLayout *outer)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::profileAppBar());
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 14, 24, 14);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::profileTitle());
    barRow->addWidget(m_title, 1);
    // The ring starts with an invalid colour; applyTheme() gives it the primary colour at the end
    // of construction.
    m_titleRing = new ProgressRing(QColor(), 20, 2, bar);
    m_titleRing->setObjectName(MCPDebugKeys::profileBusy());
    m_titleRing->hide();
    barRow->addWidget(m_titleRing);
    outer->addWidget(bar);
}

void ProfileEditPage::buildLoadingView()
{
    // Created without a parent because QStackedWidget takes ownership when the view is added.
    auto *loading = new QWidget;
    loading->setObjectName(MCPDebugKeys::profileLoading());
    auto *loadingColumn = new QVBoxLayout(loading);
    m_loadingRing = new ProgressRing(QColor(), 36, 3, loading);
    loadingColumn->addWidget(m_loadingRing, 0, Qt::AlignCenter);
    m_views->addWidget(loading);
}

void ProfileEditPage::buildFailedView()
{
    auto *failed = new QWidget;
    failed->setObjectName(MCPDebugKeys::profileLoadFailed());
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setContentsMargins(24, 24, 24, 24);
    failedColumn->setSpacing(12);
    // This stretch and the one after the message share the spare height, which keeps the icon and
    // texts vertically centred.
    failedColumn->addStretch();
    m_errorIcon = new QLabel(failed);
    m_errorIcon->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_errorIcon);
    m_errorTitle = new QLabel(failed);
    m_errorTitle->setObjectName(MCPDebugKeys::profileLoadFailedTitle());
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorTitle->setWordWrap(true);
    failedColumn->addWidget(m_errorTitle);
    m_errorMessage = new QLabel(failed);
    m_errorMessage->setObjectName(MCPDebugKeys::profileLoadFailedMessage());
    m_errorMessage->setAlignment(Qt::AlignCenter);
    m_errorMessage->setWordWrap(true);
    failedColumn->addWidget(m_errorMessage);
    failedColumn->addStretch();
    m_views->addWidget(failed);
}

void ProfileEditPage::buildContent()
{
    auto *scroll = new CentredPageScroll(nullptr, kProfileColumn);
    scroll->setObjectName(MCPDebugKeys::profilePage());
    m_contentColumn = scroll->content();
    // The sections are arranged by the width of this inner column, not of the page, so its resize
    // events are watched through eventFilter().
    m_contentColumn->installEventFilter(this);
    auto *column = new QVBoxLayout(m_contentColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionGap);
    m_header = new ProfileHeader(m_container, m_clock, m_contentColumn);
    column->addWidget(m_header);
    // The direction here is only a starting value; placeSections() sets the real one from the
    // column's width.
    m_sections = new QBoxLayout(QBoxLayout::LeftToRight);
    m_sections->setSpacing(kSectionGap);
    column->addLayout(m_sections);
    column->addStretch();

    // The basic section must be built first: buildSecurityColumn() adds both m_basic and its own
    // column to m_sections.
    buildBasicSection();
    buildSecurityColumn();
    m_views->addWidget(scroll);
}

void ProfileEditPage::buildBasicSection()
{
    m_basic = new ProfileSection(QStringLiteral("profile_basic_info"), QStringLiteral("person"), m_contentColumn);
    m_displayName =
        new AuthTextField(MCPDebugKeys::profileDisplayName(), QString(), {.icon = QStringLiteral("badge")}, m_basic);
    m_email =
        new AuthTextField(MCPDebugKeys::profileEmail(), QString(), {.icon = QStringLiteral("mail_outline")}, m_basic);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_displayNameLabel = new AuthFieldLabel(m_displayName, m_basic);
    m_emailLabel = new AuthFieldLabel(m_email, m_basic);
    m_basic->body()->addWidget(m_displayNameLabel);
    m_basic->body()->addWidget(m_displayName);
    m_basic->body()->addWidget(m_emailLabel);
    m_basic->body()->addWidget(m_email);
    // Return in the name field moves on to the email field instead of saving. The tab focus reason
    // makes a line edit select its text, as the Tab key would.
    connect(m_displayName, &QLineEdit::returnPressed, m_email, [this] { m_email->setFocus(Qt::TabFocusReason); });
    m_save = new QPushButton(m_basic);
    m_save->setObjectName(MCPDebugKeys::profileSave());
    m_save->setProperty("variant", QStringLiteral("filled"));
    m_basic->body()->addWidget(m_save, 0, Qt::AlignRight);
    connect(m_save, &QPushButton::clicked, this, &ProfileEditPage::saveProfile);
}

void ProfileEditPage::buildSecurityColumn()
{
    // The three sections on the right share one widget, so m_sections holds just two items and can
    // turn from a row into a stack as a whole.
    auto *securityColumn = new QWidget(m_contentColumn);
    securityColumn->setObjectName(MCPDebugKeys::profileSecurityColumn());
    auto *securityLayout = new QVBoxLayout(securityColumn);
    securityLayout->setContentsMargins(0, 0, 0, 0);
    securityLayout->setSpacing(kSectionGap);
    m_realName =
        new ProfileSection(QStringLiteral("profile_real_name"), QStringLiteral("verified_user"), securityColumn);
    auto *realNameStatus = new RealNameStatusView(m_container, m_realName);
    connect(realNameStatus, &RealNameStatusView::verifyRequested, this, &ProfileEditPage::openRealNameDialog);
    m_realName->body()->addWidget(realNameStatus);
    m_security = new ProfileSection(QStringLiteral("profile_security"), QStringLiteral("security"), securityColumn);
    m_passwordTile = new ProfileActionTile(QStringLiteral("profile_change_password"), QStringLiteral("lock_reset"),
                                           false, m_security);
    m_security->body()->addWidget(m_passwordTile);
    connect(m_passwordTile, &ProfileActionTile::tapped, this, &ProfileEditPage::openPasswordDialog);
    m_danger =
        new ProfileSection(QStringLiteral("profile_danger_zone"), QStringLiteral("warning_amber"), securityColumn);
    m_deleteTile = new ProfileActionTile(QStringLiteral("profile_delete_account"), QStringLiteral("delete_outline"),
                                         true, m_danger);
    m_danger->body()->addWidget(m_deleteTile);
    connect(m_deleteTile, &ProfileActionTile::tapped, this, &ProfileEditPage::openDeleteAccountDialog);
    for (ProfileSection *section : {m_realName, m_security, m_danger})
        securityLayout->addWidget(section);
    securityLayout->addStretch();
    // Item 0 is the basic section and item 1 the security column; placeSections() addresses them
    // by these indexes. The top alignment keeps the basic card at its own height beside a taller
    // neighbour.
    m_sections->addWidget(m_basic, 3, Qt::AlignTop);
    m_sections->addWidget(securityColumn, 1);
}

// The members go first, so m_watcher is destroyed before QWidget's destructor deletes the child
// widgets that its callbacks use.
ProfileEditPage::~ProfileEditPage() = default;

QString ProfileEditPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

ProfileEditPage::View ProfileEditPage::view() const
{
    // The cast holds only while the views are added in the order of the enumerators.
    return View(m_views->currentIndex());
}

bool ProfileEditPage::sectionsSideBySide() const
{
    return m_sections->direction() == QBoxLayout::LeftToRight;
}

// Reads the stored profile and copies it into the two fields. Setting the text of a QLineEdit
// clears its modified flag, so loaded values do not count as unsaved work.
QCoro::Task<> ProfileEditPage::loadProfile()
{
    // Taken before the wait: once the coroutine resumes, members may be touched only if this
    // pointer is still set.
    QPointer<ProfileEditPage> self(this);
    auto step = awaitOutcome(m_container.read(authGrpcServiceProvider)->getProfile(), {});
    const auto profile = co_await step;
    // A stored profile that cannot be read leaves the fields as they are.
    if (!profile || !self || !*profile)
        co_return;
    m_displayName->setText((*profile)->displayName);
    m_email->setText((*profile)->email);
    // From here on onStatus() no longer fills the display name, so a name the user has cleared
    // stays empty when the status changes.
    m_profileLoaded = true;
}

// Maps the auth status to a view. Loading is tested first, so a status that is both loading and
// failed shows the loading view.
void ProfileEditPage::onStatus(const AsyncValue<AuthStatus> &status)
{
    if (status.isLoading()) {
        m_views->setCurrentIndex(int(View::loading));
        return;
    }
    if (status.hasError()) {
        m_errorMessage->setText(publicErrorMessage(status.error()));
        m_views->setCurrentIndex(int(View::loadFailed));
        return;
    }
    // A status without a value is treated as logged out, so the header always gets a status to
    // show.
    const AuthStatus value = status.valueOrNull() ? *status.valueOrNull() : AuthStatus::loggedOut();
    m_header->setStatus(value);
    // The status name only stands in until the stored profile arrives, and only in an empty field.
    // With the profile not loaded, a first status naming "Ann" fills the field; a later one naming
    // "Bob" leaves "Ann" there.
    if (!m_profileLoaded && m_displayName->text().isEmpty())
        m_displayName->setText(value.displayName);
    m_views->setCurrentIndex(int(View::content));
}

void ProfileEditPage::saveProfile()
{
    // The disabled button does not cover direct calls to this public method, so a second save
    // during a running one is stopped here.
    if (m_busy)
        return;
    // Only the values sent are trimmed; the fields keep what was typed. For "  Ann " the notifier
    // receives "Ann".
    fireAndForget(runSave(m_displayName->text().trimmed(), m_email->text().trimmed()));
}

// The texts are taken by value, so the coroutine owns them. References to the caller's temporaries
// would dangle after the first suspension.
QCoro::Task<> ProfileEditPage::runSave(QString displayName, QString email)
{
    QPointer<ProfileEditPage> self(this);
    ProviderContainer &container = m_container;
    auto step = container.notifier(authNotifierProvider).updateProfile(std::move(displayName), std::move(email));
    // An empty optional means the update failed; the reason is then read from the notifier's
    // state.
    const std::optional<UserProfile> profile = co_await step;
    // With the page gone, neither the fields nor text() can be used, so no message is shown for
    // either result.
    if (!self)
        co_return;
    if (profile) {
        // What was saved is kept: leaving no longer asks.
        m_displayName->setModified(false);
        m_email->setModified(false);
        ScaffoldMessengerX::showSuccess(container,
                                        text(QStringLiteral("auth.profile_updated"), QStringLiteral("资料已更新")));
        co_return;
    }
    // A missing error and an empty one are handled alike: both fall back to the general failure
    // text, so the message is not blank.
    const std::optional<QString> error = container.read(authNotifierProvider).error;
    ScaffoldMessengerX::showError(container,
                                  error && !error->isEmpty()
                                      ? *error
                                      : text(QStringLiteral("auth.profile_update_failed"), QStringLiteral("更新失败")));
}

bool ProfileEditPage::hasUnsavedWork() const
{
    // QLineEdit sets this flag on user edits and clears it in setText(), so filling the fields
    // from code does not trigger the question.
    return m_displayName->isModified() || m_email->isModified();
}

void ProfileEditPage::confirmLeave(std::function<void()> proceed)
{
    // The discard callback may run after the page has been destroyed, so it goes through this
    // pointer instead of a captured this.
    QPointer<ProfileEditPage> self(this);
    LeaveGuards::askDiscard(
        this, m_container,
        [self] {
            if (!self)
                return;
            // The stored profile replaces the edits where it can be read.
            self->m_displayName->setModified(false);
            self->m_email->setModified(false);
            fireAndForget(self->loadProfile());
        },
        std::move(proceed));
}

void ProfileEditPage::openRealNameDialog()
{
    ProfileEditActions::openRealNameDialog(m_container, this);
}

void ProfileEditPage::openPasswordDialog()
{
    ProfileEditActions::openPasswordDialog(m_container, this);
}

void ProfileEditPage::openDeleteAccountDialog()
{
    // The callback outlives this call, so it needs its own check that the page still exists before
    // navigating from it.
    QPointer<ProfileEditPage> self(this);
    // At the root of the settings branch there is no route to close: the
    // user goes home instead.
    ProfileEditActions::openDeleteAccountDialog(m_container, this, [self] {
        if (self)
            Navigator::go(self, QStringLiteral("/"));
    });
}

bool ProfileEditPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base result is returned, so the column still handles its own
    // resize.
    if (watched == m_contentColumn && event->type() == QEvent::Resize)
        placeSections();
    return QWidget::eventFilter(watched, event);
}

// Chooses between a row and a stack from the column's width. It runs on every resize of the
// column, so it returns early unless the arrangement changes.
void ProfileEditPage::placeSections()
{
    const bool sideBySide = AppLayoutConstraints::isMediumOrWider(m_contentColumn->width());
    // The layout starts as a row, so a wide first width would look already done; m_sectionsPlaced
    // makes the first pass run in full anyway.
    if (sideBySide == sectionsSideBySide() && m_sectionsPlaced)
        return;
    m_sectionsPlaced = true;
    m_sections->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // In a row the width is split 3 to 1: a 1040 pixel column less the 24 pixel gap leaves 1016,
    // so about 762 and 254 if the minimum sizes allow it. Stacked, the factors would divide height
    // instead, so they are reset to 0.
    m_sections->setStretch(0, sideBySide ? 3 : 0);
    m_sections->setStretch(1, sideBySide ? 1 : 0);
    m_sections->itemAt(0)->setAlignment(sideBySide ? Qt::AlignTop : Qt::Alignment());
}

// Rewrites the fixed texts when the language service changes. A new label needs its text set here,
// or it stays blank; the error message is set by onStatus() instead.
void ProfileEditPage::retranslate()
{
    m_title->setText(text(QStringLiteral("auth.profile.title"), QStringLiteral("个人资料")));
    m_errorTitle->setText(text(QStringLiteral("auth.profile.load_failed"), QStringLiteral("个人资料加载失败")));
    m_basic->setTitle(text(QStringLiteral("auth.profile.basic_info"), QStringLiteral("基本信息")));
    // One string serves as placeholder, accessible name and label, so screen readers announce the
    // same name that is shown.
    const QString name = text(QStringLiteral("auth.display_name"), QStringLiteral("显示名称"));
    m_displayName->setPlaceholderText(name);
    m_displayName->setAccessibleName(name);
    m_displayNameLabel->setText(name);
    const QString email = text(QStringLiteral("auth.email"), QStringLiteral("邮箱"));
    m_email->setPlaceholderText(email);
    m_email->setAccessibleName(email);
    m_emailLabel->setText(email);
    m_save->setText(text(QStringLiteral("auth.profile.save_changes"), QStringLiteral("保存修改")));
    m_realName->setTitle(text(QStringLiteral("auth.real_name"), QStringLiteral("实名认证")));
    m_security->setTitle(text(QStringLiteral("auth.security_settings"), QStringLiteral("安全设置")));
    m_passwordTile->setTexts(text(QStringLiteral("auth.change_password"), QStringLiteral("修改密码")),
                             text(QStringLiteral("auth.change_password.desc"), QStringLiteral("更换登录密码")));
    m_danger->setTitle(text(QStringLiteral("auth.danger_zone"), QStringLiteral("危险操作")));
    m_deleteTile->setTexts(
        text(QStringLiteral("auth.delete_account"), QStringLiteral("注销账户")),
        text(QStringLiteral("auth.delete_account.desc"), QStringLiteral("不可逆操作，将永久删除您的账户和所有数据")));
}

void ProfileEditPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Style sheets, icons and ring colours hold copies of theme values, so they are all set again on
// each theme change.
void ProfileEditPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    m_titleRing->setColor(scheme.primary);
    m_loadingRing->setColor(scheme.primary);
    m_errorIcon->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), status.error, 48).pixmap(48, 48));
    m_errorTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    m_errorMessage->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
    m_save->setIcon(AppIcons::icon(QStringLiteral("save"), scheme.onPrimary, 18));
    // Overrides the section's default primary colour, so the heading stands out from the other
    // sections.
    m_danger->setTitleColor(status.error);
}
