/*
 * Supplies the parts that pages analysing one picture are built from: a shell with empty, loading
 * and result views, picture and info widgets, a body of two panels, and helpers that read a
 * preview and report a failure. The shell turns drops and button presses into signals and shows
 * the view its owner sets; it reads no picture itself. A preview is read in a coroutine whose
 * result is discarded once the page is gone or its ticket is stale. The widgets that depend on
 * their width decide their arrangement in arrange(), which runs from the constructor and again on
 * each resize.
 */
#include "features/image_tools/ui/widgets/analysis_page_kit.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/focus/focus_return.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/analysis_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/nested_drop_area.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <cmath>

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &analysisPictureFormats()
{
    static const QStringList formats{QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"),
                                     QStringLiteral("BMP"), QStringLiteral("GIF")};
    return formats;
}

// The stack becomes the parent of result, so the shell owns it from here on.
AnalysisPageShell::AnalysisPageShell(ProviderContainer &container, const ThemeData &theme, AnalysisPageOptions options,
                                     QWidget *result, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_options(std::move(options))
{
    keepThemeCurrent(this, m_theme);
    // Must come before the children are named, because their names are built from objectName().
    setObjectName(m_options.objectName);
    // A QWidget subclass does not draw a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    paintThemeBackground({this});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *appBar = ImageToolLayout::buildAppBar(container, theme, {m_options.title, {}, m_options.icon}, this);
    m_clear = ImageToolLayout::addAppBarAction(appBar, QStringLiteral("delete_sweep"), m_options.clearText,
                                               theme.colorScheme.primary);
    if (m_options.clearAsText) {
        m_clear->setText(m_options.clearText);
        m_clear->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    m_clear->setObjectName(objectName() + QStringLiteral("_clear"));
    connect(m_clear, &QToolButton::clicked, this, &AnalysisPageShell::clearRequested);
    column->addWidget(appBar);

    m_views = new QStackedWidget(this);
    m_zone = new ImageDropZone(container, theme, m_options.zone);
    // Stores the zone's pick without emitting; dropped() emits it when the surrounding area
    // reports the drop. The pick must therefore arrive before the area's signal, or dropped()
    // would use the raw first path and the pick would stay behind for the next drop. constFirst()
    // needs a list that is not empty.
    connect(m_zone, &ImageDropZone::filesDropped, this,
            [this](const QStringList &accepted) { m_zoneAccepted = accepted.constFirst(); });
    connect(m_zone, &ImageDropZone::selectImageRequested, this, &AnalysisPageShell::selectImageRequested);
    m_zone->setObjectName(objectName() + QStringLiteral("_drop_zone"));
    m_frame = withPageMargin(m_zone);
    m_frame->setObjectName(objectName() + QStringLiteral("_frame"));
    m_area = new NestedDropArea(m_frame);
    connect(m_area, &NestedDropArea::draggingChanged, this, &AnalysisPageShell::setDragging);
    connect(m_area, &NestedDropArea::filesDropped, this, &AnalysisPageShell::dropped);
    m_area->setObjectName(objectName() + QStringLiteral("_drop_area"));
    // Index 0, View::empty; the loading view and the result follow as 1 and 2. setView() and
    // view() cast between the enum and the stack index, so these additions must keep the order of
    // the enum.
    m_views->addWidget(m_area);

    auto *loading = new QWidget(m_views);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new ProgressRing(theme.colorScheme.primary, 36, 3.5, loading), 0, Qt::AlignHCenter);
    QLabel *loadingText = makeTextLabel(m_options.loadingText, theme.textTheme.bodyMedium,
                                        ThemeDataVisualX::semantic(theme).textSecondary, loading);
    loadingText->setObjectName(objectName() + QStringLiteral("_loading_text"));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addSpacing(12);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch();
    m_views->addWidget(loading);
    m_views->addWidget(result);
    column->addWidget(m_views, 1);
    setView(View::empty);
}

AnalysisPageShell::~AnalysisPageShell() = default;

// Switches the page and takes care of the keyboard focus. Going from empty to loading with the
// focus on the picker button parks it there; going on to result then moves it to the first
// focusable control of that view.
void AnalysisPageShell::setView(View view)
{
    // The stack would give the busy view, which has no control, the focus: a
    // nameless stop a reader speaks. The focus stays on the hidden picker
    // button instead, and the view after it takes it straight from there.
    QWidget *shown = m_views->widget(int(view));
    QWidget *focus = QApplication::focusWidget();
    const bool focusInViews = focus && m_views->isAncestorOf(focus);
    // Parking needs a visible focused widget inside the stack and a new page with nothing to
    // focus. In other cases Qt's own choice of the next focus stands.
    m_parking = focusInViews && focus->isVisible() && !firstFocusableIn(shown);
    // When the stack finds no child to focus it focuses the new page itself; the proxy sends that
    // request back to the widget that already has the focus. It is removed right after the switch,
    // or later focus requests for this page would still go to a control on another one.
    shown->setFocusProxy(m_parking ? focus : nullptr);
    m_views->setCurrentIndex(int(view));
    m_parking = false;
    shown->setFocusProxy(nullptr);
    // Picks up a focus left on a hidden control by an earlier switch. If the new page has no
    // focusable control either, the focus stays where it is.
    QWidget *parked = QApplication::focusWidget();
    if (parked && m_views->isAncestorOf(parked) && !parked->isVisible()) {
        if (QWidget *first = firstFocusableIn(shown))
            first->setFocus(Qt::OtherFocusReason);
    }
    m_clear->setVisible(view != View::empty);
}

// Hiding the focused widget makes Qt ask for the next focus stop, and that request climbs through
// the parents to this shell. During the switch in setView(), a true from
// parkFocusOnHiddenControl() ends the search here; at other times Tab works as usual.
bool AnalysisPageShell::focusNextPrevChild(bool next)
{
    return (m_parking && parkFocusOnHiddenControl()) || QWidget::focusNextPrevChild(next);
}

AnalysisPageShell::View AnalysisPageShell::view() const
{
    return View(m_views->currentIndex());
}

// If the zone stored b.png from a drop of a.txt and b.png, b.png is emitted; the same drop beside
// the zone emits a.txt. An empty list gives an empty path and no signal.
void AnalysisPageShell::dropped(const QStringList &paths)
{
    setDragging(false);
    // The zone has already filtered (and warned about) a drop that landed on it.
    const QString path = !m_zoneAccepted.isEmpty() ? m_zoneAccepted : paths.value(0);
    // Cleared for each drop, or a later one beside the zone would open the earlier picture again.
    m_zoneAccepted.clear();
    if (!path.isEmpty())
        Q_EMIT imageDropped(path);
}

void AnalysisPageShell::setDragging(bool dragging)
{
    // Both the area's signal and dropped() end a drag, so a repeated state stops here and the
    // style sheet is not parsed again.
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    const QColor accent = ThemeDataVisualX::statusVisual(m_theme).warning;
    QColor wash = accent;
    wash.setAlphaF(0.08);
    // The idle rule keeps a transparent border of the same 2 px, so the content does not shift
    // when a drag ends. The id selector keeps the rule off the frame's children.
    m_frame->setStyleSheet(QStringLiteral("#%1 { %2 }")
                               .arg(m_frame->objectName(),
                                    dragging
                                        ? QStringLiteral("border: 2px solid %1; border-radius: 12px; background: %2;")
                                              .arg(cssColor(accent), cssColor(wash))
                                        : QStringLiteral("border: 2px solid transparent;")));
}

CheckerboardView::CheckerboardView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(80, 80);
}

CheckerboardView::~CheckerboardView() = default;

void CheckerboardView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

// Rounds up so that a partial square still counts: 20 gives 29 / 10 = 2, 25 gives 34 / 10 = 3.
// Zero or negative extents give 0.
QSize CheckerboardView::squareCount(const QSize &area)
{
    const auto count = [](int extent) { return extent <= 0 ? 0 : (extent + squareSide - 1) / squareSide; };
    return {count(area.width()), count(area.height())};
}

// Squares that share an edge differ: (0, 0) and (1, 1) have even sums and take shade 300, (1, 0)
// has an odd one and takes 100.
QColor CheckerboardView::squareColor(int column, int row)
{
    return StatusColors::shade((column + row) % 2 == 0 ? 300 : 100);
}

// Needs no widget, so the result can be examined without showing anything. Squares that reach past
// the right or bottom edge are clipped by the canvas.
QImage CheckerboardView::render(const QSize &area, const QImage &picture)
{
    QImage canvas(area, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QSize squares = squareCount(area);
    for (int row = 0; row < squares.height(); ++row) {
        for (int column = 0; column < squares.width(); ++column)
            painter.fillRect(column * squareSide, row * squareSide, squareSide, squareSide, squareColor(column, row));
    }
    if (!picture.isNull()) {
        // Small pictures are enlarged too. A picture of 400 × 200 in an area of 100 × 100 becomes
        // 100 × 50 and starts at (0, 25), leaving squares visible above and below.
        const QSize fitted = picture.size().scaled(area, Qt::KeepAspectRatio);
        const QRect target(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    return canvas;
}

// The whole canvas is rendered again for each paint event; nothing is cached between them.
void CheckerboardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, render(size(), m_image));
}

FittedPictureView::FittedPictureView(const ThemeData &theme, const QString &placeholderText, QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(80, 80);
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(MCPDebugKeys::picturePlaceholder());
    auto *column = new QVBoxLayout(m_placeholder);
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    column->addStretch();
    column->addWidget(makeIconLabel(QStringLiteral("broken_image"), muted, 48, m_placeholder), 0, Qt::AlignHCenter);
    QLabel *text = makeTextLabel(placeholderText, theme.textTheme.bodyMedium, muted, m_placeholder);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    // Hidden until setImage() delivers a null picture that is not loading, so a new view is blank
    // instead of looking like a failure.
    m_placeholder->hide();
}

FittedPictureView::~FittedPictureView() = default;

// Gives three states: a picture is drawn, a null one while loading leaves the view blank, and a
// null one after loading shows the placeholder.
void FittedPictureView::setImage(const QImage &image, bool loading)
{
    m_image = image;
    m_loading = loading;
    m_placeholder->setVisible(!loading && image.isNull());
    update();
}

// isHidden() reflects the widget's own hide and show state, so the answer also holds while this
// view or its page is not on screen; isVisible() would be false there.
bool FittedPictureView::showsPlaceholder() const
{
    return !m_placeholder->isHidden();
}

void FittedPictureView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_image);
}

SelectableInfoRow::SelectableInfoRow(const ThemeData &theme, const QString &name, const QString &value, double factor,
                                     double minNameWidth, double maxNameWidth, QWidget *parent)
    : QWidget(parent)
    , m_factor(factor)
    , m_min(minNameWidth)
    , m_max(maxNameWidth)
{
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_name = makeTextLabel(name, theme.textTheme.bodyMedium, ThemeDataVisualX::semantic(theme).textSecondary, this);
    m_name->setObjectName(MCPDebugKeys::infoRowName());
    m_name->setWordWrap(true);
    m_value = makeTextLabel(value, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_value->setObjectName(MCPDebugKeys::infoRowValue());
    // Keeps text that looks like markup literal; the label would otherwise detect it and render it
    // as rich text.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(true);
    // Selectable text brings the platform's copy menu.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_layout->addWidget(m_name, 0, Qt::AlignTop);
    m_layout->addWidget(m_value, 1, Qt::AlignTop);
    arrange();
}

SelectableInfoRow::~SelectableInfoRow() = default;

// Side by side, the fixed width set in arrange() is also the maximum width. Stacked, that maximum
// is QWIDGETSIZE_MAX and says nothing, so the row's width is returned.
int SelectableInfoRow::nameWidth() const
{
    return m_stacked ? width() : m_name->maximumWidth();
}

QString SelectableInfoRow::name() const
{
    return m_name->text();
}

QString SelectableInfoRow::value() const
{
    return m_value->text();
}

void SelectableInfoRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SelectableInfoRow::arrange()
{
    const double rowWidth = width();
    // 599 stacks and 600 goes side by side.
    m_stacked = rowWidth < 600;
    if (m_stacked) {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->setSpacing(4);
        // Undoes the fixed width of the other mode; without this a row that became narrow would
        // keep its name at the old column width.
        m_name->setMinimumWidth(0);
        m_name->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->setSpacing(12);
        // A factor of 0.25 in a row of 800 gives 200, which stands if it lies between the two
        // limits.
        const int nameWidth =
            int(std::lround(AppLayoutConstraints::proportionalWidth(rowWidth, m_factor, m_min, m_max)));
        m_name->setFixedWidth(nameWidth);
    }
}

// The rule selects by id, so it takes effect on a widget that carries exactly this object name. A
// theme without a valid card fill falls back to the surface colour.
QString analysisCardStyle(const QString &objectName, const ThemeData &theme)
{
    const QColor fill = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
        .arg(objectName, cssColor(fill), cssColor(theme.divider.color));
}

// The card becomes the parent of content. Without a parent argument the caller owns the returned
// card until it is placed in a layout or given a parent.
QWidget *makeAnalysisSection(const ThemeData &theme, const QString &objectName, const QString &icon,
                             const QString &title, QWidget *content, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setStyleSheet(analysisCardStyle(objectName, theme));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeIconLabel(icon, theme.colorScheme.primary, 20, card));
    QLabel *titleLabel = makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, card);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    header->addWidget(titleLabel, 1);
    column->addLayout(header);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, card));
    column->addWidget(content);
    return card;
}

namespace {

// The scroll area takes ownership of content but has no parent itself, so the caller must add it
// to a layout or a stack.
QScrollArea *transparentScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    // Keeps the scroll area out of the Tab order, so that Tab goes straight to the controls
    // inside.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so labels wrap to it; with the horizontal bar off,
    // anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector reaches the content, which is a child of the viewport and so a
    // grandchild of the scroll area.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// Builds two empty frames, halves as page 0 and the scrolling column as page 1. The same two
// panels move between them, so they keep their state when the mode changes; the arrange() at the
// end places them for the first time.
HalvesOrColumnView::HalvesOrColumnView(QWidget *first, QWidget *second,
                                       std::function<double(const QSize &)> firstHeight, QWidget *parent)
    : QWidget(parent)
    , m_first(first)
    , m_second(second)
    , m_firstHeight(std::move(firstHeight))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_modes = new QStackedWidget(this);
    layout->addWidget(m_modes);

    auto *halves = new QWidget;
    m_halves = new QHBoxLayout(halves);
    m_halves->setSpacing(16);
    auto *secondHolder = new QWidget;
    m_secondColumn = new QVBoxLayout(secondHolder);
    m_secondColumn->setContentsMargins(0, 0, 4, 0);
    // The stretch takes the spare height, which keeps the second panel at the top; arrange()
    // inserts the panel at index 0, ahead of it.
    m_secondColumn->addStretch();
    m_halves->addWidget(transparentScroll(secondHolder), 1);
    m_modes->addWidget(halves);

    auto *columnHolder = new QWidget;
    m_column = new QVBoxLayout(columnHolder);
    m_column->setSpacing(16);
    m_column->addStretch();
    m_modes->addWidget(transparentScroll(columnHolder));
    arrange();
}

HalvesOrColumnView::~HalvesOrColumnView() = default;

void HalvesOrColumnView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void HalvesOrColumnView::arrange()
{
    const double width = this->width();
    const bool sideBySide = AppLayoutConstraints::isMediumOrWider(width);
    const int padding = int(AppLayoutConstraints::pagePadding(width));
    m_halves->setContentsMargins(padding, padding, padding, padding);
    m_column->setContentsMargins(padding, padding, padding, padding);
    // m_arranged forces the first pass: in a narrow view the mode equals the initial false, and
    // the panels would otherwise not be placed at all.
    if (!m_arranged || sideBySide != m_sideBySide) {
        m_arranged = true;
        m_sideBySide = sideBySide;
        // removeWidget() does nothing for a widget the layout does not hold, so all three are
        // tried without tracking where each panel is.
        for (QBoxLayout *layout : {m_halves, m_secondColumn, m_column}) {
            layout->removeWidget(m_first);
            layout->removeWidget(m_second);
        }
        if (sideBySide) {
            m_halves->insertWidget(0, m_first, 1);
            m_secondColumn->insertWidget(0, m_second);
            // Lifts the fixed height left by the column mode, so the first panel can fill its half
            // again.
            m_first->setMinimumHeight(0);
            m_first->setMaximumHeight(QWIDGETSIZE_MAX);
        } else {
            m_column->insertWidget(0, m_first);
            m_column->insertWidget(1, m_second);
        }
        m_modes->setCurrentIndex(sideBySide ? 0 : 1);
    }
    // Runs on each resize, not just on a change of mode, because the height is computed from the
    // view's current size.
    if (!sideBySide)
        m_first->setFixedHeight(int(std::lround(m_firstHeight(size()))));
}

namespace {

// The parameters are taken by value because the coroutine goes on after its caller has returned.
// The QPointer turns null when the page is destroyed.
QCoro::Task<> readAnalysisPreview(QPointer<QObject> page, QString path, LatestRequestGuard::Ticket ticket, int maxSide,
                                  std::function<void(const QImage &)> show)
{
    auto load = loadImagePreviewInBackground(path, maxSide);
    const ImagePreviewLoad loaded = co_await load;
    // Has to follow the wait directly: the page can close or a newer request can start meanwhile,
    // and show would then act for a dead page or replace the newer picture.
    if (!page || !ticket.isCurrent())
        co_return;
    // A failed read still calls show, with a null image, so the page can leave its loading state.
    show(loaded.preview ? loaded.preview->image : QImage());
}

} // namespace

// Returns without waiting for the picture; show is called later, or not at all if the result is
// dropped.
void showAnalysisPreview(QObject *page, QString path, LatestRequestGuard::Ticket ticket, int maxSide,
                         std::function<void(const QImage &)> show)
{
    fireAndForget(readAnalysisPreview(page, std::move(path), std::move(ticket), maxSide, std::move(show)));
}

// The text from unreadableText() does not replace the page's sentence but fills its {error} slot;
// when there is none, the failure text goes in unchanged.
void reportAnalysisFailure(ProviderContainer &container, AnalysisFailureText failed, const QString &path,
                           const QString &failure)
{
    container.notifier(appFeedbackProvider)
        .localFailure(analysisText(
            container, failed.key, failed.fallback,
            {{QStringLiteral("error"), PictureFailure::unreadableText(container, failure, path).value_or(failure)}}));
}
