/*
 * Provides the themed building blocks of the account forms: a text field, a message banner and a
 * label for a field. Each sets its colours in its own applyTheme, called at the end of
 * construction and again from changeEvent when the theme changes. The banner and the label restyle
 * themselves there, which causes another change event, so they hold a flag that stops the
 * recursion. The text field needs no such flag, as its applyTheme only replaces icons.
 */
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

// The key becomes the object name. The label is stored as placeholder and as accessible name, and
// AuthFieldLabel reads the accessible one, so the placeholder can later hold a hint instead.
AuthTextField::AuthTextField(const QString &key, const QString &label, Options options, QWidget *parent)
    : QLineEdit(parent)
    , m_options(std::move(options))
{
    setObjectName(key);
    setPlaceholderText(label);
    setAccessibleName(label);
    setMinimumHeight(40);
    // The action is created with an empty icon, and applyTheme draws the real one in the theme's
    // colour. Without an icon name m_leading stays null.
    if (!m_options.icon.isEmpty())
        m_leading = addDecorativeIcon(this, QIcon());
    if (m_options.secret) {
        setEchoMode(QLineEdit::Password);
        setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                            | Qt::ImhHiddenText);
        if (m_options.visibilityToggle) {
            m_toggle = addAction(QIcon(), QLineEdit::TrailingPosition);
            // A field with the key "pw" gets a button named "pw_visibility".
            m_toggle->setObjectName(key + QStringLiteral("_visibility"));
            m_toggle->setToolTip(m_options.toggleTooltip);
            // The echo mode has to change before applyTheme runs, because the icon is chosen from
            // isTextHidden.
            connect(m_toggle, &QAction::triggered, this, [this] {
                setEchoMode(isTextHidden() ? QLineEdit::Normal : QLineEdit::Password);
                applyTheme();
            });
        }
    }
    // Merged with the application's field rule: rounder corners, and the
    // bullet the account screens hide text with.
    setStyleSheet(
        QStringLiteral("QLineEdit { border-radius: 12px; padding-left: 6px; lineedit-password-character: 8226; }"));
    applyTheme();
}

AuthTextField::~AuthTextField() = default;

void AuthTextField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void AuthTextField::applyTheme()
{
    const QColor color = ThemeContextX::of(this).colorScheme.onSurfaceVariant;
    if (m_leading)
        m_leading->setIcon(AppIcons::icon(m_options.icon, color, 20));
    // The icon shows the present state, not what a click will do: visibility_off while the text is
    // hidden.
    if (m_toggle)
        m_toggle->setIcon(AppIcons::icon(
            isTextHidden() ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), color, 20));
}

AuthMessageBanner::AuthMessageBanner(const QString &key, bool error, QWidget *parent)
    : QFrame(parent)
    , m_error(error)
{
    setObjectName(key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(key + QStringLiteral("_text"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    // A new banner starts empty and therefore hidden.
    setMessage({});
    applyTheme();
}

AuthMessageBanner::~AuthMessageBanner() = default;

void AuthMessageBanner::setMessage(const QString &text)
{
    m_message = text;
    // While empty (and hidden) it measures as one line of Han script, the
    // tallest fallback line, so the place kept for a message is never lower
    // than a one-line message of any language.
    m_text->setText(text.isEmpty() ? QStringLiteral("\u4e2d") : text);
    setVisible(!text.isEmpty());
}

QString AuthMessageBanner::message() const
{
    return m_message;
}

void AuthMessageBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Its own style sheet change comes back here as a style change.
    if (ThemeContextX::isThemeChange(event) && !m_applying)
        applyTheme();
}

void AuthMessageBanner::applyTheme()
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const QColor color = m_error ? status.error : status.success;
    // Setting the style sheet below re-enters changeEvent. The flag blocks a nested applyTheme and
    // is restored on every way out.
    const QScopedValueRollback<bool> applying(m_applying, true);
    // One status colour gives both tints: 8 percent opacity for the background and 30 percent for
    // the border. The selector uses the object name, so the labels inside get no border or margin
    // of their own.
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; margin-bottom: 12px; }")
            .arg(objectName(), ThemeContextX::cssColor(color, 0.08), ThemeContextX::cssColor(color, 0.3)));
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent; border: none;")
                              .arg(ThemeContextX::cssColor(color)));
    // Drawn for the screen's pixel ratio at the moment of the call, so the 18 pixel icon stays
    // sharp on a scaled display.
    m_icon->setPixmap(
        AppIcons::pixmap(m_error ? QStringLiteral("error_outline") : QStringLiteral("check_circle_outline"), color, 18,
                         devicePixelRatioF()));
    // A hidden banner is measured too (its place is kept): with its own font, not the default one.
    ensurePolished();
}

// The field must not be null. Its accessible name is copied here once, so a later change to that
// name does not reach this label.
AuthFieldLabel::AuthFieldLabel(const AuthTextField *field, QWidget *parent)
    : QLabel(field->accessibleName(), parent)
{
    setObjectName(field->objectName() + QStringLiteral("_label"));
    setWordWrap(true);
    applyTheme();
}

AuthFieldLabel::~AuthFieldLabel() = default;

void AuthFieldLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) && !m_applying)
        applyTheme();
}

void AuthFieldLabel::applyTheme()
{
    // As in the banner, the style sheet change returns through changeEvent and must not start
    // applyTheme again.
    QScopedValueRollback applying(m_applying, true);
    const ThemeData &theme = ThemeContextX::of(this);
    setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, theme.colorScheme.onSurface));
}
