#pragma once

#include <QtCore/QString>

#include <optional>

// One layer of the overlay tool; the path identifies it on the page.
struct OverlayImage
{
    QString path;
    QString name;
    int width = 0;
    int height = 0;
    double opacity = 1.0;
    bool isVisible = true;

    OverlayImage copyWith(std::optional<bool> visible, std::optional<double> newOpacity = std::nullopt) const
    {
        OverlayImage copy = *this;
        if (visible)
            copy.isVisible = *visible;
        if (newOpacity)
            copy.opacity = *newOpacity;
        return copy;
    }

    bool operator==(const OverlayImage &) const = default;
};
