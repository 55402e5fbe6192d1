#pragma once

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <optional>

struct ScreenInfo
{
    QString name;
    QRect geometry;          // logical pixels
    QRect availableGeometry; // without task bars and docks
    qreal devicePixelRatio = 1.0;
    bool primary = false;

    bool operator==(const ScreenInfo &) const = default;
};

// The displays attached now.
class ScreenRetriever
{
public:
    virtual ~ScreenRetriever() = default;

    virtual QList<ScreenInfo> screens() const = 0;
    virtual std::optional<ScreenInfo> primaryScreen() const = 0;
};
