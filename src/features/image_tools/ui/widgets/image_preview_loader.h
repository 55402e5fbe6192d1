#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <exception>
#include <optional>

class ProviderContainer;

// A picture for an editor preview: decoded as the tools decode it (JPEG
// upright by its orientation), shrunk to fit maxSide, with its full size.
struct LoadedImagePreview
{
    QImage image;
    int width = 0;
    int height = 0;
};

// Blocking: run it on a worker. None when the bytes are not a picture;
// throws FileSystemError when the file cannot be read and RasterBudgetError
// for a canvas beyond the preview budget.
std::optional<LoadedImagePreview> loadImagePreview(const QString &path, int maxSide = 2048);

struct ImagePreviewLoad
{
    std::optional<LoadedImagePreview> preview;
    // Why there is no preview when reading failed; empty when the bytes were no picture.
    QString error;
};

// loadImagePreview on a worker; never throws.
QCoro::Task<ImagePreviewLoad> loadImagePreviewInBackground(QString path, int maxSide = 2048);

// The text of a load failure for the notice.
QString imageLoadErrorText(const std::exception_ptr &error);
