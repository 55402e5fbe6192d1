#pragma once

#include "features/image_tools/domain/models/image_effect_models.h"
#include "features/image_tools/ui/widgets/single_picture_source.h"

#include <QCoro/QCoroTask>
#include <QtGui/QColor>

#include <optional>

class ImageEffectService;

// The effects page's fourteen adjustment values, as the controls hold them.
struct EffectsAdjustments
{
    double brightness = 0; // -100..100
    double contrast = 0;   // -100..100
    double saturation = 0; // -100..100
    double hue = 0;        // degrees, -180..180
    double gamma = 1.0;    // 0.1..3
    QString filter = QStringLiteral("none");
    double filterIntensity = 100; // percent
    double blurAmount = 0;        // percent
    QString blurType = QStringLiteral("gaussian");
    double sharpenAmount = 0; // percent
    bool enableBorder = false;
    int borderWidth = 10; // 1..50
    QColor borderColor = QColor::fromRgba(0xFFFFFFFF);
    int borderRadius = 0; // 0..100

    bool operator==(const EffectsAdjustments &) const = default;
};

// The effects page's file steps: picking, drops, and what a save hands to
// ImageEffectService.
class EffectsActions final
{
public:
    EffectsActions() = delete;

    // The platform's picker for one picture; none on a cancel.
    static QCoro::Task<std::optional<PickedImage>> pickFile();
    // Blocking (run it on a worker): the first supported dropped file, or a
    // dropped folder's first supported direct entry.
    static std::optional<PickedImage> resolveDroppedPaths(const QStringList &paths);
    // Filter ids to the service's filters; "none" and unknown ids give none.
    static FilterType parseFilter(const QString &id);
    static BlurType parseBlurType(const QString &id);
    // The name's stem + suffix + its extension (".jpg" without one) in the folder.
    static QString outputPathFor(const QString &fileName, const QString &outputDir, const QString &suffix);
    // Everything the service is given, whole values truncated toward zero.
    static ImageEffectParameters parametersFor(const QString &inputPath, const std::optional<QString> &fileName,
                                               const QString &outputDir, const QString &suffix,
                                               const EffectsAdjustments &values);
};
