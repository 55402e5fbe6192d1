/*
 * Builds the widgets that show peers on the local network: list rows with badges and actions,
 * search cards, summary chips, loading placeholders and error notices. Data enters through the
 * constructors, which fix texts, icons and style-sheet colours in child widgets; the status avatar
 * instead reads the theme on each paint. Control leaves as signals: rows and cards emit the peer
 * they hold, the list and the query error emit bare load or retry requests, and the receiver does
 * the work. Changed data calls for a new widget, swapped in with replaceLanContent, while
 * scrollPosition and setScrollPosition can carry the list's offset across.
 */
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Replaces the alpha (0 to 255) rather than scaling it, so a colour that was already translucent
// loses its old value. The colour is taken by value, which leaves the caller's theme colour
// untouched.
QColor peerWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The key is decoded as Latin-1 because keys are plain ASCII, but the fallback has to be decoded
// as UTF-8: the fallbacks in this code are Chinese literals and would turn into garbage as
// Latin-1.
QString tr_(ProviderContainer *container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(container, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Renders the icon at the parent's device pixel ratio so that it stays sharp on high-density
// screens; without a parent the ratio is taken as 1.0. Colour and ratio are fixed here, so a later
// theme change needs a new label.
QLabel *peerIconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(AppIcons::pixmap(name, color, size, parent ? parent->devicePixelRatioF() : 1.0));
    return label;
}

// A computer on a tinted disc with an online dot at its lower right.
class PeerStatusAvatar final : public QWidget
{
public:
    // The two extra pixels leave room for the dot and its outline, which reach past the disc. A
    // radius of 17 gives a 36 by 36 widget, a radius of 20 gives 42 by 42.
    PeerStatusAvatar(bool online, double radius, int iconSize, bool withDot, QWidget *parent)
        : QWidget(parent)
        , m_online(online)
        , m_radius(radius)
        , m_iconSize(iconSize)
        , m_withDot(withDot)
    {
        setFixedSize(int(2 * radius + 2), int(2 * radius + 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Theme colours are looked up on each paint instead of being stored, so a repaint after a
        // theme change is enough to recolour the avatar.
        const StatusVisualTheme status = ThemeContextX::statusVisual(this);
        const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
        const QColor tone = m_online ? status.success : status.neutral;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The centre is (radius, radius), not the middle of the widget, so the disc touches the
        // left and top edges and the spare pixels lie at the right and bottom, where the dot needs
        // them.
        const QPointF c(m_radius, m_radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(peerWithAlpha(tone, 28));
        painter.drawEllipse(c, m_radius, m_radius);
        const QPixmap icon = AppIcons::pixmap(QStringLiteral("computer"), tone, m_iconSize, devicePixelRatioF());
        // Centres the icon on the disc: with radius 17 and icon size 18 its top left corner is at
        // 17 - 9 = 8 on both axes.
        painter.drawPixmap(QPointF(c.x() - m_iconSize / 2.0, c.y() - m_iconSize / 2.0), icon);
        if (m_withDot) {
            // The outline in the surface colour cuts the dot visually out of the disc, which has
            // the same tone and would otherwise blend with it.
            painter.setPen(QPen(scheme.surface, 1.5));
            painter.setBrush(tone);
            // For radius 17 the 9 pixel dot spans 26 to 35 on both axes. The 1.5 pixel pen adds
            // 0.75 on each side, up to 35.75, which still fits the 36 pixel widget; a larger dot
            // offset or a thicker pen would be clipped.
            painter.drawEllipse(QRectF(2 * m_radius + 1 - 9, 2 * m_radius + 1 - 9, 9, 9));
        }
    }

private:
    bool m_online;
    double m_radius;
    int m_iconSize;
    bool m_withDot;
};

// Shows the number it is given, zero included; callers leave the badge out when the peer shares no
// knowledge bases. Colours come from the parent's theme, so the parent must not be null in
// practice and should already belong to the themed widget tree.
QLabel *kbCountBadge(qsizetype count, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *badge = new QLabel(QString::number(count) + QStringLiteral(" KB"), parent);
    badge->setObjectName(MCPDebugKeys::lanPeerKbBadge());
    badge->setMaximumWidth(72);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 0.8px solid %3; border-radius: 10px;"
                                        " padding: 2px 6px; font-size: 10px; font-weight: 600;")
                             .arg(ThemeContextX::cssColor(status.info), ThemeContextX::cssColor(status.infoContainer),
                                  ThemeContextX::cssColor(status.infoBorder)));
    return badge;
}

// Maps two flags to three states. inCurrentSpace is tested first and wins whatever spaceKnown
// says; spaceKnown then only separates another space from an unknown one. Those two share the
// tertiary tone, so the text alone tells them apart.
QLabel *spaceStateBadge(ProviderContainer *container, const LanPeerListItem &item, QWidget *parent)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    QString text;
    QColor tone;
    if (item.inCurrentSpace) {
        text = tr_(container, "lan.current_space", "当前空间");
        tone = status.success;
    } else if (item.spaceKnown) {
        text = tr_(container, "lan.other_space", "其他空间");
        tone = semantic.textTertiary;
    } else {
        text = tr_(container, "lan.unknown_space", "空间未知");
        tone = semantic.textTertiary;
    }
    auto *badge = new QLabel(text, parent);
    badge->setObjectName(MCPDebugKeys::lanPeerSpaceBadge());
    badge->setMaximumWidth(96);
    // Text, fill and border derive from the single tone, with alpha 24 for the fill and 70 for the
    // border, so a new state needs only a text and a tone above.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 2px 6px; font-size: 10px; font-weight: 600;")
                             .arg(ThemeContextX::cssColor(tone), ThemeContextX::cssColor(peerWithAlpha(tone, 24)),
                                  ThemeContextX::cssColor(peerWithAlpha(tone, 70))));
    return badge;
}

// The fixed 34 pixel width matters beyond this function: buildActions sizes its action column as a
// multiple of it, so both have to change together. The key becomes the object name by which the
// button can be found.
QToolButton *rowButton(const QString &key, const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setFixedSize(34, 34);
    button->setIconSize(QSize(18, 18));
    button->setIcon(AppIcons::icon(icon, ThemeContextX::semantic(parent).textSecondary, 18));
    button->setToolTip(tip);
    return button;
}

} // namespace

// ---- elided label ----

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // Plain text keeps names and messages that contain markup characters from being read as rich
    // text, and matches the elision, which measures the raw characters.
    setTextFormat(Qt::PlainText);
    // Its natural width when there is room, down to nothing when there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ElidedLabel::~ElidedLabel() = default;

// Keeps the full text apart from what is displayed, since the displayed string may be cut.
// QLabel::setText is not virtual, so this version runs only when the call is made through an
// ElidedLabel; through a QLabel pointer the full text would not be recorded and nothing would be
// shortened.
void ElidedLabel::setText(const QString &text)
{
    m_full = text;
    elide();
}

// A zero minimum width lets a layout squeeze the label below its text. The plain QLabel minimum
// would follow the text and could push neighbours such as badges and buttons out of the row.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

// The width is measured from the full text, not the displayed one. Otherwise a label that had once
// been shortened would ask only for its shortened width and would not grow back when room returns.
// The 2 pixels are slack against cutting a text that just fits.
QSize ElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height());
}

// Elides again for the new width. This changes the displayed text during a resize, but the width
// hint depends on the full text alone and so stays the same, which keeps layout and elision from
// chasing each other.
void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()));
    // The qualified call is essential: the class's own setText would overwrite the full text with
    // the shortened one and call elide again without end.
    QLabel::setText(shown);
    // The tooltip offers the full text only while something is hidden; setting an empty string
    // removes a tooltip left over from a narrower width.
    setToolTip(shown == m_full ? QString() : m_full);
}

void limitLabelLines(QLabel *label, int lines)
{
    // Polishing first applies the style sheet's font, so the line height below is measured with
    // the font that is really drawn.
    label->ensurePolished();
    // A ceiling, not a fixed height: shorter texts stay small. With a line spacing of 16, two
    // lines give 16 * 2 + 4 = 36 pixels. The text itself is not shortened.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 4);
}

// The host must already have a layout, as none is created here. Clearing comes before adding, so
// that the new content is not among the items being cleared, and adding makes the host the parent
// of the content.
void replaceLanContent(QWidget *host, QWidget *content)
{
    QLayout *layout = host->layout();
    clearLayout(layout);
    layout->addWidget(content);
}

// ---- notices ----

LanPeerStateNotice::LanPeerStateNotice(const QString &icon, const QColor &iconColor, int iconSize, const QString &title,
                                       const QColor &titleColor, const QString &message, const QColor &messageColor,
                                       QPushButton *action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanPeerState());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Makes the content follow the viewport, which gives the labels a width to wrap at and the
    // stretches spare height to share. When the content is taller than the viewport, it scrolls
    // instead of being squashed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // This stretch and the one at the end split the spare height equally, which keeps the block
    // vertically centred.
    column->addStretch();
    column->addWidget(peerIconLabel(icon, iconColor, iconSize, content), 0, Qt::AlignHCenter);
    m_title = new QLabel(title, content);
    m_title->setObjectName(MCPDebugKeys::lanPeerStateTitle());
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; color: %1;").arg(ThemeContextX::cssColor(titleColor)));
    column->addWidget(m_title);
    m_message = new QLabel(message, content);
    m_message->setObjectName(MCPDebugKeys::lanPeerStateMessage());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(ThemeContextX::cssColor(messageColor)));
    column->addWidget(m_message);
    // The button is optional. It is moved under the content widget, which then owns it; the caller
    // remains responsible for connecting its clicked signal.
    if (action) {
        column->addSpacing(8);
        action->setParent(content);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    // The scroll area takes ownership here, which is why the content was created without a parent.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

LanPeerStateNotice::~LanPeerStateNotice() = default;

QString LanPeerStateNotice::title() const
{
    return m_title->text();
}
QString LanPeerStateNotice::message() const
{
    return m_message->text();
}

LanPeersSkeleton::LanPeersSkeleton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanPeersSkeleton());
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *block = new QWidget(inner);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(16, 16, 16, 16);
    auto *fill = new ShimmerBox(std::nullopt, 0, 12, block);
    fill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    blockLayout->addWidget(fill);
    // The block has the only stretch factor in this column, so it takes the height left by the row
    // below, and the full height once that row is hidden.
    column->addWidget(block, 1);
    m_row = new QWidget(inner);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(16, 8, 16, 16);
    row->setSpacing(4);
    row->addWidget(new ShimmerBox(std::nullopt, 48, 8, m_row));
    row->addWidget(new ShimmerBox(std::nullopt, 48, 8, m_row));
    column->addWidget(m_row);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ShimmerLoading(inner));
}

LanPeersSkeleton::~LanPeersSkeleton() = default;

void LanPeersSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below 120 pixels the bottom row is dropped so that the main block keeps some room: at 119 it
    // is hidden, at 120 it shows. The check runs on each resize, so the row returns when the
    // widget grows.
    m_row->setVisible(height() >= 120);
}

LanPeerQueryError::LanPeerQueryError(const QString &title, const QString &message, const QString &retry,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanPeerQueryError());
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const ThemeData &theme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(peerIconLabel(QStringLiteral("error_outline"), status.error, 44, this), 0, Qt::AlignHCenter);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, status.error, 1.0, 600));
    column->addWidget(heading);
    column->addSpacing(8);
    m_message = new QLabel(message, this);
    m_message->setObjectName(MCPDebugKeys::lanPeerQueryErrorMessage());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    column->addWidget(m_message);
    column->addSpacing(16);
    auto *button =
        new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18), retry, this);
    button->setObjectName(MCPDebugKeys::lanPeerQueryRetry());
    button->setProperty("variant", QStringLiteral("filled"));
    // The click is passed on as a signal and nothing is retried here. The error stays visible
    // until the owner replaces the widget.
    connect(button, &QPushButton::clicked, this, &LanPeerQueryError::retryRequested);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch();
}

LanPeerQueryError::~LanPeerQueryError() = default;

QString LanPeerQueryError::message() const
{
    return m_message->text();
}

// ---- list ----

LanPeerListView::LanPeerListView(ProviderContainer *container, const LanPeerListContent &content, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::lanPeerRows());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(8);

    // The order of these calls is the order on screen. Only the directory stretches and scrolls,
    // so the load-more button and the error bar stay in view below it.
    buildDirectory(container, content, column);
    buildLoadMore(container, content, column);
    buildLoadMoreError(container, content, column);
}

void LanPeerListView::buildDirectory(ProviderContainer *container, const LanPeerListContent &content,
                                     QVBoxLayout *column)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *box = new QFrame(this);
    box->setObjectName(MCPDebugKeys::lanPeerDirectory());
    // The id selector restricts background and border to this frame; a bare declaration would also
    // reach the child widgets. It matches only while lanPeerDirectory() returns the same string,
    // so a renamed key must be changed here too.
    box->setStyleSheet(
        QStringLiteral("#lan_peer_directory { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(scheme.surface),
                 ThemeContextX::cssColor(peerWithAlpha(scheme.outlineVariant, 70))));
    auto *boxLayout = new QVBoxLayout(box);
    // One pixel on each side keeps the scroll area from painting over the frame's border.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea(box);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(MCPDebugKeys::lanPeerRowsContent());
    rows->setStyleSheet(QStringLiteral("#lan_peer_rows_content { background: transparent; }"));
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 6, 0, 6);
    rowsLayout->setSpacing(0);
    for (qsizetype i = 0; i < content.items.size(); ++i) {
        // Dividers go in front of every row but the first, so three rows get two lines and an
        // empty list gets none.
        if (i > 0) {
            auto *divider = new QWidget(rows);
            auto *dividerRow = new QHBoxLayout(divider);
            // The left inset lines the divider up with the texts rather than the avatar: a tile
            // has a margin of 12, an avatar of 36 and a spacing of 10, so its text starts at 58,
            // just right of the line's start. The right inset equals the tile's margin.
            dividerRow->setContentsMargins(56, 0, 12, 0);
            auto *line = new QFrame(divider);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;")
                                    .arg(ThemeContextX::cssColor(peerWithAlpha(scheme.outlineVariant, 60))));
            dividerRow->addWidget(line);
            rowsLayout->addWidget(divider);
        }
        // The tile's signals are not connected here. Code that wants to react to a row has to
        // connect to the tile itself.
        rowsLayout->addWidget(new LanPeerDirectoryTile(container, content.items.at(i), content.showSpaceBadge,
                                                       content.primaryBrowse, content.compact, rows));
    }
    // Takes the spare height when there are few rows, which keeps them at the top at their natural
    // height instead of being spread out.
    rowsLayout->addStretch();
    scroll->setWidget(rows);
    boxLayout->addWidget(scroll);
    column->addWidget(box, 1);
}

void LanPeerListView::buildLoadMore(ProviderContainer *container, const LanPeerListContent &content,
                                    QVBoxLayout *column)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    // Without further pages no button is built. While a page is loading the button stays but is
    // disabled, which keeps the layout steady and stops a second click from asking for the same
    // page. Otherwise its text carries the progress: 20 shown of 57 reads (20/57).
    if (content.hasMore) {
        auto *more = new QPushButton(this);
        more->setObjectName(MCPDebugKeys::lanPeerLoadMore());
        more->setProperty("variant", QStringLiteral("outlined"));
        if (content.loadingMore) {
            more->setEnabled(false);
            more->setIcon(AppIcons::icon(QStringLiteral("hourglass_top"), scheme.primary, 16));
            more->setText(tr_(container, "lan.loading", "加载中"));
        } else {
            more->setIcon(AppIcons::icon(QStringLiteral("expand_more"), scheme.primary, 18));
            more->setText(tr_(container, "lan.load_more", "加载更多（{shown}/{total}）",
                              {{QStringLiteral("shown"), QString::number(content.shown)},
                               {QStringLiteral("total"), QString::number(content.total)}}));
        }
        connect(more, &QPushButton::clicked, this, &LanPeerListView::loadMoreRequested);
        column->addWidget(more);
    }
}

void LanPeerListView::buildLoadMoreError(ProviderContainer *container, const LanPeerListContent &content,
                                         QVBoxLayout *column)
{
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // Depends on the error alone, not on hasMore, so the bar can appear together with the
    // load-more button or without it.
    if (content.loadMoreError) {
        auto *bar = new QFrame(this);
        bar->setObjectName(MCPDebugKeys::lanPeerLoadMoreError());
        // Falls back to the error colour when the theme sets no container colour. The trailing
        // underscore keeps the name apart from the container parameter.
        const QColor container_ = status.errorContainer.isValid() ? status.errorContainer : status.error;
        bar->setStyleSheet(QStringLiteral("#lan_peer_load_more_error { background: %1; border: 1px solid %2;"
                                          " border-radius: 8px; }")
                               .arg(ThemeContextX::cssColor(peerWithAlpha(container_, 70)),
                                    ThemeContextX::cssColor(peerWithAlpha(status.error, 90))));
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(peerIconLabel(QStringLiteral("error_outline"), status.onErrorContainer, 16, bar));
        // Error messages can be long, so the label shortens them to the space beside the button
        // and shows the rest as a tooltip.
        auto *message = new ElidedLabel(bar);
        message->setObjectName(MCPDebugKeys::lanPeerLoadMoreErrorText());
        message->setText(tr_(container, "lan.load_more_failed", "加载更多失败：{message}",
                             {{QStringLiteral("message"), *content.loadMoreError}}));
        message->setStyleSheet(QStringLiteral("font-size: 11px; color: %1; background: transparent; border: none;")
                                   .arg(ThemeContextX::cssColor(status.onErrorContainer)));
        row->addWidget(message, 1);
        auto *retry = new QPushButton(tr_(container, "lan.retry", "重试"), bar);
        retry->setObjectName(MCPDebugKeys::lanPeerLoadMoreRetry());
        retry->setProperty("variant", QStringLiteral("text"));
        retry->setMaximumWidth(120);
        // Retrying repeats an earlier query, so the button is disabled when there is none. It
        // emits retryLastRequested, a different signal from the load-more button's, and a listener
        // has to handle both.
        retry->setEnabled(content.hasQuery);
        connect(retry, &QPushButton::clicked, this, &LanPeerListView::retryLastRequested);
        row->addWidget(retry);
        column->addWidget(bar);
    }
}

LanPeerListView::~LanPeerListView() = default;

int LanPeerListView::scrollPosition() const
{
    return m_scroll->verticalScrollBar()->value();
}

// Restores an offset read earlier with scrollPosition, usually on a newly built list. Zero and
// negative values are ignored because a new list already starts at the top; it therefore cannot be
// used to scroll an existing list back up.
void LanPeerListView::setScrollPosition(int position)
{
    if (position <= 0)
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Takes effect at once if the list is already laid out. Before that the range is still 0 to 0
    // and the bar clamps 300 to 0, hence the second attempt from the event loop. The timer is
    // bound to this view, so nothing runs if the view is deleted first.
    bar->setValue(position);
    // The range is known only after the first layout.
    QTimer::singleShot(0, this, [bar, position] { bar->setValue(position); });
}

LanPeerDirectoryTile::LanPeerDirectoryTile(ProviderContainer *container, const LanPeerListItem &item,
                                           bool showSpaceBadge, bool primaryBrowse, bool compact, QWidget *parent)
    : QFrame(parent)
    , m_item(item)
    , m_primaryBrowse(primaryBrowse)
{
    setObjectName(MCPDebugKeys::lanPeerRow());
    const LanPeerInfo &peer = item.peer;
    const QString capabilities = lanServiceCapabilitiesText(
        peer, [container](const LanLabel &label) { return i18n::tr(container, label.key, label.fallback); });
    const bool isCapability = !capabilities.isEmpty();
    // The second line shows the first of these that exists: capabilities, address, then a fixed
    // text. isCapability travels along because buildTexts colours only real capabilities with the
    // primary colour.
    const QString detail = isCapability              ? capabilities
                           : !peer.address.isEmpty() ? peer.address
                                                     : tr_(container, "lan.no_open_capabilities", "暂无开放能力");
    setMinimumHeight(62);
    setCursor(Qt::PointingHandCursor);
    const QString status = peer.online ? tr_(container, "lan.online", "在线") : tr_(container, "lan.offline", "离线");
    // Gives screen readers one sentence for the whole row, including the online state that sighted
    // users see only as a colour.
    setAccessibleName(tr_(container, "lan.peer_tile_semantics", "{name}，{status}，{detail}",
                          {{QStringLiteral("name"), peer.displayNameWithAddress()},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("detail"), detail}}));
    // Offline peers keep an enabled row, since a click on them still opens their information.
    setEnabled(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(new PeerStatusAvatar(peer.online, 17, 18, true, this), 0, Qt::AlignVCenter);
    buildTexts(container, row, detail, isCapability, showSpaceBadge);
    buildActions(container, row, compact);
}

void LanPeerDirectoryTile::buildTexts(ProviderContainer *container, QHBoxLayout *row, const QString &detail,
                                      bool isCapability, bool showSpaceBadge)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const LanPeerInfo &peer = m_item.peer;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *name = new ElidedLabel(this);
    name->setObjectName(MCPDebugKeys::lanPeerName());
    name->setText(peer.displayNameWithAddress());
    name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textPrimary, 1.0, 600));
    // The name can shrink to nothing while the badges keep their size, so a narrow row shortens
    // the name first. The stretch at the end of the line keeps the badges right behind a short
    // name instead of at the far edge.
    line->addWidget(name);
    if (!peer.sharedKnowledgeBases.isEmpty())
        line->addWidget(kbCountBadge(peer.sharedKnowledgeBases.size(), this));
    if (showSpaceBadge)
        line->addWidget(spaceStateBadge(container, m_item, this));
    line->addStretch(1);
    texts->addLayout(line);
    auto *detailLabel = new ElidedLabel(this);
    detailLabel->setObjectName(MCPDebugKeys::lanPeerDetail());
    detailLabel->setText(detail);
    detailLabel->setStyleSheet(ThemeContextX::textCss(
        theme.textTheme.labelSmall, isCapability ? theme.colorScheme.primary : semantic.textTertiary));
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
}

// Fills the right-hand column of the row. Compact rows keep only the menu button; wider ones add
// information and, if primaryBrowse is set, browsing in front of it.
void LanPeerDirectoryTile::buildActions(ProviderContainer *container, QHBoxLayout *row, bool compact)
{
    const LanPeerInfo &peer = m_item.peer;
    const bool primaryBrowse = m_primaryBrowse;
    auto *actions = new QWidget(this);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(0);
    actionRow->addStretch();
    if (!compact) {
        if (primaryBrowse) {
            auto *browse = rowButton(MCPDebugKeys::lanPeerBrowse(), QStringLiteral("folder_open"),
                                     tr_(container, "lan.browse_files", "浏览文件"), actions);
            // An offline peer gets a disabled button rather than none, so the icons line up across
            // rows. The menu below has no such columns to keep and simply leaves the entry out.
            browse->setEnabled(peer.online);
            connect(browse, &QToolButton::clicked, this, [this] { Q_EMIT browseRequested(m_item.peer); });
            actionRow->addWidget(browse);
        }
        auto *info = rowButton(MCPDebugKeys::lanPeerInfo(), QStringLiteral("info_outline"),
                               tr_(container, "lan.node_info", "节点信息"), actions);
        connect(info, &QToolButton::clicked, this, [this] { Q_EMIT infoRequested(m_item.peer); });
        actionRow->addWidget(info);
    }
    auto *more = rowButton(MCPDebugKeys::lanPeerMore(), QStringLiteral("more_vert"),
                           tr_(container, "lan.more_actions", "更多操作"), actions);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // Parented to the button so that it is deleted with it; setMenu alone does not transfer
    // ownership.
    auto *menu = new QMenu(more);
    menu->setMinimumWidth(148);
    menu->setMaximumWidth(220);
    // The value, not the translated text, is what menuActionChosen reports, so receivers compare
    // against "nickname", "access_control" and "browse". It is captured by copy because the action
    // fires long after this lambda's arguments are gone, and is also stored as the action's data.
    const auto addItem = [this, menu](const QString &text, const QString &value) {
        menu->addAction(text, this, [this, value] { Q_EMIT menuActionChosen(m_item.peer, value); })->setData(value);
    };
    addItem(tr_(container, "lan.set_nickname", "设置备注"), QStringLiteral("nickname"));
    addItem(tr_(container, "lan.peers.access_control", "访问控制"), QStringLiteral("access_control"));
    if (primaryBrowse && peer.online)
        addItem(tr_(container, "lan.browse_files", "浏览文件"), QStringLiteral("browse"));
    more->setMenu(menu);
    actionRow->addWidget(more);
    // Three buttons of 34 pixels make 102 and two make 68. The compact 40 holds one button plus 6
    // spare pixels, which the leading stretch puts on its left. Adding a button means raising
    // these widths. The fixed width also keeps the columns aligned from row to row.
    actions->setFixedWidth(compact ? 40 : primaryBrowse ? 102 : 68);
    row->addWidget(actions);
}

LanPeerDirectoryTile::~LanPeerDirectoryTile() = default;

void LanPeerDirectoryTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A widget that received the press also gets the release when the pointer has moved away, so
    // the position is checked: dragging off the row before letting go cancels the click. Buttons
    // other than the left one do nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The row's default action matches its buttons: browsing if the list offers it and the peer is
    // online, information otherwise.
    if (m_primaryBrowse && m_item.peer.online)
        Q_EMIT browseRequested(m_item.peer);
    else
        Q_EMIT infoRequested(m_item.peer);
}

// Shows either a dot or an icon in front of the label. A dot wins over a given icon and has its
// own colour, while tone colours the icon and the text; without a tone they fall back to two
// different theme colours.
LanSummaryChip::LanSummaryChip(const QString &icon, std::optional<QColor> dot, std::optional<QColor> tone,
                               const QString &label, bool medium, QWidget *parent)
    : QWidget(parent)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    setMaximumWidth(240);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (dot) {
        auto *mark = new QLabel(this);
        mark->setFixedSize(8, 8);
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(ThemeContextX::cssColor(*dot)));
        row->addWidget(mark);
    } else {
        // An empty icon name is replaced by the information icon, so the label has a mark in front
        // of it even when the caller passes neither a dot nor an icon.
        row->addWidget(peerIconLabel(icon.isEmpty() ? QStringLiteral("info_outline") : icon,
                                     tone.value_or(status.neutral), 16, this));
    }
    m_label = new ElidedLabel(this);
    // The cast selects ElidedLabel's setText; through the base type the non-virtual QLabel version
    // would run and a label longer than the 240 pixel limit would not be elided.
    static_cast<ElidedLabel *>(m_label)->setText(label);
    m_label->setStyleSheet(ThemeContextX::textCss(medium ? theme.textTheme.labelMedium : theme.textTheme.labelSmall,
                                                  tone.value_or(semantic.textSecondary)));
    row->addWidget(m_label, 1);
}

LanSummaryChip::~LanSummaryChip() = default;

QString LanSummaryChip::text() const
{
    return static_cast<ElidedLabel *>(m_label)->text();
}

LanPeerSearchCard::LanPeerSearchCard(ProviderContainer *container, const LanPeerInfo &peer, QWidget *parent)
    : QFrame(parent)
    , m_peer(peer)
{
    setObjectName(MCPDebugKeys::lanSearchResult());
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#lan_search_result { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow),
                           ThemeContextX::cssColor(peerWithAlpha(scheme.outlineVariant, 80))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    // Drawn without the dot, so the online state shows in the avatar's tone and in the arrow at
    // the right end.
    row->addWidget(new PeerStatusAvatar(peer.online, 20, 20, false, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *name = new ElidedLabel(this);
    name->setObjectName(MCPDebugKeys::lanSearchResultName());
    name->setText(peer.displayNameWithAddress());
    name->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; color: %1; border: none;")
                            .arg(ThemeContextX::cssColor(semantic.textPrimary)));
    line->addWidget(name);
    if (!peer.sharedKnowledgeBases.isEmpty())
        line->addWidget(kbCountBadge(peer.sharedKnowledgeBases.size(), this));
    line->addStretch(1);
    texts->addLayout(line);
    // The node id wraps instead of being elided, because it identifies the peer and should be
    // readable in full.
    auto *id = new QLabel(QStringLiteral("ID ") + peer.nodeId, this);
    id->setTextFormat(Qt::PlainText);
    id->setWordWrap(true);
    id->setStyleSheet(
        QStringLiteral("font-size: 11px; color: %1; border: none;").arg(ThemeContextX::cssColor(status.neutral)));
    texts->addWidget(id);
    const QString capabilities = lanServiceCapabilitiesText(
        peer, [container](const LanLabel &label) { return i18n::tr(container, label.key, label.fallback); });
    // The line is left out when there are no capabilities; unlike the list row, the card puts no
    // address or placeholder in its place.
    if (!capabilities.isEmpty()) {
        auto *caps = new QLabel(capabilities, this);
        caps->setTextFormat(Qt::PlainText);
        caps->setWordWrap(true);
        caps->setStyleSheet(
            QStringLiteral("font-size: 11px; color: %1; border: none;").arg(ThemeContextX::cssColor(status.info)));
        texts->addWidget(caps);
    }
    row->addLayout(texts, 1);
    if (peer.online)
        row->addWidget(peerIconLabel(QStringLiteral("arrow_forward_ios"), semantic.textTertiary, 14, this));
}

LanPeerSearchCard::~LanPeerSearchCard() = default;

// Same click rule as the list row: left button, released inside the card. The signal is sent for
// offline peers too, although they show no arrow, so the receiver has to check the online state if
// it matters.
void LanPeerSearchCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested(m_peer);
}
