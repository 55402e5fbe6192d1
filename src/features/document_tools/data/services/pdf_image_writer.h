#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <array>

// Where an image goes on a page: the whole image visible at its aspect
// ratio, centred inside 20 pt margins (PDF coordinates, origin bottom left).
struct ImagePlacement
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

ImagePlacement placeImage(double pageWidth, double pageHeight, double imageWidth, double imageHeight);

// The drawing matrix (a b c d e f) that shows an image with the given EXIF
// orientation upright in the placement box.
std::array<double, 6> imageMatrix(const ImagePlacement &at, int orientation);

// A PDF with one page per encoded image, at the exact page size in points.
// JPEG bytes are embedded unchanged and drawn upright by their EXIF
// orientation. Throws ArgumentError for an image it cannot decode or a JPEG
// that is cut off or damaged. Blocking.
QByteArray buildImagesPdf(const QList<QByteArray> &images, double pageWidth, double pageHeight);
