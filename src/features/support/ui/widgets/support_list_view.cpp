/*
 * Provides a list page with four faces (progress ring, error with retry, empty text, rows) and the
 * rows to fill it with. The owner builds row widgets and gives them to present(), which replaces
 * the old rows and picks the face. SupportListRow is a card with an icon, a title, a subtitle of
 * at most two lines and an optional trailing widget, and SupportIdentityRow is a selectable text
 * line. The view and its cards set their colours in applyTheme(), which runs at construction and
 * again on theme changes.
 */
#include "features/support/ui/widgets/support_list_view.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/support/presentation/support_labels.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace {

QWidget *centred(QWidget *parent, const QList<QWidget *> &children)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(48, 24, 48, 24);
    column->setSpacing(12);
    // Equal stretches above and below keep the children in the middle of the page's height.
    column->addStretch();
    // Wrapped texts take the full width (an aligned label would lose its
    // height for width); everything else is centred.
    for (QWidget *child : children)
        column->addWidget(child, 0, qobject_cast<QLabel *>(child) ? Qt::Alignment() : Qt::AlignHCenter);
    column->addStretch();
    return page;
}

} // namespace

SupportListView::SupportListView(const QString &keyPrefix, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(keyPrefix + QStringLiteral("_list"));
    // Starts without a colour; applyTheme() at the end of the constructor supplies it.
    m_ring = new ProgressRing(QColor(), 32, 3);
    // Pages are added as ring, error, empty and rows, giving the indexes 0 to 3. present() and
    // face() cast between index and Face, so this order has to match the enum.
    addWidget(centred(this, {m_ring}));

    m_error = new QLabel;
    m_error->setObjectName(keyPrefix + QStringLiteral("_error"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_retry = new QPushButton;
    m_retry->setObjectName(keyPrefix + QStringLiteral("_retry"));
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    connect(m_retry, &QPushButton::clicked, this, &SupportListView::retryRequested);
    addWidget(centred(this, {m_error, m_retry}));

    m_empty = new QLabel;
    m_empty->setObjectName(keyPrefix + QStringLiteral("_empty"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    addWidget(centred(this, {m_empty}));

    auto *rowsPage = new QWidget(this);
    auto *rowsColumn = new QVBoxLayout(rowsPage);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // Sits above the scroll area, so what the owner puts here stays in place while the rows
    // scroll.
    m_header = new QVBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    rowsColumn->addLayout(m_header);
    m_scroll = new QScrollArea(rowsPage);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Pushes the rows to the top when they do not fill the page. present() relies on this stretch
    // being the last item and never removes it.
    m_rows->addStretch();
    m_scroll->setWidget(content);
    rowsColumn->addWidget(m_scroll, 1);
    addWidget(rowsPage);
    applyTheme();
}

SupportListView::~SupportListView() = default;

void SupportListView::setTexts(const QString &retry, const QString &empty)
{
    m_retry->setText(retry);
    m_empty->setText(empty);
}

void SupportListView::present(bool loading, const QString &error, const QList<QWidget *> &rows)
{
    // Old rows go from the event loop: this runs inside theme changes (while
    // Qt walks every widget) and from taps on a row.
    while (m_rows->count() > 1) {
        // Takes from the front until only the stretch is left: row, divider, row and stretch need
        // three rounds. takeAt() hands the layout item over, so it is deleted here, apart from its
        // widget.
        QLayoutItem *item = m_rows->takeAt(0);
        deleteWidgetLater(item->widget());
        delete item;
    }
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only, so three rows get two.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(ThemeContextX::cssColor(scheme.outlineVariant)));
            m_rows->insertWidget(m_rows->count() - 1, divider);
        }
        // Inserting at count - 1 keeps the stretch last: the first row goes to index 0, the
        // divider to 1 and the second row to 2. The layout gives the row its parent, so each call
        // needs newly built rows.
        m_rows->insertWidget(m_rows->count() - 1, rows[i]);
    }
    m_error->setText(error);
    // The order of the tests is the rule: rows win over everything, so a reload or a failed one
    // does not hide them, and loading wins over an error. The empty text appears only when none of
    // the three applies.
    if (!rows.isEmpty())
        setCurrentIndex(int(Face::rows));
    else if (loading)
        setCurrentIndex(int(Face::loading));
    else if (!error.isEmpty())
        setCurrentIndex(int(Face::error));
    else
        setCurrentIndex(int(Face::empty));
}

SupportListView::Face SupportListView::face() const
{
    return Face(currentIndex());
}

QString SupportListView::errorText() const
{
    return m_error->text();
}

void SupportListView::changeEvent(QEvent *event)
{
    QStackedWidget::changeEvent(event);
    // Only the ring and the two texts are recoloured here. Dividers get their colour in present()
    // and follow the new theme when the owner presents rows again.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void SupportListView::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_ring->setColor(theme.colorScheme.primary);
    m_error->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
    m_empty->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, semantic.textSecondary));
}

SupportListRow::SupportListRow(const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                               QWidget *trailing, bool tappable, QWidget *parent)
    : TappableCard(tappable ? std::function<void()>([this] { Q_EMIT tapped(); }) : std::function<void()>(), parent)
    , m_iconName(icon)
    , m_subtitleText(subtitle)
{
    setObjectName(key);
    // A row without a tap action shows the normal cursor and is skipped by keyboard focus, which
    // goes to its trailing widget instead.
    if (!tappable) {
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidingLabel(this);
    // Titles can be file names, so markup in them must appear literally instead of being rendered.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFullText(title);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    // Ignoring the width hint keeps a long subtitle from forcing the row wider than the list.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (trailing) {
        // The row takes ownership of the trailing widget, which is then deleted together with it.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    applyTheme();
}

SupportListRow::~SupportListRow() = default;

QString SupportListRow::title() const
{
    return m_title->fullText();
}

void SupportListRow::resizeEvent(QResizeEvent *event)
{
    TappableCard::resizeEvent(event);
    // The cut depends on the label's width, so it is worked out again after each resize.
    elideSubtitle();
}

void SupportListRow::changeEvent(QEvent *event)
{
    TappableCard::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void SupportListRow::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_icon->setPixmap(AppIcons::pixmap(m_iconName, semantic.textSecondary, 24, devicePixelRatioF()));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, semantic.textPrimary));
    m_subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textSecondary));
    // The style sheet set above can change the font and with it the text's width, so this has to
    // come last.
    elideSubtitle();
}

void SupportListRow::elideSubtitle()
{
    // Two lines at most: cut what would not fit into twice the width.
    const QFontMetrics metrics = m_subtitle->fontMetrics();
    // Before the first layout the width may be tiny, and the subtraction below could go negative,
    // so both values are held at 1 or more.
    const int width = qMax(1, m_subtitle->width());
    // The three characters of slack make up for the space that word wrap leaves at the end of the
    // first line. A width of 200 with 6 px characters gives 400 - 18 = 382.
    const int budget = qMax(1, 2 * width - 3 * metrics.averageCharWidth());
    // Cuts from the stored full text and not from the label's own, so that a wider row brings the
    // missing words back.
    m_subtitle->setText(metrics.elidedText(m_subtitleText, Qt::ElideRight, budget));
    m_subtitle->setMaximumHeight(2 * metrics.lineSpacing() + 2);
}

SupportIdentityRow::SupportIdentityRow(const QString &label, const QString &value, QWidget *parent)
    : QLabel(supportIdentityText(label, value), parent)
{
    // Plain text shows the value exactly as it is, and the selection flags below let the user copy
    // it by mouse or keyboard.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

SupportIdentityRow::~SupportIdentityRow() = default;
