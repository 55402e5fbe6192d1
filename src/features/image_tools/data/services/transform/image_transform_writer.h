#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtCore/QRect>
#include <QtGui/QImage>

#include <functional>
#include <optional>

// The common path of crop and rotate: decode every frame, change each alike,
// encode by the output path's extension, write under a free name. With a
// region (of the upright picture, from its size) only that part is decoded
// and handed to change.
ImageOutputResult transformImageFile(const QString &inputPath, const std::optional<QString> &outputPath, int quality,
                                     const QString &suffix, const std::function<QImage(const QImage &)> &change,
                                     const std::function<QRect(QSize)> &region = {});
