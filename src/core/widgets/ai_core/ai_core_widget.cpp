#include "core/widgets/ai_core/ai_core_widget.h"

#include "core/debug/keys/core.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/ai_core/ai_core_animation.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtSvg/QSvgRenderer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace {

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

struct StateEntry
{
    AiCoreState state;
    const char *key;
    const char *fallback;
    const char *icon;
};

// Label keys, fallbacks and icons of the nine states.
const StateEntry kStates[] = {
    {AiCoreState::unavailable, "app.ai_core.state.unavailable", "AI Core 状态暂不可用", "cloud_off"},
    {AiCoreState::idle, "app.ai_core.state.idle", "AI Core 空闲", "pause_circle_outline"},
    {AiCoreState::listening, "app.ai_core.state.listening", "正在聆听", "mic"},
    {AiCoreState::thinking, "app.ai_core.state.thinking", "正在思考", "more_horiz"},
    {AiCoreState::executing, "app.ai_core.state.executing", "正在执行任务", "build"},
    {AiCoreState::network, "app.ai_core.state.network", "正在连接云端服务", "cloud_sync"},
    {AiCoreState::localGpu, "app.ai_core.state.local_gpu", "正在使用本机 GPU", "memory"},
    {AiCoreState::success, "app.ai_core.state.success", "任务已完成", "check_circle"},
    {AiCoreState::error, "app.ai_core.state.error", "任务未完成", "warning"},
};

QColor stateColor(const ThemeData &theme, AiCoreState state)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const ColorScheme &scheme = theme.colorScheme;
    switch (state) {
    case AiCoreState::unavailable:
        return status.neutral;
    case AiCoreState::idle:
    case AiCoreState::thinking:
        return scheme.primary;
    case AiCoreState::listening:
        return status.info;
    case AiCoreState::executing:
        return scheme.secondary;
    case AiCoreState::network:
        return scheme.tertiary;
    case AiCoreState::localGpu:
        return status.warning;
    case AiCoreState::success:
        return status.success;
    case AiCoreState::error:
        return status.error;
    }
    return scheme.primary;
}

// A child layer that paints through a callback and ignores the pointer.
class PaintedLayer final : public QWidget
{
public:
    PaintedLayer(QWidget *parent, const QString &key, std::function<void(QPainter &, const QRect &)> paint)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_paint(painter, rect());
    }

private:
    std::function<void(QPainter &, const QRect &)> m_paint;
};

void paintFallbackBox(QPainter &painter, const QRect &area, const ThemeData &theme, double radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colorScheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(area), radius, radius);
    const int icon = std::max(1, area.width() / 2);
    painter.drawPixmap(area.center().x() - icon / 2 + 1, area.center().y() - icon / 2 + 1,
                       AppIcons::pixmap(QStringLiteral("memory"), theme.colorScheme.primary, icon));
}

const QImage &brandImage()
{
    static const QImage image(kAiCoreBrandImagePath);
    return image;
}

} // namespace

AiCorePresentation aiCorePresentationOf(const ThemeData &theme, AiCoreState state, ProviderContainer *container)
{
    for (const StateEntry &entry : kStates)
        if (entry.state == state)
            return {i18n::tr(container, QString::fromLatin1(entry.key), QString::fromUtf8(entry.fallback)),
                    QString::fromLatin1(entry.icon), stateColor(theme, state)};
    return {};
}

AiCoreWidget::AiCoreWidget(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_controller(m_options.now ? m_options.now : [] {
        return std::chrono::duration_cast<AiCoreController::Microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    })
{
    setObjectName(MCPDebugKeys::aiCore());
    setFixedSize(m_options.size, m_options.size);
    // Repainted on its own, apart from its surroundings.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        if (m_animationLayer)
            m_animationLayer->update();
        updateTicker();
    });
    m_animation = LottieAnimation::load(m_options.animationPath);
    if (m_animation)
        m_controller.attachComposition(m_animation->duration());
    rebuildLayers();
    replay();
}

AiCoreWidget::~AiCoreWidget() = default;

void AiCoreWidget::setState(AiCoreState state)
{
    if (state == m_options.state)
        return;
    m_options.state = state;
    rebuildLayers();
    replay();
}

void AiCoreWidget::setActivity(double activity)
{
    if (activity == m_options.activity)
        return;
    m_options.activity = activity;
    replay();
    update();
}

void AiCoreWidget::setAnimationsDisabled(bool disabled)
{
    m_animationsDisabled = disabled;
    rebuildLayers();
    replay();
}

void AiCoreWidget::setHighContrast(bool highContrast)
{
    m_highContrast = highContrast;
    rebuildLayers();
    replay();
}

bool AiCoreWidget::isFlat() const
{
    return m_options.state == AiCoreState::unavailable || m_animationsDisabled || m_highContrast;
}

bool AiCoreWidget::animate() const
{
    return !(!m_options.animated || m_animationsDisabled || m_highContrast
             || m_options.state == AiCoreState::unavailable || m_options.state == AiCoreState::error);
}

void AiCoreWidget::replay()
{
    // Nothing plays before the animation has loaded.
    if (!m_animation)
        return;
    m_controller.play(m_options.state, animate(), m_options.activity);
    updateTicker();
    update();
}

void AiCoreWidget::updateTicker()
{
    const bool run = isVisible() && m_animationLayer && m_controller.isAnimating();
    if (run && !m_ticker->isActive())
        m_ticker->start();
    else if (!run && m_ticker->isActive())
        m_ticker->stop();
}

double AiCoreWidget::glowOpacity() const
{
    return isFlat() ? 0.0 : 0.18 + 0.22 * clamp01(m_options.activity);
}

int AiCoreWidget::currentFrame() const
{
    if (!m_animation)
        return 0;
    const double frame = m_controller.value() * AiCoreController::kTimelineFrames;
    return std::clamp(static_cast<int>(std::floor(frame)), 0, std::max(0, m_animation->totalFrames() - 1));
}

void AiCoreWidget::applyOverrides(double progress)
{
    const AiCoreState state = m_options.state;
    const double a = clamp01(m_options.activity);
    LottieAnimation &anim = *m_animation;
    for (int i = 0; i < 4; ++i) {
        anim.setOpacity(QStringLiteral("signal left %1.signal point").arg(i + 1),
                        aiCoreLeftSignalOpacity(state, i, progress));
        anim.setOpacity(QStringLiteral("signal right %1.signal point").arg(i + 1),
                        aiCoreRightSignalOpacity(state, i, progress));
    }
    for (int i = 0; i < 8; ++i)
        anim.setOpacity(QStringLiteral("signal bottom %1.signal point").arg(i + 1),
                        aiCoreBottomSignalOpacity(state, i, a));
    const QColor traffic = aiCoreTrafficColor();
    for (const char *kind : {"upload", "download"}) {
        for (int i = 0; i < 8; ++i) {
            const QString layer = QStringLiteral("cloud %1 %2").arg(QString::fromLatin1(kind)).arg(i + 1);
            anim.setOpacity(layer + QStringLiteral(".cloud signal point"), 0);
            anim.setFillColor(layer + QStringLiteral(".cloud signal point.cloud signal core.cloud signal fill"),
                              traffic);
        }
    }
    anim.setOpacity(QStringLiteral("cloud traffic glow.traffic glow"), 0);
    for (const char *edge : {"traffic outer", "traffic edge"})
        anim.setStrokeColor(
            QStringLiteral("cloud traffic glow.traffic glow.%1.traffic stroke").arg(QString::fromLatin1(edge)),
            traffic);
    anim.setOpacity(QStringLiteral("chip heat glow.heat glow"), aiCoreHeatGlowOpacity(a));
    const QColor heat = aiCoreHeatColor(a);
    for (const char *edge : {"heat outer", "heat middle", "heat edge"})
        anim.setStrokeColor(QStringLiteral("chip heat glow.heat glow.%1.heat stroke").arg(QString::fromLatin1(edge)),
                            heat);
}

QImage AiCoreWidget::renderAnimationFrame()
{
    if (!m_animation)
        return {};
    const int frame = currentFrame();
    const int total = std::max(1, m_animation->totalFrames());
    applyOverrides(static_cast<double>(frame) / total);
    const qreal dpr = devicePixelRatioF();
    QImage image = m_animation->render(frame, QSize(m_options.size, m_options.size) * dpr);
    image.setDevicePixelRatio(dpr);
    return image;
}

void AiCoreWidget::rebuildLayers()
{
    const int size = m_options.size;
    const double radius = 0.22 * size;
    delete m_surface;
    m_surface =
        new PaintedLayer(this, MCPDebugKeys::aiCoreVisualSurface(), [this, radius](QPainter &p, const QRect &area) {
            const ThemeData &theme = ThemeContextX::of(this);
            const AiCorePresentation presentation = aiCorePresentationOf(theme, m_options.state, m_options.container);
            if (!isFlat()) {
                // The glow, kept inside the square: soft rings fading inwards.
                const double opacity = glowOpacity();
                const double blur = 0.24 * m_options.size;
                const int steps = 8;
                p.setBrush(Qt::NoBrush);
                for (int i = 0; i < steps; ++i) {
                    const double inset = blur * i / steps / 2;
                    QColor c = presentation.color;
                    c.setAlphaF(opacity * (1.0 - static_cast<double>(i) / steps) / 2);
                    p.setPen(QPen(c, blur / steps));
                    p.drawRoundedRect(QRectF(area).adjusted(inset, inset, -inset, -inset), radius, radius);
                }
            }
            if (m_highContrast) {
                p.setPen(Qt::NoPen);
                p.setBrush(theme.colorScheme.surfaceContainer);
                p.drawRoundedRect(QRectF(area), radius, radius);
            }
        });
    m_surface->setGeometry(0, 0, size, size);

    // Brand layer.
    const bool raster = m_options.brandSource == AiCoreBrandSource::raster;
    const QString brandKey =
        m_highContrast ? QStringLiteral("ai_core.brand_fallback")
                       : (raster ? QStringLiteral("ai_core.brand_image") : QStringLiteral("ai_core.brand_svg"));
    m_brand = new PaintedLayer(m_surface, brandKey, [this, raster, radius](QPainter &p, const QRect &area) {
        const ThemeData &theme = ThemeContextX::of(this);
        if (m_highContrast) {
            paintFallbackBox(p, area, theme, radius);
            return;
        }
        if (raster) {
            const QImage &image = brandImage();
            if (image.isNull()) {
                paintFallbackBox(p, area, theme, radius);
                return;
            }
            const QSize fitted = image.size().scaled(area.size(), Qt::KeepAspectRatio);
            const QRect target(area.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
            p.drawImage(target, image);
            return;
        }
        if (!m_svg)
            m_svg = new QSvgRenderer(kAiCoreBrandSvgPath, this);
        if (!m_svg->isValid()) {
            paintFallbackBox(p, area, theme, radius);
            return;
        }
        m_svg->setAspectRatioMode(Qt::KeepAspectRatio);
        m_svg->render(&p, QRectF(area));
    });
    m_brand->setGeometry(0, 0, size, size);

    // Animation layer: not built at all in high contrast.
    m_animationLayer = nullptr;
    if (!m_highContrast) {
        m_animationLayer =
            new PaintedLayer(m_surface, MCPDebugKeys::aiCoreAnimation(), [this](QPainter &p, const QRect &area) {
                const QImage frame = renderAnimationFrame();
                if (!frame.isNull())
                    p.drawImage(QRectF(area), frame);
            });
        m_animationLayer->setGeometry(0, 0, size, size);
    }

    // Badge at the bottom-right corner.
    const int icon = static_cast<int>(std::lround(0.25 * size));
    const int pad = static_cast<int>(std::lround(0.035 * size));
    const int diameter = icon + 2 * pad;
    m_badge =
        new PaintedLayer(m_surface, QStringLiteral("ai_core_badge"), [this, icon, pad](QPainter &p, const QRect &area) {
            const ThemeData &theme = ThemeContextX::of(this);
            const AiCorePresentation presentation = aiCorePresentationOf(theme, m_options.state, m_options.container);
            p.setPen(QPen(presentation.color, 1));
            p.setBrush(theme.colorScheme.surfaceContainer);
            p.drawEllipse(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5));
            p.drawPixmap(pad, pad, AppIcons::pixmap(presentation.icon, presentation.color, icon, devicePixelRatioF()));
        });
    m_badge->setGeometry(size - diameter, size - diameter, diameter, diameter);

    const AiCorePresentation presentation =
        aiCorePresentationOf(ThemeContextX::of(this), m_options.state, m_options.container);
    setAccessibleName(m_options.semanticLabel.value_or(presentation.label));
    m_surface->show();
    update();
}

void AiCoreWidget::paintEvent(QPaintEvent *) {}

void AiCoreWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme change plays the current state again.
    if (ThemeContextX::isThemeChange(event)) {
        if (m_surface)
            m_surface->update();
        replay();
    }
}

void AiCoreWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTicker();
}

void AiCoreWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicker();
}
