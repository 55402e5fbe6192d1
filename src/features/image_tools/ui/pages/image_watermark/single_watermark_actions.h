#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// A picture chosen for the single watermark page.
struct PickedImage
{
    QString name; // after the last "/"
    QString path;

    bool operator==(const PickedImage &) const = default;
};

// How the single watermark page finds its picture. The searches block (run
// them on a worker); the pickers go through the platform's seam.
class SingleWatermarkActions final
{
public:
    SingleWatermarkActions() = delete;

    // "jpg", "jpeg", "png", "webp", "gif", "bmp".
    static const QStringList &extensions();
    static const QStringList &markExtensions();
    static PickedImage picked(const QString &path);

    // The first dropped file of a supported kind, or a dropped folder's first
    // such direct entry (sub-folders are not searched), links followed.
    static std::optional<PickedImage> resolveDroppedPaths(const QStringList &paths);
    static std::optional<PickedImage> firstPictureIn(const QString &folder);
    static QCoro::Task<std::optional<QString>> pickWatermarkImage();
};
