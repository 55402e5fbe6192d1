/*
 * Builds and opens a dialog that asks for one email address and hands the result to a callback.
 * The send handler stores the trimmed address in a shared optional and then accepts the dialog,
 * while cancel only rejects it. Both ways end in the finished signal, whose handler passes on
 * whatever is stored, so an empty optional means that no address was sent.
 */
#include "features/auth/ui/pages/resend_verification_dialog.h"

#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

ResponsiveDialog *openResendVerificationDialog(ProviderContainer &container, QWidget *parent,
                                               const QString &initialEmail,
                                               std::function<void(std::optional<QString>)> done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(MCPDebugKeys::authResendVerificationDialog());
    dialog->setTitle(i18n::tr(&container, QStringLiteral("auth.resend_verification_dialog_title"),
                              QStringLiteral("重新发送验证邮件")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *field = new AuthTextField(QStringLiteral("auth_resend_verification_email"),
                                    i18n::tr(&container, QStringLiteral("auth.email"), QStringLiteral("邮箱")),
                                    {.icon = QStringLiteral("mail_outline")}, content);
    // The address is filled in as passed; spaces around it are removed only when send is pressed.
    field->setText(initialEmail);
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(field);
    auto *hint = new QLabel(i18n::tr(&container, QStringLiteral("auth.resend_verification_dialog_hint"),
                                     QStringLiteral("输入注册邮箱，我们会发送一封新的验证邮件。")),
                            content);
    hint->setWordWrap(true);
    hint->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.bodySmall,
                                               ThemeContextX::of(parent).colorScheme.onSurfaceVariant));
    column->addWidget(hint);
    dialog->setContent(content);

    auto *cancel =
        new QPushButton(i18n::tr(&container, QStringLiteral("common.cancel"), QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::authResendVerificationCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a QDialog are auto-default, so a focused cancel would otherwise take Enter
    // away from send.
    cancel->setAutoDefault(false);
    dialog->addAction(cancel);
    auto *send = new QPushButton(
        i18n::tr(&container, QStringLiteral("auth.resend_verification"), QStringLiteral("重新发送验证邮件")), dialog);
    send->setObjectName(MCPDebugKeys::authResendVerification());
    send->setProperty("variant", QStringLiteral("filled"));
    send->setDefault(true);
    dialog->addAction(send);

    // Shared because both handlers run after this function has returned. It stays empty unless
    // submit fills it.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto submit = [dialog, field, chosen] {
        const QString address = field->text().trimmed();
        // A rejected address leaves the dialog open with the text untouched, so the user can
        // correct it.
        if (!isValidAuthEmail(address))
            return;
        *chosen = address;
        // Accepting leads to finished, whose handler reads chosen, so the address must be stored
        // before this call.
        dialog->accept();
    };
    // Enter in the field presses send, the default button.
    QObject::connect(send, &QPushButton::clicked, dialog, submit);
    // finished follows accept and reject alike, which keeps the callback in one place. An empty
    // done is allowed and skipped.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, done = std::move(done)] {
        if (done)
            done(*chosen);
    });
    dialog->open();
    field->setFocus();
    return dialog;
}
