#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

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

// A PDF with one page per encoded image, at the exact page size in points.
// Throws ArgumentError for an image it cannot decode. Blocking.
QByteArray buildImagesPdf(const QList<QByteArray> &images, double pageWidth, double pageHeight);
