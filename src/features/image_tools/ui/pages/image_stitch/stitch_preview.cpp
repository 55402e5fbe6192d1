/*
 * Builds the live preview of the stitch and the bar that holds it. A preview widget is made for
 * one set of images and settings: it computes the layout in the written picture's pixels once, and
 * each resize only rescales it through placeStitchTiles. The bar does not update a preview but
 * replaces it on every setContent call, restyling its header to suit the background at the same
 * time. The full-screen button only emits a signal, and only while something is selected.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_preview.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Widest preview of a column or a grid, and also the width assumed while the widget has none.
constexpr int kMaxLine = 560;
// Thumbnails large enough for the bar's height without visible softening.
constexpr int kThumbnailSide = 480;

} // namespace

// Ends in one of two states: a hint label alone, or a scroll area with the picture block. In the
// hint state m_scroll and m_block stay null, which arrange relies on.
StitchPreviewWidget::StitchPreviewWidget(ProviderContainer &container, const QList<StitchImageItem> &images,
                                         const StitchSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_selected(selectedStitchImages(images))
    , m_settings(settings)
{
    setObjectName(MCPDebugKeys::stitchPreview());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const StitchTone tone = stitchToneFor(settings.backgroundColor);
    if (m_selected.isEmpty()) {
        // An empty list asks for pictures to be added; a list with none selected asks for a
        // selection.
        m_hint = new QLabel(images.isEmpty()
                                ? i18n::tr(&container, QStringLiteral("image_tools.stitch.empty_preview"),
                                           QStringLiteral("添加图片后显示拼接预览"))
                                : i18n::tr(&container, QStringLiteral("image_tools.stitch.select_to_preview"),
                                           QStringLiteral("请选择要拼接的图片")),
                            this);
        m_hint->setObjectName(MCPDebugKeys::stitchPreviewHint());
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setWordWrap(true);
        // With a background colour the secondary tone is readable as it is. Without one, whatever
        // lies behind shows through, so the text gets the stronger tone and a dark backing.
        m_hint->setStyleSheet(
            settings.backgroundColor
                ? QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColor(tone.secondary))
                : QStringLiteral("QLabel { color: %1; background: rgba(0, 0, 0, 120); border-radius: 8px; "
                                 "padding: 6px 12px; }")
                      .arg(cssColor(tone.primary)));
        // Keeps the label no larger than its text, so the backing hugs the words instead of
        // filling the preview.
        m_hint->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        column->addWidget(m_hint, 0, Qt::AlignCenter);
        return;
    }
    m_scroll = new QScrollArea(this);
    // Only a frame around the preview: as a Tab stop it would take the focus with no name or ring.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The block keeps the fixed size that placeStitchTiles gives it; that size against the
    // viewport decides whether there is anything to scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // A row is fitted to the height and can overflow only sideways; a column or a grid is fitted
    // to the width and overflows downwards. The bar of the fitted direction stays off.
    const bool row = settings.direction == QLatin1String("horizontal");
    m_scroll->setVerticalScrollBarPolicy(row ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(row ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_layout = stitchLayoutFor(m_selected, settings);
    m_block = new QWidget;
    m_block->setObjectName(MCPDebugKeys::stitchPreviewBlock());
    // Has Qt paint the style sheet background on this plain widget. The rule set next selects by
    // object name, so the name must be set before it.
    m_block->setAttribute(Qt::WA_StyledBackground);
    m_block->setStyleSheet(stitchCanvasStyle(m_block->objectName(), settings));
    // Tiles are created in the order of m_selected, the list the layout was made from, so tile i
    // belongs to place i. Stretch makes each picture fill its box exactly, leaving the spacing as
    // the only gap.
    for (const StitchImageItem &item : m_selected)
        m_tiles << new StitchPictureView(item.path, StitchPictureView::Fit::stretch, kThumbnailSide, m_block);
    m_scroll->setWidget(m_block);
    column->addWidget(m_scroll);
}

StitchPreviewWidget::~StitchPreviewWidget() = default;

QString StitchPreviewWidget::hintText() const
{
    return m_hint ? m_hint->text() : QString();
}

// mapTo includes the scroll offset and the centring of the block, so the boxes move as the user
// scrolls.
QList<QRect> StitchPreviewWidget::tileRects() const
{
    QList<QRect> rects;
    for (StitchPictureView *tile : m_tiles)
        rects << QRect(tile->mapTo(this, QPoint(0, 0)), tile->size());
    return rects;
}

void StitchPreviewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StitchPreviewWidget::arrange()
{
    if (!m_block)
        return;
    // A width or height of zero would collapse the scale, so 560 and 168 take their place until
    // the widget has a size.
    m_scale = placeStitchTiles(m_tiles, m_block, m_layout, m_settings.direction,
                               QSize(width() > 0 ? width() : kMaxLine, height() > 0 ? height() : 168), kMaxLine);
}

StitchPreviewBar::StitchPreviewBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchPreviewBar());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new QLabel(
        i18n::tr(&container, QStringLiteral("image_tools.stitch.preview_title"), QStringLiteral("拼接预览")), this);
    m_title->setObjectName(MCPDebugKeys::stitchPreviewTitle());
    m_title->setMinimumWidth(40);
    header->addWidget(m_title, 0);
    m_scrollHint = new QLabel(
        i18n::tr(&container, QStringLiteral("image_tools.stitch.scroll_hint"), QStringLiteral("可滚动查看")), this);
    m_scrollHint->setObjectName(MCPDebugKeys::stitchPreviewScrollHint());
    header->addWidget(m_scrollHint);
    header->addStretch(1);
    m_fullscreen = new QPushButton(
        i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_preview"), QStringLiteral("大屏预览")),
        this);
    m_fullscreen->setObjectName(MCPDebugKeys::stitchFullscreenButton());
    m_fullscreen->setCursor(Qt::PointingHandCursor);
    // The button stays enabled without a selection; the press is then simply dropped.
    connect(m_fullscreen, &QPushButton::clicked, this, [this] {
        if (m_hasSelection)
            Q_EMIT fullscreenRequested();
    });
    header->addWidget(m_fullscreen);
    column->addLayout(header);
    // Has to come last, since it styles the title, hint and button made above and adds the first
    // preview to the column. From here on m_preview is set.
    setContent({}, {});
}

StitchPreviewBar::~StitchPreviewBar() = default;

// Refreshes the header and builds a new preview, even if the arguments are unchanged. Pointers
// from preview() or its tiles() therefore go stale with the next call.
void StitchPreviewBar::setContent(const QList<StitchImageItem> &images, const StitchSettings &settings)
{
    m_hasSelection = !selectedStitchImages(images).isEmpty();
    m_fill = settings.backgroundColor;
    m_tone = stitchToneFor(settings.backgroundColor);
    // Without a fill the light tone lands on whatever is behind the bar; a
    // dark backing keeps it readable on a light page too.
    const QString backing = m_fill ? QString()
                                   : QStringLiteral("background: rgba(0, 0, 0, 120); border-radius: 6px; "
                                                    "padding: 1px 6px;");
    m_title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-weight: bold; %2 }").arg(cssColor(m_tone.primary), backing));
    m_scrollHint->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 11px; %2 }").arg(cssColor(m_tone.secondary), backing));
    // On a filled background the chip is a 10% wash of the primary tone. Without a fill it becomes
    // translucent black like the label backing, with the stronger text tone on it.
    QColor chip = m_tone.primary;
    chip.setAlphaF(0.1);
    if (!m_fill)
        chip = QColor(0, 0, 0, 120);
    const QColor chipText = m_fill ? m_tone.secondary : m_tone.primary;
    m_fullscreen->setIcon(AppIcons::icon(QStringLiteral("fullscreen"), chipText, 16));
    m_fullscreen->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                               "border-radius: 12px; padding: 4px 10px; }")
                                    .arg(cssColor(chipText), cssColor(chip)));
    // Elided by the width it gets; the header keeps the chip whole.
    m_title->setToolTip(m_title->text());
    // The constructor installed a QVBoxLayout on this widget, which is what the cast relies on.
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *next = new StitchPreviewWidget(m_container, images, settings, this);
    if (m_preview) {
        column->replaceWidget(m_preview, next);
        // Deletion waits for the event loop, so the old preview is hidden at once to keep it from
        // showing beside the new one.
        m_preview->hide();
        m_preview->deleteLater();
    } else {
        // Reached only by the constructor's call; the stretch of 1 gives the preview the height
        // that the header leaves over.
        column->addWidget(next, 1);
    }
    m_preview = next;
    update();
}

void StitchPreviewBar::fitToArea(const QSize &area)
{
    // A height of zero or less counts as unbounded. The result is cut to whole pixels and fixed,
    // so the surrounding layout cannot stretch the bar.
    setFixedHeight(int(
        stitchPreviewBarHeight(area.height() > 0 ? std::optional<double>(area.height()) : std::nullopt, area.width())));
}

void StitchPreviewBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The fill goes first, as it would cover the divider line along the top edge. With a
    // transparent background no fill is painted.
    if (m_fill)
        painter.fillRect(rect(), *m_fill);
    painter.setPen(m_theme.divider.color);
    painter.drawLine(rect().topLeft(), rect().topRight());
}
