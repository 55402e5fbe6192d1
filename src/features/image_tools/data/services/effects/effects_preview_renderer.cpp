#include "features/image_tools/data/services/effects/effects_preview_renderer.h"

#include <cmath>

namespace {

// Painting is fastest from premultiplied pixels (opaque RGB32 is already).
QImage forPainting(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace

EffectsPreviewRenderer::EffectsPreviewRenderer(QImage source)
    : m_source(source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_ARGB32)
                                        : source.convertToFormat(QImage::Format_RGB32))
    , m_paintSource(forPainting(m_source))
{
}

QImage EffectsPreviewRenderer::applyBlur(const QImage &image, const EffectsBlurFilter &blur, double pixelsPerLogical)
{
    // Gaussians in a row make one Gaussian whose variance is their sum, so
    // "radial" costs one blur; only the edges, where the inner pass would lose
    // what the outer one brings back, differ by a little.
    double varianceX = 0, varianceY = 0;
    for (const EffectsBlurPass &pass : blur.passes) {
        varianceX += pass.sigmaX * pass.sigmaX;
        varianceY += pass.sigmaY * pass.sigmaY;
    }
    return RasterFilters::gaussianBlurDecal(image, std::sqrt(varianceX) * pixelsPerLogical,
                                            std::sqrt(varianceY) * pixelsPerLogical);
}

QImage EffectsPreviewRenderer::render(const EffectsPreviewRequest &request)
{
    if (!m_matrixKey || *m_matrixKey != request.matrix) {
        // The matrix works on straight alpha; the identity is the source itself.
        m_matrixOut = RasterFilters::isIdentity(request.matrix)
                          ? m_paintSource
                          : forPainting(RasterFilters::applyColorMatrix(m_source, request.matrix));
        m_matrixKey = request.matrix;
        ++m_matrixRuns;
        m_blurKey.reset();
    }
    if (request.blur.isNone())
        return m_matrixOut;
    const std::pair<EffectsBlurFilter, double> key{request.blur, request.pixelsPerLogical};
    if (!m_blurKey || *m_blurKey != key) {
        m_blurOut = applyBlur(m_matrixOut, request.blur, request.pixelsPerLogical);
        m_blurKey = key;
        ++m_blurRuns;
    }
    return m_blurOut;
}
