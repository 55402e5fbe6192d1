#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// A picture chosen for a one-picture editor (single watermark, effects).
struct PickedImage
{
    QString name; // after the last "/"
    QString path;

    bool operator==(const PickedImage &) const = default;
};

// How the one-picture editors find their picture. The searches block (run
// them on a worker); the picker goes through the platform's seam.
class SinglePictureSource final
{
public:
    SinglePictureSource() = delete;

    // "jpg", "jpeg", "png", "webp", "gif", "bmp".
    static const QStringList &extensions();
    static PickedImage picked(const QString &path);

    // The first dropped file of a supported kind, or a dropped folder's first
    // such direct entry (sub-folders are not searched), links followed, in
    // the order given.
    static std::optional<PickedImage> resolveDroppedPaths(const QStringList &paths);
    static std::optional<PickedImage> firstPictureIn(const QString &folder);
    // The platform's picker for one file of those kinds; none on a cancel.
    static QCoro::Task<std::optional<PickedImage>> pick();
};
