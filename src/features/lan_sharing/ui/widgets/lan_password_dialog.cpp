/*
 * Asks for a password in two fields inside a modal shell. show() creates the shell and the form,
 * hands the form's two buttons to the shell and ties the outcome to the shell's finished signal.
 * submit() checks the trimmed texts; when they pass it stores m_result and emits submitted(),
 * which accepts the shell. The finished handler then reads m_result, clears both fields and runs
 * the callback, so an empty optional means that nothing was submitted. Colours and icons are set
 * in applyTheme(), which runs again on a theme change.
 */
#include "features/lan_sharing/ui/widgets/lan_password_dialog.h"

#include "core/debug/keys/core.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. The fallback message in submit() spells out the 8, so change both together.
constexpr int kMinPasswordLength = 8;

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

ResponsiveDialog *LanPasswordDialog::show(ProviderContainer *container, QWidget *parent, Done done)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setObjectName(MCPDebugKeys::lanPasswordDialog());
    auto *content = new LanPasswordDialog(container, dialog);
    dialog->setContent(content);
    // The constructor made the buttons children of the form. Reparenting leaves their connections
    // and the form's pointers to them intact, so a press on m_submit still reaches submit().
    content->m_cancel->setParent(dialog);
    content->m_submit->setParent(dialog);
    dialog->addAction(content->m_cancel);
    dialog->addAction(content->m_submit);
    // Cancel leaves m_result untouched, so the handler below reports an empty optional.
    QObject::connect(content->m_cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(content, &LanPasswordDialog::submitted, dialog, &QDialog::accept);
    // finished fires after accept and after reject, so one handler covers both. done is moved into
    // the closure because open() returns at once and the callback has to live on after show() has
    // ended.
    QObject::connect(dialog, &QDialog::finished, dialog, [content, done = std::move(done)] {
        // Taken from m_result, which submit() filled, and not from the fields, so clearing them
        // next does not change what the callback gets.
        const std::optional<QString> result = content->result();
        // The fields go with the dialog; nothing keeps the typed text.
        content->m_password->clear();
        content->m_confirm->clear();
        if (done)
            done(result);
    });
    dialog->open();
    content->m_password->setFocus();
    return dialog;
}

// Lays out the intro, the password field, the error line and the confirmation field from top to
// bottom. The two buttons are created here too but are not put in the layout, because show()
// passes them to the shell.
LanPasswordDialog::LanPasswordDialog(ProviderContainer *container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::lanPasswordForm());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    buildIntro(column);
    column->addSpacing(8);

    const AuthTextField::Options secret{.icon = QStringLiteral("lock_outline"), .secret = true};
    const QString passwordLabel = text(QStringLiteral("settings.lan.share_password"), QStringLiteral("共享密码"));
    m_password = new AuthTextField(MCPDebugKeys::lanPasswordInput(), passwordLabel, secret, this);
    m_password->setPlaceholderText(text(QStringLiteral("settings.lan.password_hint"), QStringLiteral("输入共享密码")));
    // Added without an icon: applyTheme() picks one from m_obscure. This single action switches
    // the echo mode of both fields.
    m_visibility = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_visibility->setObjectName(MCPDebugKeys::lanPasswordVisibility());
    m_visibility->setToolTip(text(QStringLiteral("settings.lan.toggle_visibility"), QStringLiteral("切换显示")));
    connect(m_visibility, &QAction::triggered, this, &LanPasswordDialog::toggleVisibility);
    column->addWidget(fieldLabel(passwordLabel, m_password, this));
    column->addWidget(m_password);
    // Shows the messages for both fields, the mismatch included. A hidden widget takes no room in
    // the layout, so the column closes up while there is no error.
    m_error = new QLabel(this);
    m_error->setObjectName(MCPDebugKeys::lanPasswordError());
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    column->addSpacing(4);

    const QString confirmLabel = text(QStringLiteral("settings.lan.confirm_password"), QStringLiteral("确认密码"));
    m_confirm = new AuthTextField(MCPDebugKeys::lanPasswordConfirmInput(), confirmLabel, secret, this);
    m_confirm->setPlaceholderText(
        text(QStringLiteral("settings.lan.confirm_password_hint"), QStringLiteral("再次输入密码")));
    column->addWidget(fieldLabel(confirmLabel, m_confirm, this));
    column->addWidget(m_confirm);

    connect(m_password, &QLineEdit::returnPressed, m_confirm, [this] { m_confirm->setFocus(); });
    connect(m_confirm, &QLineEdit::returnPressed, this, &LanPasswordDialog::submit);
    // An error describes the text as it was at submit(), so the first edit in either field removes
    // it. textEdited reports edits by the user only, so clearing the fields from code does not
    // come through here.
    for (AuthTextField *field : {m_password, m_confirm})
        connect(field, &QLineEdit::textEdited, this, [this] { setError({}); });

    m_cancel = new QPushButton(text(QStringLiteral("common.cancel"), QStringLiteral("取消")), this);
    m_cancel->setObjectName(MCPDebugKeys::lanPasswordCancel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_submit = new QPushButton(text(QStringLiteral("settings.lan.password_set"), QStringLiteral("设置密码")), this);
    m_submit->setObjectName(MCPDebugKeys::lanPasswordSubmit());
    m_submit->setProperty("variant", QStringLiteral("filled"));
    // Enter belongs to the fields: the first moves on, the second submits.
    for (QPushButton *button : {m_cancel, m_submit}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // could then press one of them as well.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_submit, &QPushButton::clicked, this, &LanPasswordDialog::submit);
    // Has to come last, since it writes to the labels, the action and the submit button created
    // above.
    applyTheme();
}

void LanPasswordDialog::buildIntro(QVBoxLayout *column)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_titleIcon = new QLabel(this);
    m_titleIcon->setFixedSize(24, 24);
    titleRow->addWidget(m_titleIcon);
    auto *title =
        new QLabel(text(QStringLiteral("settings.lan.password_set_title"), QStringLiteral("设置全局 LAN 密码")), this);
    // Styled as every dialog's title.
    title->setObjectName(MCPDebugKeys::dialogTitle());
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addSpacing(8);

    m_infoBox = new QWidget(this);
    m_infoBox->setObjectName(MCPDebugKeys::lanPasswordInfo());
    // Asks Qt to paint the background from the style sheet for this plain QWidget; the sheet
    // itself is set in applyTheme().
    m_infoBox->setAttribute(Qt::WA_StyledBackground);
    auto *infoRow = new QHBoxLayout(m_infoBox);
    infoRow->setContentsMargins(12, 12, 12, 12);
    infoRow->setSpacing(10);
    m_infoIcon = new QLabel(m_infoBox);
    m_infoIcon->setFixedSize(20, 20);
    infoRow->addWidget(m_infoIcon, 0, Qt::AlignTop);
    m_infoText =
        new QLabel(text(QStringLiteral("settings.lan.password_desc"),
                        QStringLiteral("局域网内所有设备需要使用相同的全局 LAN 密码，才能互相发现并共享资源。")),
                   m_infoBox);
    m_infoText->setWordWrap(true);
    infoRow->addWidget(m_infoText, 1);
    column->addWidget(m_infoBox);
}

LanPasswordDialog::~LanPasswordDialog() = default;

QString LanPasswordDialog::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(m_container, key, fallback);
}

// Flips both fields together so that the two entries can be compared by eye. m_obscure starts as
// true, so the first call switches to Normal and applyTheme() changes the icon to "visibility".
void LanPasswordDialog::toggleVisibility()
{
    m_obscure = !m_obscure;
    const QLineEdit::EchoMode mode = m_obscure ? QLineEdit::Password : QLineEdit::Normal;
    m_password->setEchoMode(mode);
    m_confirm->setEchoMode(mode);
    applyTheme();
}

// The checks run in order and the first failure wins: empty, too short, different. Both texts are
// trimmed first, so " secret12 " matches "secret12", passes with exactly 8 characters and is
// stored without the spaces, while spaces alone count as empty. A failure leaves the dialog open.
void LanPasswordDialog::submit()
{
    const QString password = m_password->text().trimmed();
    const QString confirmation = m_confirm->text().trimmed();
    if (password.isEmpty()) {
        setError(text(QStringLiteral("settings.lan.password_required"), QStringLiteral("请输入密码")));
        return;
    }
    if (password.size() < kMinPasswordLength) {
        setError(text(QStringLiteral("settings.lan.password_min_length"), QStringLiteral("密码至少需要 8 个字符")));
        return;
    }
    if (confirmation != password) {
        setError(text(QStringLiteral("settings.lan.password_mismatch"), QStringLiteral("两次输入的密码不一致")));
        return;
    }
    setError({});
    // Must be set before the signal: submitted() accepts the shell within the same call, and the
    // finished handler reads m_result at that point.
    m_result = password;
    Q_EMIT submitted();
}

// An empty message hides the label. The early return keeps the call made on each edit cheap, and
// it fits the start, where m_errorText is empty and the label is already hidden.
void LanPasswordDialog::setError(const QString &message)
{
    if (m_errorText == message)
        return;
    m_errorText = message;
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

// applyTheme() puts its style sheets on child widgets and not on the form, so they do not send the
// form a style change that would lead back here.
void LanPasswordDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void LanPasswordDialog::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const qreal ratio = devicePixelRatioF();
    m_titleIcon->setPixmap(AppIcons::pixmap(QStringLiteral("lock_outline"), scheme.primary, 24, ratio));
    m_infoIcon->setPixmap(AppIcons::pixmap(QStringLiteral("info_outline"), scheme.primary, 20, ratio));
    // The selector has to equal the object name given to m_infoBox, or the box loses its tint and
    // border. Selecting by name also keeps the border off the labels inside.
    m_infoBox->setStyleSheet(
        QStringLiteral("#lan_password_info { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(scheme.primary, 0.08), ThemeContextX::cssColor(scheme.primary, 0.2)));
    m_infoText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant)
                              + QStringLiteral(" background: transparent;"));
    m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeContextX::statusVisual(this).error));
    m_visibility->setIcon(AppIcons::icon(m_obscure ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                         scheme.onSurfaceVariant, 20));
    m_submit->setIcon(AppIcons::icon(QStringLiteral("check"), scheme.onPrimary, 18));
}
