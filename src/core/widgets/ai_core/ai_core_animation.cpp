#include "core/widgets/ai_core/ai_core_animation.h"

#include <QtCore/QFile>

#include <rlottie.h>

#include <algorithm>
#include <cmath>

LottieAnimation::LottieAnimation(std::unique_ptr<rlottie::Animation> animation)
    : m_animation(std::move(animation))
{
}

LottieAnimation::~LottieAnimation() = default;

std::unique_ptr<LottieAnimation> LottieAnimation::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray json = file.readAll();
    // No shared cache: each player keeps its own overrides.
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(json.toStdString(), path.toStdString(), std::string(), false);
    if (!animation || animation->totalFrame() == 0)
        return nullptr;
    return std::unique_ptr<LottieAnimation>(new LottieAnimation(std::move(animation)));
}

int LottieAnimation::totalFrames() const
{
    return static_cast<int>(m_animation->totalFrame());
}

double LottieAnimation::frameRate() const
{
    return m_animation->frameRate();
}

std::chrono::microseconds LottieAnimation::duration() const
{
    // Frames over rate, as the file states it (rlottie's own figure is one frame short).
    const double rate = m_animation->frameRate();
    return std::chrono::microseconds(rate > 0 ? std::llround(totalFrames() / rate * 1e6) : 0);
}

std::shared_ptr<float> &LottieAnimation::opacitySlot(const std::string &keyPath)
{
    std::shared_ptr<float> &slot = m_opacities[keyPath];
    if (!slot) {
        slot = std::make_shared<float>(100.0f);
        // rlottie leaves transform opacity of layers and groups unapplied, so
        // the opacity goes onto every fill and stroke below the path.
        const std::string below = keyPath + ".**";
        std::shared_ptr<float> value = slot;
        m_animation->setValue<rlottie::Property::FillOpacity>(below,
                                                              [value](const rlottie::FrameInfo &) { return *value; });
        m_animation->setValue<rlottie::Property::StrokeOpacity>(below,
                                                                [value](const rlottie::FrameInfo &) { return *value; });
    }
    return slot;
}

std::shared_ptr<QColor> &LottieAnimation::colorSlot(const std::string &keyPath, bool stroke)
{
    std::shared_ptr<QColor> &slot = (stroke ? m_strokeColors : m_fillColors)[keyPath];
    if (!slot) {
        slot = std::make_shared<QColor>(Qt::white);
        std::shared_ptr<QColor> value = slot;
        auto read = [value](const rlottie::FrameInfo &) {
            return rlottie::Color(static_cast<float>(value->redF()), static_cast<float>(value->greenF()),
                                  static_cast<float>(value->blueF()));
        };
        if (stroke)
            m_animation->setValue<rlottie::Property::StrokeColor>(keyPath, read);
        else
            m_animation->setValue<rlottie::Property::FillColor>(keyPath, read);
    }
    return slot;
}

void LottieAnimation::setOpacity(const QString &keyPath, double opacity)
{
    float &slot = *opacitySlot(keyPath.toStdString());
    const auto value = static_cast<float>(std::clamp(opacity, 0.0, 100.0));
    m_changed = m_changed || slot != value;
    slot = value;
}

void LottieAnimation::setStrokeColor(const QString &keyPath, const QColor &color)
{
    QColor &slot = *colorSlot(keyPath.toStdString(), true);
    m_changed = m_changed || slot != color;
    slot = color;
}

void LottieAnimation::setFillColor(const QString &keyPath, const QColor &color)
{
    QColor &slot = *colorSlot(keyPath.toStdString(), false);
    m_changed = m_changed || slot != color;
    slot = color;
}

QImage LottieAnimation::render(int frame, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size.isEmpty())
        return image;
    const int last = std::max(0, totalFrames() - 1);
    const int wanted = std::clamp(frame, 0, last);
    if (m_changed && wanted == m_lastFrame && size == m_lastSize) {
        // Drawing another frame on a one-pixel surface makes the next draw update.
        quint32 pixel = 0;
        m_animation->renderSync(static_cast<size_t>(wanted == last ? 0 : wanted + 1), rlottie::Surface(&pixel, 1, 1, 4),
                                true);
    }
    m_changed = false;
    m_lastFrame = wanted;
    m_lastSize = size;
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), static_cast<size_t>(image.width()),
                             static_cast<size_t>(image.height()), static_cast<size_t>(image.bytesPerLine()));
    m_animation->renderSync(static_cast<size_t>(wanted), surface, true);
    return image;
}
