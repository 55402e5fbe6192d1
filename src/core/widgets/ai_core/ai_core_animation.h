#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace rlottie {
class Animation;
}

// One loaded vector animation, rendered frame by frame into images. Layers
// are addressed by key paths of layer and group names joined with dots.
class LottieAnimation final
{
public:
    ~LottieAnimation();
    LottieAnimation(const LottieAnimation &) = delete;
    LottieAnimation &operator=(const LottieAnimation &) = delete;

    // Null when the file is missing or is not a valid animation.
    static std::unique_ptr<LottieAnimation> load(const QString &path);

    int totalFrames() const;
    double frameRate() const;
    std::chrono::microseconds duration() const;

    // Opacity 0..100 of everything a layer or group draws.
    void setOpacity(const QString &keyPath, double opacity);
    void setStrokeColor(const QString &keyPath, const QColor &color);
    void setFillColor(const QString &keyPath, const QColor &color);

    // The frame scaled to fit the size, premultiplied ARGB.
    QImage render(int frame, const QSize &size);

private:
    explicit LottieAnimation(std::unique_ptr<rlottie::Animation> animation);

    // rlottie keeps the first value set for a path, so each path is bound
    // once to a callback that reads the latest value from here.
    std::shared_ptr<float> &opacitySlot(const std::string &keyPath);
    std::shared_ptr<QColor> &colorSlot(const std::string &keyPath, bool stroke);

    std::unique_ptr<rlottie::Animation> m_animation;
    std::map<std::string, std::shared_ptr<float>> m_opacities;
    std::map<std::string, std::shared_ptr<QColor>> m_strokeColors;
    std::map<std::string, std::shared_ptr<QColor>> m_fillColors;
    // rlottie skips updating a frame it has just drawn at the same size, even
    // when values changed since; a changed value forces the update.
    bool m_changed = false;
    int m_lastFrame = -1;
    QSize m_lastSize;
};
