/*
 * Turns input paths, caught exceptions and colours into the plain answers and user-facing texts
 * the services report, holding no state between calls.
 */
#include "core/raster/image_service_support.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/file/file_read_budget.h"
#include "core/raster/raster_image.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace ImageServiceSupport {

bool inputFileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString missingInputText(const QString &path)
{
    // Asked first because inputFileExists is also false for a folder, which the general text below
    // would call nonexistent.
    if (std::optional<QString> refused = FileReadBudget::refusalText(path))
        return *refused;
    return QStringLiteral("输入文件不存在: ") + path;
}

QString failureText(const std::exception_ptr &error)
{
    // Rethrowing recovers the concrete type; error must hold an exception, since rethrowing a null
    // pointer is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const RasterBudgetError &budget) {
        return budget.message();
    } catch (...) {
        return publicErrorMessage(error);
    }
}

int roundHalfAway(double value)
{
    return int(std::lround(value));
}

QRgb rgbaOf(const QColor &colour)
{
    // 0.5 gives 127.5, so 128; an extended-RGB 1.2 gives 306, clamped to 255.
    const auto byte = [](double f) { return std::clamp(roundHalfAway(f * 255), 0, 255); };
    return qRgba(byte(colour.redF()), byte(colour.greenF()), byte(colour.blueF()), byte(colour.alphaF()));
}

} // namespace ImageServiceSupport
