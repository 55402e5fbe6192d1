#include "features/image_tools/ui/pages/image_stitch/stitch_fullscreen_preview_dialog.h"

#include "core/i18n/language_providers.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_picture_view.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/image_tool_style.h"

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

namespace {

constexpr int kRadius = 16;
constexpr int kInset = 16;
constexpr int kMaxLine = 760;

// A picture's box: the targets where set (the other side in proportion),
// else its own size within the limits (0: none).
QSize boxFor(const StitchImageItem &item, std::optional<int> targetWidth, std::optional<int> targetHeight,
             int maxWidth, int maxHeight)
{
    const double w = std::max(1, item.width);
    const double h = std::max(1, item.height);
    if (targetWidth && targetHeight)
        return {*targetWidth, *targetHeight};
    if (targetWidth)
        return {*targetWidth, std::max(1, int(std::lround(*targetWidth * h / w)))};
    if (targetHeight)
        return {std::max(1, int(std::lround(*targetHeight * w / h))), *targetHeight};
    double scale = 1;
    if (maxHeight > 0 && h > maxHeight)
        scale = maxHeight / h;
    if (maxWidth > 0 && w > maxWidth)
        scale = maxWidth / w;
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

} // namespace

StitchFullscreenPreviewDialog::StitchFullscreenPreviewDialog(ProviderContainer &container, const ThemeData &theme,
                                                             const QList<StitchImageItem> &images,
                                                             const StitchSettings &settings, QWidget *window)
    : QDialog(window, Qt::Popup | Qt::FramelessWindowHint)
    , m_theme(theme)
    , m_images(images)
    , m_settings(settings)
    , m_window(window)
{
    setObjectName(QStringLiteral("stitch_fullscreen_dialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    if (settings.widthMode != QLatin1String("none") || settings.heightMode != QLatin1String("none")) {
        m_targetWidth = stitchDialogTarget(images, settings.widthMode, true);
        m_targetHeight = stitchDialogTarget(images, settings.heightMode, false);
    }

    const StitchTone tone = stitchToneFor(settings.backgroundColor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("stitch_fullscreen_title_bar"));
    auto *header = new QHBoxLayout(m_titleBar);
    header->setContentsMargins(20, 12, 12, 12);
    header->setSpacing(12);
    QString title;
    if (settings.direction == QLatin1String("grid")) {
        title = i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_title_grid"),
                         QStringLiteral("拼接预览 - 网格({columns}列)"), {{QStringLiteral("columns"), settings.columns}});
    } else {
        const QString direction = settings.direction == QLatin1String("horizontal")
                                      ? i18n::tr(&container, QStringLiteral("image_tools.stitch.direction_horizontal"),
                                                 QStringLiteral("横向"))
                                      : i18n::tr(&container, QStringLiteral("image_tools.stitch.direction_vertical"),
                                                 QStringLiteral("纵向"));
        title = i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_title"),
                         QStringLiteral("拼接预览 - {direction}"), {{QStringLiteral("direction"), direction}});
    }
    m_title = new QLabel(title, m_titleBar);
    m_title->setObjectName(QStringLiteral("stitch_fullscreen_title"));
    m_title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; font-size: 16px; }")
                               .arg(cssColor(tone.primary)));
    header->addWidget(m_title);
    m_count = new QLabel(i18n::tr(&container, QStringLiteral("image_tools.stitch.fullscreen_count"),
                                  QStringLiteral("{count} 张图片"), {{QStringLiteral("count"), int(images.size())}}),
                         m_titleBar);
    m_count->setObjectName(QStringLiteral("stitch_fullscreen_count"));
    m_count->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(tone.secondary)));
    header->addWidget(m_count, 1);
    m_close = makeIconButton(QStringLiteral("close"),
                             i18n::tr(&container, QStringLiteral("document_tools.close"), QStringLiteral("关闭")),
                             tone.primary, m_titleBar);
    m_close->setObjectName(QStringLiteral("stitch_fullscreen_close"));
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    column->addWidget(m_titleBar);

    auto *content = new QWidget(this);
    auto *inset = new QVBoxLayout(content);
    inset->setContentsMargins(kInset, kInset, kInset, kInset);
    if (images.isEmpty()) {
        m_empty = new QLabel(i18n::tr(&container, QStringLiteral("image_tools.stitch.no_selected"),
                                      QStringLiteral("没有选中的图片")),
                             content);
        m_empty->setObjectName(QStringLiteral("stitch_fullscreen_empty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(cssColor(tone.secondary)));
        inset->addWidget(m_empty);
    } else {
        m_scroll = new QScrollArea(content);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(false);
        m_scroll->setAlignment(Qt::AlignCenter);
        m_scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        if (settings.direction == QLatin1String("grid"))
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_block = new QWidget;
        m_block->setObjectName(QStringLiteral("stitch_fullscreen_block"));
        const bool matching = settings.widthMode != QLatin1String("none") || settings.heightMode != QLatin1String("none");
        const auto fit = settings.direction == QLatin1String("grid") || matching ? StitchPictureView::Fit::cover
                                                                                  : StitchPictureView::Fit::contain;
        for (const StitchImageItem &item : images)
            m_pictures << new StitchPictureView(item.path, fit, 800, m_block);
        m_scroll->setWidget(m_block);
        m_scroll->installEventFilter(this); // the content's size is known once the scroll area has it
        inset->addWidget(m_scroll);
    }
    column->addWidget(content, 1);

    if (window) {
        resize(sizeForWindow(window->size()));
        move(window->mapToGlobal(QPoint((window->width() - width()) / 2, (window->height() - height()) / 2)));
        window->installEventFilter(this);
    } else {
        resize(sizeForWindow({1280, 850}));
    }
}

StitchFullscreenPreviewDialog::~StitchFullscreenPreviewDialog() = default;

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
    return !m_settings.backgroundColor.has_value();
}

QList<QRect> StitchFullscreenPreviewDialog::pictureRects() const
{
    QList<QRect> rects;
    for (StitchPictureView *picture : m_pictures)
        rects << picture->geometry();
    return rects;
}

bool StitchFullscreenPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        arrange();
    if (watched == m_window && event->type() == QEvent::Resize) {
        resize(sizeForWindow(m_window->size()));
        move(m_window->mapToGlobal(
            QPoint((m_window->width() - width()) / 2, (m_window->height() - height()) / 2)));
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(shape);
    if (m_settings.backgroundColor) {
        painter.fillRect(rect(), *m_settings.backgroundColor);
    } else {
        painter.fillRect(rect(), m_theme.colorScheme.surfaceContainerLow.isValid() ? m_theme.colorScheme.surfaceContainerLow
                                                                                    : m_theme.colorScheme.surface);
        CheckerboardWidget::paintCheckerboard(painter, QRectF(rect()));
        // The light tone needs a darker band to stay readable over the squares.
        painter.fillRect(m_titleBar->geometry(), QColor(0, 0, 0, 115));
    }
    painter.setClipping(false);
    painter.setPen(QPen(m_theme.divider.color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void StitchFullscreenPreviewDialog::arrange()
{
    if (!m_scroll || !m_block)
        return;
    const int W = std::max(1, m_scroll->width());
    const int H = std::max(1, m_scroll->height());
    const int spacing = m_settings.spacing;
    if (m_settings.direction == QLatin1String("grid")) {
        const int columns = std::max(1, m_settings.columns);
        const int side = std::max(24, (std::min(W, kMaxLine) - spacing * (columns - 1)) / columns);
        for (qsizetype i = 0; i < m_pictures.size(); ++i)
            m_pictures[i]->setGeometry(int(i % columns) * (side + spacing), int(i / columns) * (side + spacing),
                                       side, side);
        const int rows = int((m_pictures.size() + columns - 1) / columns);
        m_block->setFixedSize(columns * side + spacing * (columns - 1), rows * side + spacing * (rows - 1));
        return;
    }
    const bool row = m_settings.direction == QLatin1String("horizontal");
    const int maxWidth = row ? 0 : std::min(W, kMaxLine);
    const int maxHeight = row ? H : 0;
    QList<QSize> boxes;
    int along = 0, across = 0;
    for (const StitchImageItem &item : m_images) {
        const QSize box = boxFor(item, m_targetWidth, m_targetHeight, maxWidth, maxHeight);
        boxes << box;
        along += row ? box.width() : box.height();
        across = std::max(across, row ? box.height() : box.width());
    }
    along += spacing * int(boxes.size() - 1);
    int offset = 0;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QSize box = boxes[i];
        if (row)
            m_pictures[i]->setGeometry(offset, (across - box.height()) / 2, box.width(), box.height());
        else
            m_pictures[i]->setGeometry((across - box.width()) / 2, offset, box.width(), box.height());
        offset += (row ? box.width() : box.height()) + spacing;
    }
    m_block->setFixedSize(row ? QSize(along, across) : QSize(across, along));
}
