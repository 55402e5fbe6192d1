#pragma once

#include <QtCore/QString>

#include <optional>

enum class FilterType { none, vintage, sepia, noir, fade, chrome, instant, mono, tonal };
enum class BlurType { gaussian, motion, radial };

struct ImageEffectParameters
{
    QString inputPath = {};
    std::optional<QString> outputPath = std::nullopt;
    QString suffix = {};
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    int hue = 0;
    double gamma = 1.0;
    FilterType filter = FilterType::none;
    int filterIntensity = 100;
    int blur = 0;
    BlurType blurType = BlurType::gaussian;
    int sharpen = 0;
    bool borderEnabled = false;
    int borderWidth = 10;
    quint32 borderColor = 0xFFFFFFFF;
    int borderRadius = 0;
};

struct ImageEffectResult
{
    bool success = false;
    std::optional<QString> outputPath;
    std::optional<QString> error;

    static ImageEffectResult written(const QString &path) { return {true, path, std::nullopt}; }
    static ImageEffectResult failure(const QString &error) { return {false, std::nullopt, error}; }

    bool operator==(const ImageEffectResult &) const = default;
};
