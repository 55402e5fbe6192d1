#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/overlay_image.h"

#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;

// Where each visible layer is painted in a pane of the given size.
struct OverlayPreviewItem
{
    int index = 0;
    QRectF rect;
    double opacity = 1.0;
};

// The live preview: the visible layers over a 10-px checkerboard. The base
// is fitted into the pane (never enlarged) and the further layers are scaled
// by the same factor and placed at the written file's offsets.
class OverlayPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayPreview)

public:
    OverlayPreview(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~OverlayPreview() override;

    void setContent(const QList<OverlayImage> &layers, const QString &position);
    void setDragging(bool dragging);
    // The centred text, or empty while the stack is shown.
    QString message() const;

    static Qt::Alignment overlayDirectionToAlignment(const QString &position);
    static QList<OverlayPreviewItem> layout(const QList<OverlayImage> &layers, const QString &position, QSizeF pane);
    static void paintCheckerboard(QPainter &painter, const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadMissing();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<OverlayImage> m_layers;
    QString m_position;
    bool m_dragging = false;
    QHash<QString, QImage> m_images;
    QLabel *m_message = nullptr;
};
