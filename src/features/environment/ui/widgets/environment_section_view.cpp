/*
 * Builds the widgets of an environment section and hosts them in a page that shows one view at a
 * time. content() stacks header, message and the cards it is handed, card() lays out label and
 * value rows, and errorView() stands in when detection fails. The builders return widgets without
 * a parent, so the caller owns them until a layout takes them over. Colours are read from the
 * theme while building, so a finished view does not follow a later theme change by itself. New
 * data therefore means a new view, passed to EnvironmentSectionPage::show().
 */
#include "features/environment/ui/widgets/environment_section_view.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/environment.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace EnvironmentSectionView {

// Both literals are decoded as UTF-8, which lets the fallback hold Chinese text directly.
QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// The weight is cut to a whole number for the style sheet, so 700.0 becomes 700.
QLabel *label(const QString &text, const TextStyle &style, const QColor &color, double weight)
{
    auto *label = new QLabel(text);
    // QLabel guesses the format by default; plain text makes a message or title containing markup
    // appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemeContextX::textCss(style, color, 1.0, int(weight)));
    return label;
}

QLabel *iconLabel(const QString &name, const QColor &color, int size)
{
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(name, color, size));
    icon->setFixedSize(size, size);
    return icon;
}

// The callback is copied into the button's connection and must not be empty, because calling an
// empty std::function throws. The cards become children of the scrolled body, so a card can be
// used in one view only.
QWidget *content(const QString &icon, const QString &title, const QString &description, const QString &refreshTooltip,
                 const QString &message, const QList<QWidget *> &cards, const std::function<void()> &onRefresh,
                 int descriptionLines)
{
    const ThemeData &theme = ThemeContextX::of();
    const ColorScheme &scheme = theme.colorScheme;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(MCPDebugKeys::environmentSection());
    // Lets the body follow the viewport's width, which the wrapping labels need to break their
    // lines at the right place.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(AppIcons::pixmap(icon, scheme.primary, 28));
    header->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *titleLabel = label(title, theme.textTheme.titleMedium, scheme.onSurface, 700);
    titleLabel->setObjectName(MCPDebugKeys::environmentSectionTitle());
    titles->addWidget(titleLabel);
    QLabel *descriptionLabel = label(description, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    descriptionLabel->setObjectName(MCPDebugKeys::environmentSectionDescription());
    // A single line stays unwrapped and uncapped. For more lines the height is limited: two lines
    // at a line spacing of 16 give 16 * 2 + 2 = 34 pixels.
    if (descriptionLines > 1) {
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setMaximumHeight(descriptionLabel->fontMetrics().lineSpacing() * descriptionLines + 2);
    }
    titles->addWidget(descriptionLabel);
    header->addLayout(titles, 1);
    auto *refresh = new QToolButton;
    refresh->setObjectName(MCPDebugKeys::environmentRefresh());
    refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.onSurfaceVariant, 22));
    refresh->setIconSize(QSize(22, 22));
    refresh->setToolTip(refreshTooltip);
    refresh->setAutoRaise(true);
    // The lambda holds its own copy of onRefresh, since the reference parameter may be gone by the
    // time of a click. Using the button as context ends the connection together with it.
    QObject::connect(refresh, &QToolButton::clicked, refresh, [onRefresh] { onRefresh(); });
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    if (!message.isEmpty()) {
        QLabel *messageLabel = label(message, theme.textTheme.bodyMedium, scheme.error);
        messageLabel->setObjectName(MCPDebugKeys::environmentMessage());
        messageLabel->setWordWrap(true);
        column->addWidget(messageLabel);
    }
    for (QWidget *card : cards)
        column->addWidget(card);
    // Takes up the spare height, so that few cards stay at the top instead of spreading out.
    column->addStretch(1);
    // The scroll area takes ownership of the body here, after the layout is in place; a layout
    // added later would leave the body invisible.
    scroll->setWidget(body);
    return scroll;
}

// Rows keep the order of the list, and `above` goes between the title and the first row; null
// leaves it out.
QWidget *card(const QString &title, const QList<EnvRow> &rows, int labelWidth, QWidget *above)
{
    const ThemeData &theme = ThemeContextX::of();
    const ColorScheme &scheme = theme.colorScheme;
    auto *frame = new QFrame;
    frame->setObjectName(MCPDebugKeys::environmentCard());
    // The id selector keeps the border on the frame itself and off the labels inside it. It
    // matches only while the object name set above is the same as the name written here.
    frame->setStyleSheet(QStringLiteral("#environment_card { border: 1px solid %1; border-radius: 12px; }")
                             .arg(ThemeContextX::cssColor(scheme.outlineVariant)));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(label(title, theme.textTheme.titleSmall, scheme.onSurface, 700));
    if (above)
        column->addWidget(above);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const EnvRow &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel *name = label(row.label, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
        // The same width in each row lines the values up in a second column, which takes the
        // remaining space through its stretch of 1.
        name->setFixedWidth(labelWidth);
        line->addWidget(name, 0, Qt::AlignTop);
        auto *value = new QLabel(row.value);
        value->setObjectName(MCPDebugKeys::environmentRowValue());
        value->setTextFormat(Qt::PlainText);
        value->setFont(mono);
        // Long values such as paths wrap instead of widening the card, and the mouse can select
        // them for copying.
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Sets the colour alone, so the monospace font given through setFont() stays in force.
        value->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(scheme.onSurface)));
        line->addWidget(value, 1);
        column->addLayout(line);
    }
    return frame;
}

// Equal stretches at the top and bottom keep the icon, text and button in the middle of the page's
// height.
QWidget *errorView(ProviderContainer &container, const QString &error, const std::function<void()> &onRetry)
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    auto *view = new QWidget;
    view->setObjectName(MCPDebugKeys::environmentErrorView());
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), status.error, 56));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    // The error text fills the {error} placeholder of the translated sentence, or of the fallback.
    QLabel *text = label(i18n::tr(&container, QStringLiteral("environment.detect_failed"),
                                  QStringLiteral("检测失败: {error}"), {{QStringLiteral("error"), error}}),
                         theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
    text->setObjectName(MCPDebugKeys::environmentErrorText());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *retry =
        new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                        i18n::tr(&container, QStringLiteral("environment.retry"), QStringLiteral("重新检测")));
    retry->setObjectName(MCPDebugKeys::environmentRetry());
    retry->setProperty("variant", QStringLiteral("filled"));
    // Copied for the same reason as the refresh callback in content(): the click comes long after
    // this call has returned.
    QObject::connect(retry, &QPushButton::clicked, retry, [onRetry] { onRetry(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

} // namespace EnvironmentSectionView

// bindEnvironmentSection() passes this text to errorView(), so it is what the user reads about a
// failed detection.
QString environmentErrorText(const std::exception_ptr &error)
{
    return publicErrorMessage(error);
}

// Gives a new tile on each call, because a widget can sit in one layout position only.
QWidget *environmentPlaceholderRow()
{
    return new ShimmerListTile();
}

// The page adds no margins of its own, as content() already sets them inside its scroll area.
// Nothing is shown until the first show().
EnvironmentSectionPage::EnvironmentSectionPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watch(container, this)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
}

EnvironmentSectionPage::~EnvironmentSectionPage() = default;

// Expects a new, non-null view. Passing the one already shown would schedule it for deletion and
// then put it back.
void EnvironmentSectionPage::show(QWidget *view)
{
    if (m_current) {
        m_column->removeWidget(m_current);
        // Deletion waits for the event loop because the replacement can be set off by a click on
        // the old view's own refresh or retry button, which must outlive its signal.
        m_current->deleteLater();
    }
    m_current = view;
    m_column->addWidget(view);
}
