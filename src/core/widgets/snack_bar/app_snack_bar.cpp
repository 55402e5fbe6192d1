/*
 * Builds a notice bar with an icon, a column of texts and an optional action button, coloured by
 * severity. The constructor is private, so bars come from the four factories. It creates the
 * optional children just for the options given, then calls applyTheme, which colours what exists
 * and runs again after a theme change. The rounded background is drawn in paintEvent, which looks
 * its colours up anew instead of storing them. A click on the button runs the action's callback
 * and then emits actionPressed.
 */
#include "core/widgets/snack_bar/app_snack_bar.h"

#include "core/debug/keys/core.h"
#include "core/feedback/snack_bar_rules.h"
#include "core/theme/text_scaler.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

struct SnackBarStyle
{
    // Points to a string literal, so nothing has to free it.
    const char *icon;
    QColor iconColor;
    QColor background;
    QColor text;
};

// Picks the icon name and the colour roles for a severity. A value that matches no case gets the
// info look from the last return, so a new severity needs a case here to look different.
SnackBarStyle styleFor(AppFeedbackSeverity severity, const ColorScheme &s)
{
    switch (severity) {
    case AppFeedbackSeverity::success:
        return {"check_circle_outline", s.primary, s.primaryContainer, s.onPrimaryContainer};
    case AppFeedbackSeverity::info:
        return {"info_outline", s.secondary, s.secondaryContainer, s.onSecondaryContainer};
    case AppFeedbackSeverity::warning:
        return {"warning_amber", s.tertiary, s.tertiaryContainer, s.onTertiaryContainer};
    case AppFeedbackSeverity::error:
        return {"error_outline", s.error, s.errorContainer, s.onErrorContainer};
    }
    return {"info_outline", s.secondary, s.secondaryContainer, s.onSecondaryContainer};
}

// Plain text format makes markup in a message show as typed instead of being interpreted. The
// parent owns the label.
QLabel *textLabel(QWidget *parent, const QString &text, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The action is moved out of options in the initialiser list, so the body reads m_action and no
// longer options.action. The children created here belong to the bar and go with it.
AppSnackBar::AppSnackBar(AppFeedbackSeverity severity, const QString &message, SnackBarOptions options)
    : m_severity(severity)
    , m_margin(options.margin)
    , m_action(std::move(options.action))
{
    setObjectName(MCPDebugKeys::appSnackBar());
    // Keeps a style sheet from filling the bar's rectangle behind the rounded shape that
    // paintEvent draws.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_hasTitle = options.title.has_value();
    if (options.title) {
        m_title = textLabel(this, *options.title, "snack_bar_title");
        column->addWidget(m_title);
        column->addSpacing(2);
    }
    m_message = textLabel(this, message, MCPDebugKeys::text::snackBarMessage);
    column->addWidget(m_message);
    if (!options.guidanceLines.isEmpty()) {
        // Together with the 2 added in the loop, the first guidance line sits 8 below the message;
        // later lines sit 2 apart.
        column->addSpacing(6);
        for (const QString &line : options.guidanceLines) {
            column->addSpacing(2);
            QLabel *label = textLabel(this, line, MCPDebugKeys::text::snackBarGuidance);
            m_guidance.append(label);
            column->addWidget(label);
        }
    }
    if (options.diagnosticId) {
        column->addSpacing(2);
        m_diagnosticId = textLabel(this, *options.diagnosticId, MCPDebugKeys::text::snackBarDiagnosticId);
        column->addWidget(m_diagnosticId);
    }
    // The stretch of 1 gives the text column the width left over by the icon and button, and the
    // labels wrap within it.
    row->addLayout(column, 1);

    if (m_action) {
        m_actionButton = new QPushButton(m_action->label, this);
        m_actionButton->setObjectName(MCPDebugKeys::snackBarAction());
        m_actionButton->setProperty("variant", QStringLiteral("text"));
        row->addWidget(m_actionButton, 0, Qt::AlignVCenter);
        // The callback runs before the signal, because the host removes the bar on actionPressed.
        // An empty onPressed is skipped, as calling an empty std::function throws, but the signal
        // is still sent.
        connect(m_actionButton, &QPushButton::clicked, this, [this] {
            if (m_action && m_action->onPressed)
                m_action->onPressed();
            Q_EMIT actionPressed();
        });
    }
    // Has to come last: applyTheme uses m_icon and m_message without a null check, and an optional
    // child created after it would stay unstyled.
    applyTheme();
}

AppSnackBar::~AppSnackBar() = default;

// Drops the diagnostic id and guidance lines even when the caller set them, as info and warning
// do; error alone passes them on. The options are a copy, so the caller's own stay unchanged. The
// new bar has no parent, so it belongs to the caller until it is given one.
AppSnackBar *AppSnackBar::success(const QString &message, SnackBarOptions options)
{
    options.diagnosticId.reset();
    options.guidanceLines.clear();
    return new AppSnackBar(AppFeedbackSeverity::success, message, std::move(options));
}

AppSnackBar *AppSnackBar::info(const QString &message, SnackBarOptions options)
{
    options.diagnosticId.reset();
    options.guidanceLines.clear();
    return new AppSnackBar(AppFeedbackSeverity::info, message, std::move(options));
}

AppSnackBar *AppSnackBar::warning(const QString &message, SnackBarOptions options)
{
    options.diagnosticId.reset();
    options.guidanceLines.clear();
    return new AppSnackBar(AppFeedbackSeverity::warning, message, std::move(options));
}

AppSnackBar *AppSnackBar::error(const QString &message, SnackBarOptions options)
{
    return new AppSnackBar(AppFeedbackSeverity::error, message, std::move(options));
}

// Gathers the inputs for snackBarMargin, which works out the margin. Without a context the width
// goes in as 0, and without a scaler the 20 goes in unscaled.
QMarginsF AppSnackBar::marginForContext(const QWidget *context, double leftInset, const TextScaler *scaler)
{
    const QWidget *window = context ? context->window() : nullptr;
    const double width = window ? window->width() : 0;
    const double twenty = scaler ? scaler->scale(20) : 20;
    // Desktop windows have no bottom safe-area inset.
    return snackBarMargin(width, leftInset, 0, twenty);
}

std::optional<std::chrono::milliseconds> AppSnackBar::displayDuration() const
{
    return snackBarDisplayDuration(m_severity, hasAction());
}

// Can run any number of times, since each call replaces the icon pixmap and the style sheets as a
// whole.
void AppSnackBar::applyTheme()
{
    const SnackBarStyle style = styleFor(m_severity, ThemeContextX::of(this).colorScheme);
    // Drawn at the widget's present pixel ratio; the ratio is read again just when this method
    // runs.
    m_icon->setPixmap(AppIcons::pixmap(QString::fromLatin1(style.icon), style.iconColor, 20, devicePixelRatioF()));
    if (m_title)
        m_title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; color: %1;")
                                   .arg(ThemeContextX::cssColor(style.text, 1.0)));
    // Below a title the message is dimmed to 0.78; on its own it is the main text and keeps full
    // opacity.
    m_message->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;")
                                 .arg(ThemeContextX::cssColor(style.text, m_hasTitle ? 0.78 : 1.0)));
    for (QLabel *line : m_guidance)
        line->setStyleSheet(
            QStringLiteral("font-size: 11px; color: %1;").arg(ThemeContextX::cssColor(style.text, 0.8)));
    if (m_diagnosticId)
        m_diagnosticId->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; letter-spacing: 0.3px;"
                                                     " color: %1;")
                                          .arg(ThemeContextX::cssColor(style.text, 0.72)));
    if (m_actionButton)
        m_actionButton->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 600; }")
                .arg(ThemeContextX::cssColor(style.iconColor, 1.0)));
    // The children repaint through their own changes, but the background belongs to paintEvent and
    // needs this request.
    update();
}

// Does not call the base version, so QFrame draws no frame of its own.
void AppSnackBar::paintEvent(QPaintEvent *)
{
    const SnackBarStyle style = styleFor(m_severity, ThemeContextX::of(this).colorScheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void AppSnackBar::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // applyTheme puts style sheets on the children only. One set on the bar itself would send a
    // StyleChange event back into this method.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
