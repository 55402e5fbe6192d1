#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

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

// An encoded image and the file it was read from, which a failure names.
struct PdfImageInput
{
    QString path;
    QByteArray bytes;
};

// A PDF with one page per encoded image, at the exact page size in points.
// JPEG bytes are embedded unchanged and drawn upright by their EXIF
// orientation. Throws UnreadableImageError naming every image it cannot
// decode, a JPEG cut off or damaged among them. Blocking.
QByteArray buildImagesPdf(const QList<PdfImageInput> &images, double pageWidth, double pageHeight);
