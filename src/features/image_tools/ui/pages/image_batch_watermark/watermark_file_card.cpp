/*
 * Builds a card from a copy of one file record and paints it: layout and colours are set once in
 * the constructor, while the edge is drawn in paintEvent. A card has no way to take a new status,
 * so a changed file needs a new card. The thumbnail comes from the cache at once or later through
 * a coroutine, and both paths end in showThumbnail. Shade, badge and remove button lie outside the
 * layout, so layoutOverlays places them after each resize.
 */
#include "features/image_tools/ui/pages/image_batch_watermark/watermark_file_card.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The arguments are taken by value so that they live in the coroutine while the load is suspended.
// The card can be deleted in that time, for instance when it scrolls out of the grid. The QPointer
// is then null and show, which holds a bare pointer to the card, is not called.
QCoro::Task<> fetchThumbnail(QPointer<WatermarkFileCard> card, QString path,
                             std::function<void(const std::optional<QImage> &)> show)
{
    auto load = ImageThumbnailCache::load(path);
    const std::optional<QImage> image = co_await load;
    if (card)
        show(image);
}

} // namespace

WatermarkFileCard::WatermarkFileCard(ProviderContainer &container, const ThemeData &theme, BatchWatermarkFile file,
                                     int index, std::optional<int> referenceWidth, std::optional<int> referenceHeight,
                                     bool processing, std::function<void(int)> onRemove, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
    , m_file(std::move(file))
    , m_index(index)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkFileCard());
    // Without a full reference size nothing counts as mismatched. Orientation matters: against 800
    // x 600, a 600 x 800 picture is a mismatch.
    m_mismatched = referenceWidth && referenceHeight
                   && (m_file.width != *referenceWidth || m_file.height != *referenceHeight);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);

    auto *column = new QVBoxLayout(this);
    // Leaves room for the edge, which paintEvent draws up to 2 px wide and which the children
    // would otherwise cover.
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(MCPDebugKeys::watermarkCardPicture());
    m_picture->setAlignment(Qt::AlignCenter);
    // The pixmap is cut to the label's own size, so its size hint must not count in the layout.
    // Otherwise a large pixmap would keep the card from shrinking again.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(m_picture, 1);
    m_caption = new QWidget(this);
    m_caption->setObjectName(MCPDebugKeys::watermarkCardCaption());
    m_caption->setAttribute(Qt::WA_StyledBackground);
    m_caption->setStyleSheet(
        QStringLiteral("#watermark_card_caption { background: %1; }")
            .arg(cssColor(theme.colorScheme.surfaceContainer.isValid() ? theme.colorScheme.surfaceContainer
                                                                       : theme.colorScheme.surface)));
    auto *captionColumn = new QVBoxLayout(m_caption);
    captionColumn->setContentsMargins(8, 6, 8, 6);
    captionColumn->setSpacing(2);
    QLabel *name = makeTextLabel({}, theme.textTheme.bodySmall, theme.colorScheme.onSurface, m_caption);
    name->setObjectName(MCPDebugKeys::watermarkCardName());
    // A long name is clipped instead of widening the card; the tooltip gives the full path.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(m_file.name);
    name->setToolTip(m_file.path);
    QLabel *size = makeTextLabel(sizeText(), theme.textTheme.labelSmall,
                                 m_mismatched ? status.warning : semantic.textSecondary, m_caption);
    size->setObjectName(MCPDebugKeys::watermarkCardSize());
    captionColumn->addWidget(name);
    captionColumn->addWidget(size);
    column->addWidget(m_caption);

    if (m_file.status == BatchWatermarkFile::Status::processing) {
        m_shade = new QWidget(this);
        m_shade->setObjectName(MCPDebugKeys::watermarkCardProcessing());
        m_shade->setAttribute(Qt::WA_StyledBackground);
        m_shade->setStyleSheet(QStringLiteral("#watermark_card_processing { background: rgba(0,0,0,128); }"));
        auto *shadeColumn = new QVBoxLayout(m_shade);
        shadeColumn->addWidget(makeIconLabel(QStringLiteral("autorenew"), Qt::white, 28, m_shade), 0, Qt::AlignCenter);
    } else if (m_file.status == BatchWatermarkFile::Status::success
               || m_file.status == BatchWatermarkFile::Status::failed) {
        const bool ok = m_file.status == BatchWatermarkFile::Status::success;
        m_badge = makeIconLabel(ok ? QStringLiteral("check") : QStringLiteral("close"), Qt::white, 14, this);
        m_badge->setObjectName(ok ? MCPDebugKeys::watermarkCardSuccess() : QStringLiteral("watermark_card_failed"));
        m_badge->setFixedSize(22, 22);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 11px; }")
                                   .arg(cssColor(ok ? status.success : status.error)));
        if (!ok && m_file.error)
            setToolTip(*m_file.error);
    }
    // The index is fixed when the card is built. Once a file before this one is removed, the card
    // would report the wrong position, so later cards have to be rebuilt.
    if (!processing && onRemove) {
        m_remove = makeIconButton(
            QStringLiteral("close"),
            i18n::tr(&container, QStringLiteral("image_tools.common.remove"), QStringLiteral("删除")), Qt::white, this);
        m_remove->setObjectName(MCPDebugKeys::watermarkCardRemove());
        m_remove->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,140); border-radius: 12px; }"));
        m_remove->setFixedSize(24, 24);
        connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove), index] { onRemove(index); });
    }

    // Comes last because showThumbnail lays out the overlays created above. A cached picture is
    // shown right away, so a rebuilt card does not pass through an empty state.
    if (const std::optional<QImage> cached = ImageThumbnailCache::cached(m_file.path))
        showThumbnail(cached);
    else
        fireAndForget(
            fetchThumbnail(this, m_file.path, [this](const std::optional<QImage> &image) { showThumbnail(image); }));
}

WatermarkFileCard::~WatermarkFileCard() = default;

bool WatermarkFileCard::hasRemoveButton() const
{
    return m_remove != nullptr;
}

QString WatermarkFileCard::sizeText() const
{
    return QStringLiteral("%1 x %2").arg(m_file.width).arg(m_file.height);
}

// No image means the load failed. m_image then stays null, so layoutOverlays leaves the icon set
// here alone on later resizes.
void WatermarkFileCard::showThumbnail(const std::optional<QImage> &image)
{
    m_broken = !image;
    m_image = image.value_or(QImage());
    if (m_broken)
        m_picture->setPixmap(
            AppIcons::pixmap(QStringLiteral("broken_image"), ThemeDataVisualX::statusVisual(m_theme).neutral, 40));
    layoutOverlays();
}

void WatermarkFileCard::layoutOverlays()
{
    if (!m_image.isNull() && m_picture->width() > 0 && m_picture->height() > 0) {
        // Scaled to cover the card's width, cut to the picture's area.
        const QSize area = m_picture->size();
        const QImage cover = m_image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The overhang is split evenly between both sides. For a 200 x 150 area, a 400 x 400 image
        // scales to 200 x 200 and the cut starts at (0, 25).
        m_picture->setPixmap(QPixmap::fromImage(cover.copy(
            (cover.width() - area.width()) / 2, (cover.height() - area.height()) / 2, area.width(), area.height())));
    }
    if (m_shade)
        m_shade->setGeometry(rect());
    if (m_badge)
        m_badge->move(width() - m_badge->width() - 8, 8);
    if (m_remove)
        m_remove->move(8, 8);
}

void WatermarkFileCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutOverlays();
}

void WatermarkFileCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    QColor edge = m_theme.divider.color;
    // A size mismatch outranks the run's result, so a mismatched file keeps the warning edge even
    // after success or failure. A processing file keeps the divider colour but gets the thicker
    // line.
    if (m_mismatched)
        edge = status.warning;
    else if (m_file.status == BatchWatermarkFile::Status::success)
        edge = status.success;
    else if (m_file.status == BatchWatermarkFile::Status::failed)
        edge = status.error;
    const bool thin = m_file.status == BatchWatermarkFile::Status::pending && !m_mismatched;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = thin ? 1 : 2;
    painter.setPen(QPen(edge, pen));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the pen. With a 2 px pen it is
    // inset by 1 and the line fills the outer 2 px without being clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 8, 8);
}
