#pragma once

#include "features/image_tools/domain/models/effects_filter_utils.h"

#include <QtGui/QImage>

#include <optional>

// What one preview frame is made of.
struct EffectsPreviewRequest
{
    ColorMatrix matrix = RasterFilters::identityMatrix();
    EffectsBlurFilter blur;
    // Picture pixels a logical pixel of the screen covers, so the blur's
    // sigmas (logical pixels) land in picture pixels: the device-pixel ratio
    // for a picture shown at its own device size.
    double pixelsPerLogical = 1;

    bool operator==(const EffectsPreviewRequest &) const = default;
};

// The effects editor's preview pipeline over one picture decoded at display
// size: the colour matrix stage is redone only when the matrix changes, the
// blur stage only when the blur, its scale or the matrix output changes.
// Not thread-safe: one render at a time (the page runs one on a worker and
// coalesces the rest). Frames come back premultiplied (or RGB32) for painting.
class EffectsPreviewRenderer final
{
public:
    explicit EffectsPreviewRenderer(QImage source);

    QImage render(const EffectsPreviewRequest &request);
    const QImage &source() const { return m_paintSource; }
    // How often each stage ran, for the tests of the caching.
    int matrixRuns() const { return m_matrixRuns; }
    int blurRuns() const { return m_blurRuns; }

    // The blur alone: its passes composed into one Gaussian, sigmas scaled to
    // picture pixels.
    static QImage applyBlur(const QImage &image, const EffectsBlurFilter &blur, double pixelsPerLogical);

private:
    QImage m_source; // straight alpha, for the matrix
    QImage m_paintSource;
    std::optional<ColorMatrix> m_matrixKey;
    QImage m_matrixOut;
    std::optional<std::pair<EffectsBlurFilter, double>> m_blurKey;
    QImage m_blurOut;
    int m_matrixRuns = 0;
    int m_blurRuns = 0;
};
