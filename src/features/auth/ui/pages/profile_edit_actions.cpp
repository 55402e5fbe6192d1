/*
 * Builds three modal account dialogs and carries out what they submit. Opening one takes a dialog
 * around a ProfileActionForm from frameFor, fills the form's column with fields and connects its
 * submitted signal to an input check and then a coroutine. The coroutine awaits the account
 * notifier, closes the dialog if it is still up and reports the outcome. The dialogs delete
 * themselves on closing, so the coroutines hold them by QPointer; the container is held by
 * reference and has to outlive the call. The notifier's loading state flows back into the form and
 * locks its submit button.
 */
#include "features/auth/ui/pages/profile_edit_actions.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/auth.h"
#include "core/debug/keys/core.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/domain/models/password_digest.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The text is looked up once, at the call. Nothing in the dialogs watches the language, so one
// that is already open keeps the texts it was built with.
QString tr(ProviderContainer &container, const QString &key, const QString &fallback)
{
    return i18n::tr(&container, key, fallback);
}

// A dialog frame around one form, modal over parent.
ResponsiveDialog *frameFor(ProviderContainer &container, QWidget *parent, const QString &key, const QString &title,
                           ProfileActionForm **form)
{
    auto *dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(key);
    // Accepting and rejecting both end in deletion, so the pointer handed back to the caller goes
    // stale once the dialog closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(title);
    auto *content = new ProfileActionForm(container, key);
    dialog->setContent(content);
    // The form creates both buttons as its own children. They move under the dialog before they
    // join its action row, while the form keeps plain pointers to them for labels, colour and the
    // busy state. The ring is a child of the submit button and moves along with it.
    content->cancelButton()->setParent(dialog);
    content->submitButton()->setParent(dialog);
    dialog->addAction(content->cancelButton());
    dialog->addAction(content->submitButton());
    // Cancelling closes the dialog but does not stop a call already under way: its coroutine runs
    // on and still reports the result.
    QObject::connect(content->cancelButton(), &QPushButton::clicked, dialog, &QDialog::reject);
    *form = content;
    return dialog;
}

// A tinted box with an icon and its text: the dialogs' notices.
QFrame *noticeBox(QWidget *parent, const QString &key, const QString &icon, const QColor &tone,
                  const QColor &background, const QColor &border, const QList<QLabel *> &lines)
{
    // The key serves as object name and as the selector of the style rule, so the background and
    // border apply to this box and not to the labels inside it. It must therefore be a plain
    // identifier that can follow "#".
    auto *box = new QFrame(parent);
    box->setObjectName(key);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(key, ThemeContextX::cssColor(background), ThemeContextX::cssColor(border)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(AppIcons::icon(icon, tone, 20).pixmap(20, 20));
    // Top alignment keeps the icon beside the first line when the text wraps or has several
    // labels.
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    for (QLabel *line : lines) {
        // Callers create the labels without a parent; the box takes ownership of them here.
        line->setParent(box);
        line->setWordWrap(true);
        text->addWidget(line);
    }
    row->addLayout(text, 1);
    return box;
}

// Closes the dialog when the call left it open, then reports.
void closeIfOpen(const QPointer<ResponsiveDialog> &dialog, bool accepted)
{
    // The pointer is null once the dialog is deleted, and the dialog is hidden when the user
    // cancelled but the deletion is still due. In both cases there is nothing left to close.
    if (dialog && dialog->isVisible()) {
        if (accepted)
            dialog->accept();
        else
            dialog->reject();
    }
}

// The dialog pointer and the strings are taken by value: the coroutine is suspended while the
// caller's arguments go out of scope, so it needs its own copies in its frame.
QCoro::Task<> submitRealName(ProviderContainer &container, QPointer<ResponsiveDialog> dialog, QString idCardNumber,
                             QString realName)
{
    auto step = container.notifier(authNotifierProvider).verifyRealName(std::move(idCardNumber), std::move(realName));
    const VerifyRealNameResult result = co_await step;
    // A failed call closes the dialog too, as rejected, so the user has to open it again for
    // another try. Closing comes before the message, which then appears with the modal dialog out
    // of the way.
    closeIfOpen(dialog, result.success);
    if (result.success) {
        // Marks the cached status as stale, so that RealNameStatusView, which watches this
        // provider, is given the state after the submission.
        container.invalidate(realNameStatusProvider);
        // An info notice rather than a success one, because the details have been submitted and
        // not yet confirmed.
        ScaffoldMessengerX::showInfo(
            container, tr(container, QStringLiteral("auth.real_name_submitted"), QStringLiteral("实名认证已提交")));
    } else {
        // The message that came with the result takes precedence; the general text stands in only
        // when that message is empty.
        ScaffoldMessengerX::showError(
            container, result.message.isEmpty()
                           ? tr(container, QStringLiteral("auth.submit_failed"), QStringLiteral("提交失败"))
                           : result.message);
    }
}

// Takes the new digest first and the current one second, the same order as changePassword. Both
// have the same type, so swapped arguments would still compile.
QCoro::Task<> submitPassword(ProviderContainer &container, QPointer<ResponsiveDialog> dialog, PasswordDigest next,
                             PasswordDigest current)
{
    auto step = container.notifier(authNotifierProvider).changePassword(std::move(next), std::move(current));
    const ChangePasswordResult result = co_await step;
    closeIfOpen(dialog, result.success);
    if (result.success)
        ScaffoldMessengerX::showSuccess(
            container, tr(container, QStringLiteral("auth.password_changed"), QStringLiteral("密码已修改")));
    else
        ScaffoldMessengerX::showError(
            container, result.message.isEmpty()
                           ? tr(container, QStringLiteral("auth.password_change_failed"), QStringLiteral("修改失败"))
                           : result.message);
}

// onDeleted is held by value in the coroutine's frame, because the dialog and the handler that
// started the call may be gone by the time it runs.
QCoro::Task<> submitDeletion(ProviderContainer &container, QPointer<ResponsiveDialog> dialog, PasswordDigest digest,
                             std::function<void()> onDeleted)
{
    auto step = container.notifier(authNotifierProvider).deleteAccount(std::move(digest));
    const DeleteAccountResult result = co_await step;
    closeIfOpen(dialog, result.success);
    if (result.success) {
        ScaffoldMessengerX::showSuccess(
            container, tr(container, QStringLiteral("auth.account_deleted"), QStringLiteral("账户已注销")));
        // Runs last, after the dialog has been told to close and the message is shown. An empty
        // function is allowed and skipped.
        if (onDeleted)
            onDeleted();
    } else {
        ScaffoldMessengerX::showError(
            container, result.message.isEmpty()
                           ? tr(container, QStringLiteral("auth.account_delete_failed"), QStringLiteral("注销失败"))
                           : result.message);
    }
}

// Returns true when the input has a problem, after showing it, so a submit handler can simply
// return. Nothing in the dialog is changed, and the user can correct the fields and submit again.
bool refuse(ProviderContainer &container, const std::optional<AuthInputProblem> &problem)
{
    if (!problem)
        return false;
    ScaffoldMessengerX::showError(container, tr(container, problem->key, problem->fallback));
    return true;
}

// A field whose hint takes its inside: its label stands above it.
void addLabelled(ProfileActionForm *form, AuthTextField *field, const QString &hint)
{
    field->setPlaceholderText(hint);
    form->column()->addWidget(new AuthFieldLabel(field, form));
    form->column()->addWidget(field);
}

// The password fields of these dialogs are all made here, so that none of them is built without
// the secret option.
AuthTextField *secretField(const QString &key, const QString &label, QWidget *parent)
{
    return new AuthTextField(key, label, {.icon = QStringLiteral("lock_outline"), .secret = true}, parent);
}

} // namespace

// The watcher is the last member of the class, so it is built after the fields its callback writes
// and destroyed before them.
ProfileActionForm::ProfileActionForm(ProviderContainer &container, const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_watcher(container, this)
{
    setObjectName(key + QStringLiteral("_form"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(key + QStringLiteral("_cancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Qt makes push buttons inside a dialog auto-default. Without this, Cancel could take over the
    // Enter key from the submit button, which is made the default below.
    m_cancel->setAutoDefault(false);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(key + QStringLiteral("_submit"));
    m_submit->setProperty("variant", QStringLiteral("filled"));
    // The label is emptied while busy; the minimum width keeps the button from shrinking to the
    // size of the ring.
    m_submit->setMinimumWidth(120);
    m_submit->setDefault(true);
    // Created without a valid colour; applyTheme at the end of the constructor supplies it. As a
    // child of the button, the ring is placed in the button's own coordinates.
    m_ring = new ProgressRing(QColor(), 16, 2, m_submit);
    m_ring->hide();
    connect(m_submit, &QPushButton::clicked, this, [this] {
        // The notifier's busy flag is the one guard against a second submission.
        if (!m_busy)
            Q_EMIT submitted();
    });
    // The loading flag belongs to the notifier and not to this form, so an account operation
    // started elsewhere locks the submit button as well.
    m_watcher.watch(authNotifierProvider, [this](const AuthNotifierState &state) { setBusy(state.isLoading); });
    applyTheme();
}

ProfileActionForm::~ProfileActionForm() = default;

// The submit text is stored and not set directly, since the button has to stay blank while busy.
// Running setBusy with the unchanged flag then shows the text or leaves it out, whichever fits the
// current state.
void ProfileActionForm::setLabels(const QString &cancel, const QString &submit)
{
    m_cancel->setText(cancel);
    m_submitText = submit;
    setBusy(m_busy);
}

// The flag is kept beside the button's variant because applyTheme needs it to pick a ring colour
// that stands out on the button.
void ProfileActionForm::setSubmitDanger(bool danger)
{
    m_danger = danger;
    m_submit->setProperty("variant", danger ? QStringLiteral("danger") : QStringLiteral("filled"));
    applyTheme();
}

void ProfileActionForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setEnabled(!busy);
    m_submit->setText(busy ? QString() : m_submitText);
    m_ring->setVisible(busy);
    // Centres the ring using the button's size at this moment. On a button of 120 by 36 with a
    // ring of 16 by 16 it lands at (52, 10).
    m_ring->move((m_submit->width() - m_ring->width()) / 2, (m_submit->height() - m_ring->height()) / 2);
}

void ProfileActionForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void ProfileActionForm::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    // The ring lies on the button's fill, so it takes the matching foreground: onError on the
    // danger variant, onPrimary on the filled one.
    m_ring->setColor(m_danger ? theme.colorScheme.onError : theme.colorScheme.onPrimary);
}

ResponsiveDialog *ProfileEditActions::openRealNameDialog(ProviderContainer &container, QWidget *parent)
{
    ProfileActionForm *form = nullptr;
    ResponsiveDialog *dialog = frameFor(container, parent, QStringLiteral("profile_real_name_dialog"),
                                        tr(container, QStringLiteral("auth.real_name"), QStringLiteral("实名认证")),
                                        &form);
    // The colours of the notice are read once while building. On a later theme change, the form's
    // applyTheme recolours the ring alone.
    const ThemeData &theme = ThemeContextX::of(dialog);
    const StatusVisualTheme status = ThemeContextX::statusVisual(dialog);
    auto *notice =
        new QLabel(tr(container, QStringLiteral("auth.real_name.privacy_notice"),
                      QStringLiteral("您的实名信息将加密传输并安全存储，仅用于身份验证，不会泄露给第三方。")));
    notice->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, status.onInfoContainer));
    form->column()->addWidget(noticeBox(form, QStringLiteral("profile_real_name_notice"),
                                        QStringLiteral("info_outline"), status.info, status.infoContainer,
                                        status.infoBorder, {notice}));
    auto *name =
        new AuthTextField(MCPDebugKeys::profileRealNameName(),
                          tr(container, QStringLiteral("auth.real_name.real_name_label"), QStringLiteral("真实姓名")),
                          {.icon = QStringLiteral("person_outline")}, form);
    addLabelled(form, name,
                tr(container, QStringLiteral("auth.real_name.real_name_hint"), QStringLiteral("请输入身份证上的姓名")));
    auto *id = new AuthTextField(
        MCPDebugKeys::profileRealNameId(),
        tr(container, QStringLiteral("auth.real_name.id_card_input_label"), QStringLiteral("身份证号码")),
        {.icon = QStringLiteral("badge")}, form);
    // Numbers are preferred and not enforced, because an ID number may end in the letter X. The
    // hints only guide input methods such as on-screen keyboards; the filter below decides what
    // stays.
    id->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    // Typed and pasted text alike keep only what an ID number may hold.
    QObject::connect(id, &QLineEdit::textChanged, id, [id](const QString &text) {
        // setText below emits textChanged again, so this handler runs a second time. That run
        // finds nothing more to drop and returns, which ends the recursion.
        const QString kept = filteredIdCardInput(text);
        if (kept == text)
            return;
        // The new cursor position is the number of kept characters to the left of the old one. If
        // "12a34" has the cursor after the "a" and the "a" is dropped, the left part "12a" becomes
        // "12" and the cursor goes to 2. It is worked out before setText, which moves the cursor
        // to the end.
        const int cursor = int(filteredIdCardInput(text.left(id->cursorPosition())).size());
        id->setText(kept);
        id->setCursorPosition(cursor);
    });
    addLabelled(form, id,
                tr(container, QStringLiteral("auth.real_name.id_card_hint"), QStringLiteral("18 位身份证号码")));
    form->setLabels(tr(container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
                    tr(container, QStringLiteral("auth.real_name.submit"), QStringLiteral("提交认证")));
    QPointer<ResponsiveDialog> guard(dialog);
    // The dialog is the connection's context and the fields live inside it, so the raw field
    // pointers are valid whenever this handler runs.
    QObject::connect(form, &ProfileActionForm::submitted, dialog, [&container, guard, name, id] {
        if (refuse(container, realNameInputProblem(name->text(), id->text())))
            return;
        // The number goes first and the name second, the reverse of the check above. Both are
        // strings, so a mix-up would compile. Spaces around either are removed before sending.
        fireAndForget(submitRealName(container, guard, id->text().trimmed(), name->text().trimmed()));
    });
    // open() shows the dialog modally and returns at once, without waiting for an answer. Fields
    // and connections therefore have to be in place before it.
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProfileEditActions::openPasswordDialog(ProviderContainer &container, QWidget *parent)
{
    ProfileActionForm *form = nullptr;
    ResponsiveDialog *dialog =
        frameFor(container, parent, QStringLiteral("profile_password_dialog"),
                 tr(container, QStringLiteral("auth.change_password"), QStringLiteral("修改密码")), &form);
    auto *current = secretField(MCPDebugKeys::profilePasswordCurrent(),
                                tr(container, QStringLiteral("auth.current_password"), QStringLiteral("当前密码")),
                                form);
    auto *next = secretField(
        MCPDebugKeys::profilePasswordNew(),
        tr(container, QStringLiteral("auth.new_password_min_length"), QStringLiteral("新密码（至少 8 位）")), form);
    auto *confirmation =
        secretField(MCPDebugKeys::profilePasswordConfirm(),
                    tr(container, QStringLiteral("auth.confirm_new_password"), QStringLiteral("确认新密码")), form);
    for (AuthTextField *field : {current, next, confirmation})
        form->column()->addWidget(field);
    form->setLabels(tr(container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
                    tr(container, QStringLiteral("auth.change_password.confirm"), QStringLiteral("确认修改")));
    QPointer<ResponsiveDialog> guard(dialog);
    QObject::connect(form, &ProfileActionForm::submitted, dialog, [&container, guard, current, next, confirmation] {
        // Checked on the clear text, before the digests are made and the fields emptied. A refused
        // input therefore leaves all three fields as they were typed.
        if (refuse(container, passwordChangeInputProblem(current->text(), next->text(), confirmation->text())))
            return;
        // The clear passwords live only until their digests exist.
        PasswordDigest nextDigest = PasswordDigest::ofPassword(next->text());
        PasswordDigest currentDigest = PasswordDigest::ofPassword(current->text());
        // Comes after both digests, which are computed from the fields. The confirmation is
        // cleared too, since it holds the same new password.
        for (AuthTextField *field : {current, next, confirmation})
            field->clear();
        fireAndForget(submitPassword(container, guard, std::move(nextDigest), std::move(currentDigest)));
    });
    dialog->open();
    return dialog;
}

ResponsiveDialog *ProfileEditActions::openDeleteAccountDialog(ProviderContainer &container, QWidget *parent,
                                                              std::function<void()> onDeleted)
{
    ProfileActionForm *form = nullptr;
    ResponsiveDialog *dialog =
        frameFor(container, parent, QStringLiteral("profile_delete_dialog"),
                 tr(container, QStringLiteral("auth.delete_account"), QStringLiteral("注销账户")), &form);
    const ThemeData &theme = ThemeContextX::of(dialog);
    const StatusVisualTheme status = ThemeContextX::statusVisual(dialog);
    // Recolours the frame's own title, found by its object name. If no such label exists, the
    // title keeps its normal style.
    if (auto *title = dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle()))
        title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, status.error, 1.0, 700));
    auto *warningTitle = new QLabel(
        tr(container, QStringLiteral("auth.delete_account.warning_title"), QStringLiteral("此操作不可逆！")));
    warningTitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, status.error, 1.0, 700));
    auto *warningBody =
        new QLabel(tr(container, QStringLiteral("auth.delete_account.warning_body"),
                      QStringLiteral("注销后将永久删除：\n• 您的账户信息\n• 所有空间证书\n• 全部相关数据")));
    warningBody->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, status.onErrorContainer));
    form->column()->addWidget(noticeBox(form, QStringLiteral("profile_delete_warning"), QStringLiteral("warning_amber"),
                                        status.error, status.errorContainer, status.errorBorder,
                                        {warningTitle, warningBody}));
    auto *password = secretField(
        MCPDebugKeys::profileDeletePassword(),
        tr(container, QStringLiteral("auth.delete_account.password_label"), QStringLiteral("输入密码确认")), form);
    form->column()->addWidget(password);
    auto *phrase = new AuthTextField(MCPDebugKeys::profileDeleteConfirmation(),
                                     tr(container, QStringLiteral("auth.delete_account.confirm_label"),
                                        QStringLiteral("输入 \"DELETE MY ACCOUNT\" 确认")),
                                     {.icon = QStringLiteral("keyboard")}, form);
    // The hint is the phrase constant itself and not a translated text, so it reads the same in
    // every language.
    addLabelled(form, phrase, kDeleteAccountPhrase);
    form->setLabels(tr(container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
                    tr(container, QStringLiteral("auth.delete_account.confirm"), QStringLiteral("确认注销")));
    form->setSubmitDanger(true);
    QPointer<ResponsiveDialog> guard(dialog);
    // The handler can run more than once, as a refused input leaves the dialog open. It therefore
    // passes a copy of onDeleted to each submission and keeps its own; the copy also outlives this
    // handler, which goes away with the dialog.
    QObject::connect(form, &ProfileActionForm::submitted, dialog,
                     [&container, guard, password, phrase, onDeleted = std::move(onDeleted)] {
                         if (refuse(container, accountDeletionInputProblem(password->text(), phrase->text())))
                             return;
                         // The digest has to be made before the field is cleared. The phrase is no
                         // secret and stays in its field.
                         PasswordDigest digest = PasswordDigest::ofPassword(password->text());
                         password->clear();
                         fireAndForget(submitDeletion(container, guard, std::move(digest), onDeleted));
                     });
    dialog->open();
    return dialog;
}
