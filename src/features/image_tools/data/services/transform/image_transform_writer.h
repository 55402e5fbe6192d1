#pragma once

#include "features/image_tools/domain/models/image_output_result.h"

#include <QtGui/QImage>

#include <functional>
#include <optional>

// The common path of crop and rotate: decode every frame, change each alike,
// encode by the output path's extension, write under a free name.
ImageOutputResult transformImageFile(const QString &inputPath, const std::optional<QString> &outputPath, int quality,
                                     const QString &suffix, const std::function<QImage(const QImage &)> &change);
