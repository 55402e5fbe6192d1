#pragma once

#include <memory>

// How text sizes follow the operating system's text scale.
class TextScaler
{
public:
    virtual ~TextScaler() = default;
    virtual double scale(double fontSize) const = 0;
    virtual bool equals(const TextScaler &other) const = 0;
    virtual size_t hash() const = 0;
    double textScaleFactor() const { return scale(14) / 14; }
};

using TextScalerPtr = std::shared_ptr<const TextScaler>;

// A fixed factor; factor 1 is the no-scaling scaler.
class LinearTextScaler final : public TextScaler
{
public:
    explicit LinearTextScaler(double factor)
        : m_factor(factor)
    {
    }
    static TextScalerPtr noScaling();

    double scale(double fontSize) const override { return fontSize * m_factor; }
    bool equals(const TextScaler &other) const override;
    size_t hash() const override;
    double factor() const { return m_factor; }

private:
    double m_factor;
};

enum class FontScale { medium };

// Wraps the system's scaler and keeps its result within 0..3 times the size.
class SystemPreferenceTextScaler final : public TextScaler
{
public:
    explicit SystemPreferenceTextScaler(TextScalerPtr system);

    double scale(double fontSize) const override;
    bool equals(const TextScaler &other) const override;
    size_t hash() const override;

    static constexpr double kBaseFactor = 1.0;
    static constexpr double kMaxFactor = 3.0;

private:
    TextScalerPtr m_system;
};

// medium gives the system's scaler itself; other steps wrap it.
TextScalerPtr combineSystemTextScaler(TextScalerPtr system, FontScale step);
// What a view publishes for its subtree: the ambient scaler (or no scaling
// when there is none) combined with the step.
TextScalerPtr publishedTextScaler(const TextScalerPtr &ambient, FontScale step);
