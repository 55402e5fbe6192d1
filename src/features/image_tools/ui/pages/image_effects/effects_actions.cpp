/*
 * Turns what the effects controls hold into the parameters of one save. The string ids for filter
 * and blur are mapped to enums with a fallback for unknown ids, the output path is built from the
 * input's name, and parametersFor gathers it all in one ImageEffectParameters. Picking and
 * dropping are forwarded to SinglePictureSource. The methods are static and share no changing
 * state.
 */
#include "features/image_tools/ui/pages/image_effects/effects_actions.h"

#include "core/file/lite_output_file_target.h"
#include "features/image_tools/data/services/image_effect_service.h"

#include <QtCore/QDir>

#include <cmath>

QCoro::Task<std::optional<PickedImage>> EffectsActions::pickFile()
{
    auto pick = SinglePictureSource::pick();
    co_return co_await pick;
}

std::optional<PickedImage> EffectsActions::resolveDroppedPaths(const QStringList &paths)
{
    return SinglePictureSource::resolveDroppedPaths(paths);
}

FilterType EffectsActions::parseFilter(const QString &id)
{
    // Built once on the first call. The match is exact and case-sensitive, so "Sepia" falls
    // through to none.
    static const QList<std::pair<QString, FilterType>> filters{
        {QStringLiteral("vintage"), FilterType::vintage}, {QStringLiteral("sepia"), FilterType::sepia},
        {QStringLiteral("noir"), FilterType::noir},       {QStringLiteral("fade"), FilterType::fade},
        {QStringLiteral("chrome"), FilterType::chrome},   {QStringLiteral("instant"), FilterType::instant},
        {QStringLiteral("mono"), FilterType::mono},       {QStringLiteral("tonal"), FilterType::tonal}};
    for (const auto &[name, type] : filters) {
        if (name == id)
            return type;
    }
    return FilterType::none;
}

BlurType EffectsActions::parseBlurType(const QString &id)
{
    if (id == QLatin1String("motion"))
        return BlurType::motion;
    if (id == QLatin1String("radial"))
        return BlurType::radial;
    // Any other id, including an empty one, counts as gaussian, so a blur type is always set.
    return BlurType::gaussian;
}

QString EffectsActions::outputPathFor(const QString &fileName, const QString &outputDir, const QString &suffix)
{
    // The last dot splits the name: "photo.final.png" with suffix "_effect" gives stem
    // "photo.final" and passes "photo.final_effect.png" on. A name without a dot, such as "image",
    // becomes "image_effect.jpg".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QStringLiteral(".jpg") : fileName.mid(dot);
    const QString name =
        LiteOutputFileTarget::normalizeFileName(extension, QStringLiteral("image"), stem + suffix + extension);
    return QDir(outputDir).filePath(name);
}

ImageEffectParameters EffectsActions::parametersFor(const QString &inputPath, const std::optional<QString> &fileName,
                                                    const QString &outputDir, const QString &suffix,
                                                    const EffectsAdjustments &v)
{
    // Drops the fraction on both sides of zero: 12.7 gives 12 and -12.7 gives -12, where rounding
    // down would give -13. Gamma is passed on unconverted because its fraction matters.
    const auto whole = [](double value) { return int(std::trunc(value)); };
    return {.inputPath = inputPath,
            .outputPath = outputPathFor(fileName.value_or(QStringLiteral("image")), outputDir, suffix),
            .suffix = suffix,
            .brightness = whole(v.brightness),
            .contrast = whole(v.contrast),
            .saturation = whole(v.saturation),
            .hue = whole(v.hue),
            .gamma = v.gamma,
            .filter = parseFilter(v.filter),
            .filterIntensity = whole(v.filterIntensity),
            .blur = whole(v.blurAmount),
            .blurType = parseBlurType(v.blurType),
            .sharpen = whole(v.sharpenAmount),
            .borderEnabled = v.enableBorder,
            .borderWidth = v.borderWidth,
            .borderColor = quint32(v.borderColor.rgba()),
            .borderRadius = v.borderRadius};
}
