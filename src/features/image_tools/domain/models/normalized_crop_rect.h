#pragma once

// A rectangle in fractions of the picture's width and height.
struct NormalizedCropRect
{
    double left = 0;
    double top = 0;
    double width = 1;
    double height = 1;

    bool operator==(const NormalizedCropRect &) const = default;
};
