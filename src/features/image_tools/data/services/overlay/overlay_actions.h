#pragma once

#include "features/image_tools/domain/models/overlay_image.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtGui/QImage>

// The overlay composition: stateless and blocking (run it on a worker).
// Failures are thrown: ArgumentError, FileSystemError, FormatError,
// StateError from the encoder or the write.
class OverlayActions final
{
public:
    OverlayActions() = delete;

    // Where a layer of `layer` size lands on a canvas of `canvas` size; any
    // unknown position counts as "center".
    static QPointF calculateOffset(QSize canvas, QSize layer, const QString &position);
    // Composes the layers (index 0 the base) and writes
    // "overlay<suffix>.png" under a free name in outputDir; returns the path.
    static QString doOverlay(const QString &decodeFailedMessage, const QString &position,
                             const QList<OverlayImage> &layers, const QString &outputDir, const QString &suffix);

    // Alpha of every pixel times opacity, rounded half up; gives ARGB32.
    static QImage withOpacity(const QImage &image, double opacity);
    // Straight-alpha source-over of layer onto canvas at `at`, clipped to the
    // canvas. canvas is RGB32 (opaque) or ARGB32.
    static void composite(QImage &canvas, const QImage &layer, QPoint at);
};
