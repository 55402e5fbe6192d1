/*
 * Shows the joined pictures in a rounded popup centred over a window. The constructor works out
 * the full-size layout and match targets once, then builds the title bar and the content from the
 * copied images and settings. After that only the scale changes: a resize of the window resizes
 * the dialog, and a resize of the dialog or its scroll area leads to arrange(), which places the
 * picture views again. The background, the band behind the title and the outline are painted by
 * the dialog itself, beneath its child widgets.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_fullscreen_preview_dialog.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shared by the clip and the outline in paintEvent(), which must curve alike or the fill would
// show outside the line.
constexpr int kFullscreenRadius = 16;
constexpr int kFullscreenInset = 16;
constexpr int kFullscreenMaxLine = 760;

} // namespace

// The dialog deletes itself on close, so a caller must not keep a plain pointer to it after that.
// The settings and images are copied first because both build steps read the members, and the
// widgets exist before the first resize so that arrange() has something to place.
StitchFullscreenPreviewDialog::StitchFullscreenPreviewDialog(ProviderContainer &container, const ThemeData &theme,
                                                             const QList<StitchImageItem> &images,
                                                             const StitchSettings &settings, QWidget *window)
    : QDialog(window, Qt::Popup | Qt::FramelessWindowHint)
    , m_theme(theme)
    , m_images(images)
    , m_settings(settings)
    , m_window(window)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchFullscreenDialog());
    setAttribute(Qt::WA_DeleteOnClose);
    // Leaves the corners outside the rounded shape see-through; paintEvent() fills only the
    // inside.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    {
        // Both targets and the layout come from all the images passed in, in their original
        // pixels. Nothing here depends on the dialog's size, so a later resize does not have to
        // compute them again.
        std::vector<int> widths, heights;
        for (const StitchImageItem &item : images) {
            widths.push_back(item.width);
            heights.push_back(item.height);
        }
        m_targetWidth = stitchMatchTarget(widths, settings.widthMode);
        m_targetHeight = stitchMatchTarget(heights, settings.heightMode);
        m_layout = stitchLayoutFor(images, settings);
    }

    const StitchTone tone = stitchToneFor(settings.backgroundColor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar(container, tone));
    // The stretch of 1 gives the content all the height the title bar leaves.
    column->addWidget(buildContent(container, tone), 1);

    // A window of 1000 × 700 gives a dialog of 800 × 652, placed 100 to the right of and 24 below
    // the window's top left corner. mapToGlobal() is needed because a popup is positioned in
    // screen coordinates.
    if (window) {
        resize(sizeForWindow(window->size()));
        move(window->mapToGlobal(QPoint((window->width() - width()) / 2, (window->height() - height()) / 2)));
        // Lets eventFilter() follow the window's size. The dialog is also the window's child, so
        // destroying the window destroys the dialog.
        window->installEventFilter(this);
    } else {
        // Without a window a nominal size stands in: 1280 × 850 less 48 each way is 1232 × 802,
        // which the limit turns into 800 × 800. No position is set in this case.
        resize(sizeForWindow({1280, 850}));
    }
}

// The title (direction or grid columns), the picture count and close.
QWidget *StitchFullscreenPreviewDialog::buildTitleBar(ProviderContainer &container, const StitchTone &tone)
{
    // Kept as a member because paintEvent() darkens the area at its geometry when there is no
    // background colour.
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(MCPDebugKeys::stitchFullscreenTitleBar());
    auto *header = new QHBoxLayout(m_titleBar);
    header->setContentsMargins(20, 12, 12, 12);
    header->setSpacing(12);
    QString title;
    if (m_settings.direction == QLatin1String("grid")) {
        title = i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_title_grid"),
                         QStringLiteral("拼接预览 - 网格({columns}列)"),
                         {{QStringLiteral("columns"), m_settings.columns}});
    } else {
        // Any direction other than "grid" and "horizontal" is titled as vertical, in line with
        // buildContent(), which also treats everything but "horizontal" as scrolling downwards.
        const QString direction =
            m_settings.direction == QLatin1String("horizontal")
                ? i18n::tr(&container, QStringLiteral("image_tools.stitch.direction_horizontal"),
                           QStringLiteral("横向"))
                : i18n::tr(&container, QStringLiteral("image_tools.stitch.direction_vertical"), QStringLiteral("纵向"));
        title = i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_title"),
                         QStringLiteral("拼接预览 - {direction}"), {{QStringLiteral("direction"), direction}});
    }
    m_title = new QLabel(title, m_titleBar);
    m_title->setObjectName(MCPDebugKeys::stitchFullscreenTitle());
    // A reader announces the window by its title.
    setWindowTitle(title);
    m_title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 16px; }").arg(cssColor(tone.primary)));
    header->addWidget(m_title);
    m_count = new QLabel(i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_count"),
                                  QStringLiteral("{count} 张图片"), {{QStringLiteral("count"), int(m_images.size())}}),
                         m_titleBar);
    m_count->setObjectName(MCPDebugKeys::stitchFullscreenCount());
    m_count->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(tone.secondary)));
    // The stretch makes the count take the spare width, which pushes the close button to the right
    // edge.
    header->addWidget(m_count, 1);
    m_close = makeIconButton(QStringLiteral("close"),
                             i18n::tr(&container, QStringLiteral("document_tools.close"), QStringLiteral("关闭")),
                             tone.primary, m_titleBar);
    m_close->setObjectName(MCPDebugKeys::stitchFullscreenClose());
    // reject() ends the dialog, and with WA_DeleteOnClose set that also deletes it.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    return m_titleBar;
}

// The joined pictures at their layout, scrolling along the direction; a line
// when nothing is selected.
QWidget *StitchFullscreenPreviewDialog::buildContent(ProviderContainer &container, const StitchTone &tone)
{
    auto *content = new QWidget(this);
    auto *inset = new QVBoxLayout(content);
    inset->setContentsMargins(kFullscreenInset, kFullscreenInset, kFullscreenInset, kFullscreenInset);
    // On this path m_scroll and m_block stay null and m_pictures stays empty; arrange() tests for
    // that, and pictureRects() then returns an empty list.
    if (m_images.isEmpty()) {
        m_empty = new QLabel(
            i18n::tr(&container, QStringLiteral("image_tools.stitch.no_selected"), QStringLiteral("没有选中的图片")),
            content);
        m_empty->setObjectName(MCPDebugKeys::stitchFullscreenEmpty());
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(tone.secondary)));
        inset->addWidget(m_empty);
    } else {
        m_scroll = new QScrollArea(content);
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The block's size follows from the scaled layout, so the scroll area must not stretch it
        // to the viewport. A block smaller than the viewport is centred instead.
        m_scroll->setWidgetResizable(false);
        m_scroll->setAlignment(Qt::AlignCenter);
        // Lets the background painted by the dialog show around the block. The block's own style
        // sheet, set below, takes precedence over this one.
        m_scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        if (m_settings.direction == QLatin1String("horizontal"))
            m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        else
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Created without a parent because setWidget() below takes ownership of it.
        m_block = new QWidget;
        m_block->setObjectName(MCPDebugKeys::stitchFullscreenBlock());
        m_block->setAttribute(Qt::WA_StyledBackground);
        // The object name must be set before this line: the style is built on it as an id
        // selector, which also keeps the background off the picture views inside the block.
        m_block->setStyleSheet(stitchCanvasStyle(m_block->objectName(), m_settings));
        // One view per image, in the same order as the sizes that stitchLayoutFor() handed to the
        // layout. Skipping an image here would shift every later view against its place.
        for (const StitchImageItem &item : m_images)
            m_pictures << new StitchPictureView(item.path, StitchPictureView::Fit::stretch, 800, m_block);
        m_scroll->setWidget(m_block);
        m_scroll->installEventFilter(this); // the content's size is known once the scroll area has it
        inset->addWidget(m_scroll);
    }
    return content;
}

StitchFullscreenPreviewDialog::~StitchFullscreenPreviewDialog() = default;

// Each side is handled on its own: 600 × 400 gives 552 × 352, and a side below 48 gives 0 instead
// of a negative length.
QSize StitchFullscreenPreviewDialog::sizeForWindow(const QSize &window)
{
    return {std::clamp(window.width() - 48, 0, 800), std::clamp(window.height() - 48, 0, 800)};
}

QString StitchFullscreenPreviewDialog::title() const
{
    return m_title->text();
}

QString StitchFullscreenPreviewDialog::countText() const
{
    return m_count->text();
}

QString StitchFullscreenPreviewDialog::emptyText() const
{
    return m_empty ? m_empty->text() : QString();
}

bool StitchFullscreenPreviewDialog::showsCheckerboard() const
{
    // The same test as in paintEvent(): squares are drawn exactly when no background colour is
    // set.
    return !m_settings.backgroundColor.has_value();
}

QList<QRect> StitchFullscreenPreviewDialog::pictureRects() const
{
    QList<QRect> rects;
    for (StitchPictureView *picture : m_pictures)
        rects << picture->geometry();
    return rects;
}

// Watches two objects: the scroll area, to place the pictures again, and the window, to keep the
// dialog sized to it and centred. The events are passed on to the base class, so neither object
// loses its own handling.
bool StitchFullscreenPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the scroll area handles the event, but size() already returns the new
    // value, which is what arrange() reads.
    if (watched == m_scroll && event->type() == QEvent::Resize)
        arrange();
    if (watched == m_window && event->type() == QEvent::Resize) {
        resize(sizeForWindow(m_window->size()));
        move(m_window->mapToGlobal(QPoint((m_window->width() - width()) / 2, (m_window->height() - height()) / 2)));
    }
    return QDialog::eventFilter(watched, event);
}

void StitchFullscreenPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

void StitchFullscreenPreviewDialog::paintEvent(QPaintEvent *)
{
    // The clip keeps the square fills inside the rounded shape. The order matters: background
    // first, then the squares, then the dark band, and the outline last.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kFullscreenRadius, kFullscreenRadius);
    painter.setClipPath(shape);
    if (m_settings.backgroundColor) {
        painter.fillRect(rect(), *m_settings.backgroundColor);
    } else {
        // The base colour under the squares falls back to the plain surface when the theme has no
        // low container colour.
        painter.fillRect(rect(), m_theme.colorScheme.surfaceContainerLow.isValid()
                                     ? m_theme.colorScheme.surfaceContainerLow
                                     : m_theme.colorScheme.surface);
        CheckerboardWidget::paintCheckerboard(painter, QRectF(rect()));
        // The light tone needs a darker band to stay readable over the squares.
        painter.fillRect(m_titleBar->geometry(), QColor(0, 0, 0, 115));
    }
    // The clip runs along the dialog's edge and could cut into the outline, so it is lifted first.
    // Insetting by 0.5 centres the 1 pixel pen on the outermost pixels.
    painter.setClipping(false);
    painter.setPen(QPen(m_theme.divider.color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFullscreenRadius, kFullscreenRadius);
}

// Can run before the content is built and when nothing is selected, hence the null test. Each call
// starts from the unscaled m_layout, so rounding does not add up over many resizes.
void StitchFullscreenPreviewDialog::arrange()
{
    if (!m_scroll || !m_block)
        return;
    m_scale =
        placeStitchTiles(m_pictures, m_block, m_layout, m_settings.direction, m_scroll->size(), kFullscreenMaxLine);
}
