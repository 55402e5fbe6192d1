/*
 * Runs the account actions of a user menu: login, logout, account switch, device unbinding, local
 * profile management and space switching. The flows take a provider container and an owning
 * widget, ask a notifier to do the work and turn its result into a success or error notice.
 * Switching accounts chains the logout into the login dialog, and the profile manager builds rows
 * whose delete buttons lead into a deletion confirmed by typing the name. Widgets are held through
 * QPointer across suspensions, but the container is held by reference or plain pointer, so it has
 * to outlive every flow started here.
 */
#include "features/shell/ui/widgets/user_menu_account_dialogs.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/shell.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_awaiters.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace UserMenuAccountDialogs {

namespace {

// Values in args fill placeholders of the same name, so {"name", name} replaces {name} in the
// text. Callers that pass no fallback hand an empty string to i18n::tr.
QString text(ProviderContainer &container, const QString &key, const QString &fallback = {}, const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}

AppFeedbackNotifier &feedback(ProviderContainer &container)
{
    return container.notifier(appFeedbackProvider);
}

// The message is shown as the notifier worded it; no translation is looked up here.
void showResult(ProviderContainer &container, const SimpleResult &result)
{
    if (result.success)
        feedback(container).success(result.message);
    else
        feedback(container).error(result.message);
}

// Builds one line of the profile manager. The row is returned without a parent and gets one when
// the caller adds it to a layout. manager supplies the theme and is also the receiver of the click
// connection, so the connection ends with the dialog.
QWidget *profileRow(ProviderContainer &container, ResponsiveDialog *manager, const LocalProfileSummary &profile)
{
    const ColorScheme &scheme = ThemeContextX::of(manager).colorScheme;
    auto *row = new QWidget;
    row->setObjectName(MCPDebugKeys::userMenuProfile(profile.profileId));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("account_circle"), scheme.onSurfaceVariant, 24));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString name = profileDisplayName(container, profile);
    auto *title = new QLabel(name, row);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(title);
    auto *subtitle = new QLabel(profileSecondaryLabel(container, profile), row);
    subtitle->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(scheme.onSurfaceVariant)));
    texts->addWidget(subtitle);
    // The stretch factor gives the texts all spare width, which pushes the delete button to the
    // right edge.
    layout->addLayout(texts, 1);
    auto *remove = new QToolButton(row);
    remove->setObjectName(MCPDebugKeys::userMenuDeleteProfile(profile.profileId));
    remove->setAutoRaise(true);
    remove->setIcon(AppIcons::icon(QStringLiteral("delete_outline"), scheme.error, 20));
    remove->setToolTip(text(container, QStringLiteral("user_menu.delete_profile.tooltip"),
                            QStringLiteral("删除 {name} 的本机数据"), {{QStringLiteral("name"), name}}));
    // The profile in use cannot remove its own data.
    remove->setEnabled(!profile.isCurrent);
    // profile is captured by copy because the list it comes from is a local of showProfileManager,
    // gone by the time a click arrives.
    QObject::connect(remove, &QToolButton::clicked, manager,
                     [&container, manager, profile] { deleteLocalProfile(container, manager, profile); });
    layout->addWidget(remove);
    return row;
}

} // namespace

// The dialog's coroutine is detached, so this returns before the login has ended. The success
// callback keeps a plain pointer to the container and uses it whenever the login succeeds.
void showLoginDialog(ProviderContainer &container, QWidget *context)
{
    ProviderContainer *scope = &container;
    fireAndForget(showAuthLoginDialog(
        container, context, {.announceSuccess = false, .onSuccess = [scope] { publishLoginSuccessFeedback(*scope); }}));
}

// The result is passed on even when the context widget has disappeared, but then without any
// notice, so a caller that wants to open something next has to check its widget itself.
QCoro::Task<bool> logout(ProviderContainer &container, QWidget *context, LogoutMode mode)
{
    QPointer<QWidget> guard(context);
    auto step = container.notifier(authNotifierProvider).logout(mode);
    const bool done = co_await step;
    if (!guard)
        co_return done;
    if (done) {
        // An account switch succeeds silently at this point, because the login dialog follows it.
        if (mode == LogoutMode::signOut)
            feedback(container).success(text(container, QStringLiteral("user_menu.logged_out")));
        co_return true;
    }
    // The reason for a refusal is read from the notifier's state after the call. A missing or
    // empty reason falls back to the general failure text.
    const std::optional<QString> error = container.read(authNotifierProvider).error;
    feedback(container).error(error && !error->isEmpty() ? *error
                                                         : text(container, QStringLiteral("auth.logout_failed"),
                                                                QStringLiteral("退出失败，请重试")));
    co_return false;
}

// Logs out first and opens the login dialog only after that succeeded. A refused logout ends the
// flow with the notice logout() has shown.
QCoro::Task<> switchAccountWithReauthentication(ProviderContainer &container, QWidget *context)
{
    QPointer<QWidget> guard(context);
    auto step = logout(container, context, LogoutMode::switchAccount);
    const bool done = co_await step;
    // Both tests are needed: logout() can return true although the widget vanished during the
    // await, and the dialog would then have no context.
    if (guard && done)
        showLoginDialog(container, guard);
}

// Returns as soon as the confirmation is set up; the unbinding starts from the callback.
void confirmUnbindDevice(ProviderContainer &container, QWidget *context)
{
    QPointer<QWidget> guard(context);
    AppDialog::confirm(
        context, text(container, QStringLiteral("user_menu.unbind_device"), QStringLiteral("解绑此设备")),
        text(container, QStringLiteral("user_menu.unbind_device.confirm_message"),
             QStringLiteral("解绑将联网吊销签发给本设备的证书（包括各空间的叶证书），并清除本机保存的身份材料。")),
        text(container, QStringLiteral("user_menu.unbind_device.action"), QStringLiteral("解绑")),
        [&container, guard](std::optional<bool> confirmed) {
            // An empty answer counts as a refusal, just like an explicit false.
            if (!confirmed.value_or(false) || !guard)
                return;
            // The coroutine lambda captures nothing and takes parameters instead. Captures would
            // live in the temporary closure, which is destroyed once this statement ends, while
            // parameters are stored in the coroutine frame and stay valid after the await.
            fireAndForget([](ProviderContainer &c, QPointer<QWidget> g) -> QCoro::Task<> {
                auto step = c.notifier(authNotifierProvider).unbindCurrentDevice();
                const SimpleResult result = co_await step;
                // A widget that has gone suppresses the notice; the unbinding itself has already
                // run.
                if (g)
                    showResult(c, result);
            }(container, guard));
        },
        text(container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
        QStringLiteral("user_menu_unbind_confirm"), QStringLiteral("user_menu_unbind_cancel"));
}

// Waits for the profile list before creating any widget, so the dialog opens complete. Its rows
// are built once and do not follow later changes of the list.
QCoro::Task<> showProfileManager(ProviderContainer &container, QWidget *context)
{
    QPointer<QWidget> guard(context);
    SettledValue<ListProfilesResult> loading(container, localProfilesProvider);
    const AsyncValue<ListProfilesResult> load = co_await std::move(loading);
    if (!guard)
        co_return;
    // A failed list opens nothing; the handler of uncaught errors logs it.
    if (load.hasError())
        std::rethrow_exception(load.error());
    // Dereferenced without a null check: this relies on the awaited value being settled, so that
    // with the error case handled above a value is present.
    const ListProfilesResult list = *load.valueOrNull();

    auto *dialog = new ResponsiveDialog(context, false);
    dialog->setObjectName(MCPDebugKeys::userMenuProfileManager());
    dialog->setTitle(text(container, QStringLiteral("user_menu.manage_profiles"), QStringLiteral("管理本机账号")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (list.profiles.isEmpty()) {
        auto *empty = new QLabel(
            text(container, QStringLiteral("user_menu.manage_profiles.empty"), QStringLiteral("本机暂无账号数据")),
            content);
        empty->setObjectName(MCPDebugKeys::userMenuProfilesEmpty());
        column->addWidget(empty);
    }
    // addWidget() gives each parentless row to content. An empty list adds nothing here and leaves
    // the label above as the whole body.
    for (const LocalProfileSummary &profile : list.profiles)
        column->addWidget(profileRow(container, dialog, profile));
    dialog->setContent(content);
    auto *close = new QPushButton(text(container, QStringLiteral("common.close"), QStringLiteral("关闭")), dialog);
    close->setObjectName(MCPDebugKeys::userMenuProfileManagerClose());
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(close);
    // Shows the dialog without blocking, so the coroutine finishes while the dialog is still up.
    dialog->open();
}

void deleteLocalProfile(ProviderContainer &container, QWidget *manager, const LocalProfileSummary &profile)
{
    const QString name = profileDisplayName(container, profile);
    // The same args serve the message and the prompt, so the name shown is the one that has to be
    // typed. A profile without name or email is confirmed by typing the generic label from
    // profileDisplayName.
    const TrArgs args{{QStringLiteral("name"), name}};
    QPointer<QWidget> guard(manager);
    // Copied because the callback runs later, when the profile reference may no longer be valid.
    const QString profileId = profile.profileId;
    AppDialog::confirmNamedDanger(
        manager, text(container, QStringLiteral("user_menu.delete_profile.title"), QStringLiteral("删除本机账号数据")),
        text(container, QStringLiteral("user_menu.delete_profile.message"),
             QStringLiteral("将删除「{name}」的本机数据目录、证书、索引和缓存。"), args),
        name,
        text(container, QStringLiteral("common.type_name_to_confirm"), QStringLiteral("输入“{name}”以确认"), args),
        MCPDebugKeys::userMenuDeleteProfileNameInput(profileId),
        [&container, guard, profileId](std::optional<bool> confirmed) {
            if (!confirmed.value_or(false) || !guard)
                return;
            // Values travel as parameters for the same lifetime reason as in confirmUnbindDevice;
            // id is a copy owned by the coroutine.
            fireAndForget([](ProviderContainer &c, QPointer<QWidget> g, QString id) -> QCoro::Task<> {
                auto step = c.notifier(authNotifierProvider).deleteLocalProfile(id);
                const SimpleResult result = co_await step;
                if (!g)
                    co_return;
                showResult(c, result);
                // The manager still lists the deleted profile, as its rows are not rebuilt, so it
                // is closed. After a failure it stays open for another try.
                if (result.success)
                    g->close();
            }(container, guard, profileId));
        },
        text(container, QStringLiteral("common.delete"), QStringLiteral("删除")),
        text(container, QStringLiteral("common.cancel"), QStringLiteral("取消")));
}

// spaceId and label are taken by value so that the coroutine frame owns them across the await.
QCoro::Task<> switchSpace(ProviderContainer &container, QWidget *context, QString spaceId, QString label)
{
    QPointer<QWidget> guard(context);
    // The space provider is keyed by this scope, so without one there is nothing to switch and the
    // flow stops before any await.
    const std::optional<ProfileIdentityScope> scope = container.read(profileIdentityScopeProvider);
    if (!scope) {
        feedback(container).error(text(container, QStringLiteral("user_menu.switch_failed_profile")));
        co_return;
    }
    // A failure arrives as an Outcome instead of an exception, which lets the code below choose a
    // notice by its kind.
    auto step = awaitOutcome(container.notifier(profileSpaceProvider(*scope)).setSpace(spaceId), publicFailure);
    const Outcome<ActiveSpaceSnapshot> switched = co_await step;
    if (!guard)
        co_return;
    if (switched) {
        feedback(container).success(
            text(container, QStringLiteral("user_menu.switched_to"), {}, {{QStringLiteral("label"), label}}));
        co_return;
    }
    // The cast yields null for errors of another type, so the pointer is tested before reason() is
    // called.
    const auto *identity = exceptionAs<IdentityFailure>(switched.error());
    const bool spaceUnavailable = identity && identity->reason() == IdentityFailureReason::spaceUnavailable;
    if (spaceUnavailable) {
        feedback(container).error(
            text(container, QStringLiteral("user_menu.switch_failed_space"), {}, {{QStringLiteral("label"), label}}));
        co_return;
    }
    feedback(container).error(text(container, QStringLiteral("user_menu.switch_failed"), {},
                                   {{QStringLiteral("error"), switched.failure()}}));
}

// Falls from the trimmed name to the trimmed email to a generic label. A name of two spaces trims
// to nothing, so the email is used.
QString profileDisplayName(ProviderContainer &container, const LocalProfileSummary &profile)
{
    const QString name = profile.displayName.trimmed();
    if (!name.isEmpty())
        return name;
    const QString email = profile.email.trimmed();
    if (!email.isEmpty())
        return email;
    return text(container, QStringLiteral("user_menu.profile.this_account"), QStringLiteral("此账号"));
}

QString profileSecondaryLabel(ProviderContainer &container, const LocalProfileSummary &profile)
{
    if (profile.isCurrent)
        return text(container, QStringLiteral("user_menu.profile.current"), QStringLiteral("当前账号"));
    const QString email = profile.email.trimmed();
    // A profile without a name already shows its email as the title. The comparison then finds
    // both equal and the generic label is used, so the email does not appear twice in one row.
    if (!email.isEmpty() && email != profileDisplayName(container, profile))
        return text(container, QStringLiteral("user_menu.profile.email"), QStringLiteral("邮箱：{email}"),
                    {{QStringLiteral("email"), email}});
    return text(container, QStringLiteral("user_menu.profile.local_data"), QStringLiteral("本机账号数据"));
}

} // namespace UserMenuAccountDialogs
