/*
 * Maps each output format and conversion route to a fixed string, and each format to its file
 * extension.
 */
#include "features/convert/domain/models/image_convert_models.h"

QString toString(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::png:
        return QStringLiteral("ImageOutputFormat.png");
    case ImageOutputFormat::jpg:
        return QStringLiteral("ImageOutputFormat.jpg");
    case ImageOutputFormat::bmp:
        return QStringLiteral("ImageOutputFormat.bmp");
    case ImageOutputFormat::gif:
        return QStringLiteral("ImageOutputFormat.gif");
    case ImageOutputFormat::tiff:
        return QStringLiteral("ImageOutputFormat.tiff");
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer; the
    // result is a null string.
    return {};
}

QString toString(ImageConvertRoute route)
{
    switch (route) {
    case ImageConvertRoute::local:
        return QStringLiteral("ImageConvertRoute.local");
    case ImageConvertRoute::nodeAgent:
        return QStringLiteral("ImageConvertRoute.nodeAgent");
    }
    return {};
}

// The dot is part of the result, unlike the extension in ConvertImageFormatCapability, so adding
// another one would double it.
QString fileExtensionOf(ImageOutputFormat format)
{
    switch (format) {
    case ImageOutputFormat::png:
        return QStringLiteral(".png");
    case ImageOutputFormat::jpg:
        return QStringLiteral(".jpg");
    case ImageOutputFormat::bmp:
        return QStringLiteral(".bmp");
    case ImageOutputFormat::gif:
        return QStringLiteral(".gif");
    case ImageOutputFormat::tiff:
        return QStringLiteral(".tiff");
    }
    return {};
}
