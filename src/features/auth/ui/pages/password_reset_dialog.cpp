/*
 * Leads through a password reset in one dialog with two steps: an email address requests a code,
 * then the code and a new password complete the reset. m_codeSent tells the step, pressPrimary()
 * sends the one main button down the matching path, and refresh() shows the fields that belong to
 * it. While m_busy is set, the fields and buttons are disabled and Escape is swallowed. A success
 * stores the result before it emits completed(), which accepts the dialog, and open() then passes
 * that result to its callback.
 */
#include "features/auth/ui/pages/password_reset_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

// Builds the dialog around the form and returns at once; the outcome arrives later through done,
// after an accept as well as after a reject.
ResponsiveDialog *PasswordResetDialog::open(ProviderContainer &container, QWidget *parent, const QString &initialEmail,
                                            Done done)
{
    auto *dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(MCPDebugKeys::authPasswordResetDialog());
    dialog->setTitle(i18n::tr(&container, QStringLiteral("auth.forgot_password"), QStringLiteral("找回密码")));
    // The form has no parent yet; the scroll area takes ownership in setWidget().
    auto *content = new PasswordResetDialog(container, initialEmail);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setMinimumHeight(200);
    dialog->setContent(scroll);
    scroll->setFixedWidth(420);
    // The form creates the two buttons, but they belong in the dialog's action row, outside the
    // scrolled area. The form's pointers and signal connections survive the change of parent.
    content->m_cancel->setParent(dialog);
    content->m_primary->setParent(dialog);
    dialog->addAction(content->m_cancel);
    dialog->addAction(content->m_primary);
    // Key events go to the dialog, so the form has to filter them there to hold back Escape during
    // a request.
    dialog->installEventFilter(content);
    QObject::connect(content->m_cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(content, &PasswordResetDialog::completed, dialog, &QDialog::accept);
    // The form lives inside the dialog, so it still exists when finished is emitted and its result
    // can be read.
    QObject::connect(dialog, &QDialog::finished, dialog, [content, done = std::move(done)] {
        if (done)
            done(content->result());
    });
    dialog->open();
    return dialog;
}

PasswordResetDialog::PasswordResetDialog(ProviderContainer &container, const QString &initialEmail, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::authPasswordReset());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    m_email = new AuthTextField(QStringLiteral("auth_password_reset_email"),
                                text(QStringLiteral("auth.email"), QStringLiteral("邮箱")),
                                {.icon = QStringLiteral("mail_outline")}, this);
    m_email->setText(initialEmail);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_email);
    m_code = new AuthTextField(QStringLiteral("auth_password_reset_code"),
                               text(QStringLiteral("auth.password_reset_code"), QStringLiteral("重置代码")),
                               {.icon = QStringLiteral("pin")}, this);
    m_code->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    column->addWidget(m_code);
    const AuthTextField::Options secret{.icon = QStringLiteral("lock_outline"), .secret = true};
    m_password = new AuthTextField(
        QStringLiteral("auth_password_reset_new_password"),
        text(QStringLiteral("auth.new_password_min_length"), QStringLiteral("新密码（至少 8 位）")), secret, this);
    column->addWidget(m_password);
    m_confirmation = new AuthTextField(QStringLiteral("auth_password_reset_confirm_password"),
                                       text(QStringLiteral("auth.confirm_new_password"), QStringLiteral("确认新密码")),
                                       secret, this);
    column->addWidget(m_confirmation);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(MCPDebugKeys::authPasswordResetMessage());
    m_messageLabel->setWordWrap(true);
    column->addWidget(m_messageLabel);
    column->addStretch();

    m_cancel = new QPushButton(text(QStringLiteral("common.cancel"), QStringLiteral("取消")), this);
    m_cancel->setObjectName(MCPDebugKeys::authPasswordResetCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_primary = new QPushButton(this);
    m_primary->setProperty("variant", QStringLiteral("filled"));
    m_primary->setMinimumWidth(120);
    // The ring has no layout; refresh() places it in the middle of the button.
    m_ring = new ProgressRing(QColor(), 18, 2, m_primary);
    // Enter in a field presses the primary button, never cancel.
    m_cancel->setAutoDefault(false);
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &PasswordResetDialog::pressPrimary);
    for (AuthTextField *field : {m_email, m_code, m_password, m_confirmation})
        connect(field, &QLineEdit::textEdited, this, &PasswordResetDialog::onEdited);
    applyTheme();
    refresh();
}

PasswordResetDialog::~PasswordResetDialog() = default;

QString PasswordResetDialog::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

// Starts the step that m_codeSent selects. The busy test stops a second request even if a press
// arrives by a way other than the disabled button.
void PasswordResetDialog::pressPrimary()
{
    if (m_busy)
        return;
    if (m_codeSent)
        fireAndForget(complete());
    else
        fireAndForget(requestCode());
}

// First step: asks for a code to be sent to the address. Success opens the second step; a failure
// stays on the first with the address editable, so the user can correct it and try again.
QCoro::Task<> PasswordResetDialog::requestCode()
{
    const QString email = m_email->text().trimmed();
    if (!isValidAuthEmail(email)) {
        setMessage(text(QStringLiteral("auth.email_invalid"), QStringLiteral("请输入有效的邮箱地址")), true);
        co_return;
    }
    QPointer<PasswordResetDialog> self(this);
    // Set before the await, so a press during the request already finds it.
    m_busy = true;
    refresh();
    auto step = m_container.notifier(authNotifierProvider).requestPasswordReset(email);
    const PasswordResetResult result = co_await step;
    if (!self)
        co_return;
    // Both flags must be final before setMessage(), because its refresh() derives the enabled
    // fields and the visible step from them.
    m_busy = false;
    m_codeSent = result.success;
    setMessage(result.message, !result.success);
}

// Second step: sends the code with the digest of the new password. If it fails, the dialog stays
// on this step and keeps the code, but both password fields have to be filled again.
QCoro::Task<> PasswordResetDialog::complete()
{
    // The field has been locked since the code was requested, so this is still the address that
    // the code was requested for.
    const QString email = m_email->text().trimmed();
    const QString code = m_code->text().trimmed();
    // Only the first failing check is shown: a missing code together with a short password gives
    // the message about the code.
    std::optional<QString> error;
    if (code.isEmpty())
        error = text(QStringLiteral("auth.password_reset_code_required"), QStringLiteral("请输入邮件中的重置代码"));
    else if (m_password->text().size() < kMinPasswordLength)
        error = text(QStringLiteral("auth.password_min_length"), QStringLiteral("密码长度不能少于 8 位"));
    else if (m_password->text() != m_confirmation->text())
        error = text(QStringLiteral("auth.password_mismatch"), QStringLiteral("两次密码输入不一致"));
    if (error) {
        setMessage(*error, true);
        co_return;
    }
    // The clear password lives only until its digest exists.
    PasswordDigest digest = PasswordDigest::ofPassword(m_password->text());
    m_password->clear();
    m_confirmation->clear();
    QPointer<PasswordResetDialog> self(this);
    m_busy = true;
    refresh();
    auto step = m_container.notifier(authNotifierProvider).completePasswordReset(email, std::move(digest), code);
    const PasswordResetResult result = co_await step;
    if (!self)
        co_return;
    if (result.success) {
        // Stored before the signal, because completed() accepts the dialog and the callback from
        // open() reads the result in the course of that.
        m_result = CompletedPasswordReset{email, result.message};
        Q_EMIT completed();
        // m_busy stays true here, so the buttons remain disabled while the dialog closes.
        co_return;
    }
    // Reset before setMessage(), whose refresh() enables the fields and buttons again.
    m_busy = false;
    setMessage(result.message, true);
}

// An empty message hides the label, since refresh() shows it only when there is text.
void PasswordResetDialog::setMessage(const QString &message, bool error)
{
    m_message = message;
    m_messageIsError = error;
    refresh();
}

void PasswordResetDialog::onEdited()
{
    // A success message (the code is on its way) stays while the user types.
    if (m_messageIsError && !m_message.isEmpty())
        setMessage(QString(), false);
}

void PasswordResetDialog::refresh()
{
    // Once the code is sent, the address is fixed, because complete() sends it together with that
    // code.
    m_email->setEnabled(!m_codeSent && !m_busy);
    for (AuthTextField *field : {m_code, m_password, m_confirmation}) {
        field->setVisible(m_codeSent);
        field->setEnabled(!m_busy);
    }
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    m_cancel->setEnabled(!m_busy);
    m_primary->setEnabled(!m_busy);
    // The one button changes its object name with the step, so a lookup by name finds it only
    // under the name of the current step.
    m_primary->setObjectName(m_codeSent ? MCPDebugKeys::authPasswordResetComplete()
                                        : MCPDebugKeys::authPasswordResetRequest());
    // Busy comes first and blanks the text to make room for the ring; otherwise the step selects
    // the label.
    m_primary->setText(m_busy ? QString()
                       : m_codeSent
                           ? text(QStringLiteral("auth.password_reset_complete"), QStringLiteral("重置密码"))
                           : text(QStringLiteral("auth.password_reset_send_code"), QStringLiteral("发送重置代码")));
    m_ring->setVisible(m_busy);
    // For an 18 pixel ring in a button of 120 by 36 this gives x = (120 - 18) / 2 = 51 and y = (36
    // - 18) / 2 = 9.
    m_ring->move((m_primary->width() - m_ring->width()) / 2, (m_primary->height() - m_ring->height()) / 2);
    // The message colour depends on m_messageIsError, which may have changed since the last call,
    // so the styles are set again each time.
    applyTheme();
}

void PasswordResetDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

bool PasswordResetDialog::eventFilter(QObject *watched, QEvent *event)
{
    // QDialog rejects itself on Escape. Returning true swallows the key, so the dialog cannot be
    // dismissed this way before the answer to a running request has arrived.
    if (m_busy && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QWidget::eventFilter(watched, event);
}

void PasswordResetDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor color = m_messageIsError ? theme.colorScheme.error : ThemeContextX::statusVisual(this).success;
    m_messageLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, color));
    m_ring->setColor(theme.colorScheme.onPrimary);
}
