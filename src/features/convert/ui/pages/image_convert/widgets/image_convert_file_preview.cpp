/*
 * Shows one chosen file as a small row: a 64-pixel picture box, its name cut to the available
 * width, and its extension. The constructor builds empty labels; setPath fills in the text at once
 * and starts an asynchronous decode whose result arrives later in showThumbnail. A ticket counter
 * links each decode to the path it was started for, so a slow result cannot replace the picture of
 * a newer file. Resizing only cuts the name again and starts no decode.
 */
#include "features/convert/ui/pages/image_convert/widgets/image_convert_file_preview.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/convert.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/ui/widgets/file_drop_zone.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int kSide = 64;

// The parameters are taken by value because a coroutine outlives the caller's statement:
// references to the path or the callback could dangle after the suspension.
QCoro::Task<> loadInto(QPointer<ImageConvertFilePreview> preview, QString path,
                       std::function<void(const std::optional<QImage> &)> done)
{
    // Decoded at twice the box so the cover crop stays sharp.
    auto load = ImageThumbnailCache::load(path, kSide * 2);
    // The widget may be destroyed during this wait. The QPointer then reads as null and the
    // callback is dropped.
    const std::optional<QImage> image = co_await load;
    if (preview)
        done(image);
}

} // namespace

ImageConvertFilePreview::ImageConvertFilePreview(const ThemeData &theme, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    // The theme is needed again after construction, when showThumbnail colours the broken-image
    // box, so the member has to stay up to date.
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageConvertFilePreview());
    setStyleSheet(QStringLiteral("#image_convert_file_preview { background: %1; border-radius: 12px; }")
                      .arg(cssColor(theme.colorScheme.surfaceContainerLow)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(MCPDebugKeys::imageConvertPreviewThumbnail());
    m_thumbnail->setFixedSize(kSide, kSide);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    row->addWidget(m_thumbnail);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // This stretch and the one after the extension share the spare height equally, which keeps the
    // two lines centred beside the picture.
    texts->addStretch();
    m_name = makeTextLabel({}, theme.textTheme.bodyLarge, theme.colorScheme.onSurface, this);
    m_name->setObjectName(MCPDebugKeys::imageConvertPreviewName());
    // With the horizontal policy Ignored, the text's own width does not count in the layout. A
    // long name therefore cannot widen the row, and the cut text cannot change the width it was
    // cut to.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = m_name->font();
    font.setWeight(QFont::DemiBold);
    m_name->setFont(font);
    texts->addWidget(m_name);
    m_extension = makeTextLabel({}, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    m_extension->setObjectName(MCPDebugKeys::imageConvertPreviewExtension());
    texts->addWidget(m_extension);
    texts->addStretch();
    row->addLayout(texts, 1);
}

ImageConvertFilePreview::~ImageConvertFilePreview() = default;

// Setting the same path again does nothing, so a file changed on disk under the same name is not
// decoded anew.
void ImageConvertFilePreview::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    // Only the part after the last dot counts: "photo.tar.gz" gives "GZ", and a name without a dot
    // gives an empty text.
    m_extension->setText(QFileInfo(lastPathSegment(path)).suffix().toUpper());
    elideName();
    m_thumbnail->clear();
    // Both flags stay false until the decode reports back, then showThumbnail sets one of them.
    m_thumbnailShown = false;
    m_brokenShown = false;
    // If file A takes ticket 1 and file B ticket 2, a late result for A compares 1 with 2 and is
    // ignored.
    const int ticket = ++m_ticket;
    QPointer<ImageConvertFilePreview> self(this);
    fireAndForget(loadInto(self, path, [self, ticket](const std::optional<QImage> &image) {
        if (self && self->m_ticket == ticket)
            self->showThumbnail(image);
    }));
}

QString ImageConvertFilePreview::extensionText() const
{
    return m_extension->text();
}

void ImageConvertFilePreview::showThumbnail(const std::optional<QImage> &image)
{
    if (image && !image->isNull()) {
        // Removes the grey box that an earlier undecodable file may have left on the label.
        m_thumbnail->setStyleSheet({});
        m_thumbnail->setPixmap(roundedCoverPixmap(*image, kSide, 8, devicePixelRatioF()));
        m_thumbnailShown = true;
        return;
    }
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    m_thumbnail->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(cssColor(status.neutralContainer)));
    m_thumbnail->setPixmap(AppIcons::pixmap(QStringLiteral("broken_image"), status.neutral, 28, devicePixelRatioF()));
    m_brokenShown = true;
}

void ImageConvertFilePreview::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideName();
}

// Starts from the full name in m_path and not from the label, whose text may already be cut;
// otherwise a widened row could never show the lost letters again. The tooltip keeps the whole
// name. Below 40 pixels of width the text is still cut for 40.
void ImageConvertFilePreview::elideName()
{
    const QString name = lastPathSegment(m_path);
    m_name->setToolTip(name);
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, m_name->width())));
}
