#pragma once

#include "core/widgets/ai_core/ai_core_controller.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class LottieAnimation;
class ProviderContainer;
class QSvgRenderer;
class QTimer;
class ThemeData;

enum class AiCoreBrandSource { raster, vector };
enum class AiCoreDataFlow { none };

struct AiCorePresentation
{
    QString label;
    QString icon; // Material icon name
    QColor color;
    bool operator==(const AiCorePresentation &) const = default;
};

// Label, icon and colour of a state under a theme; container (optional)
// supplies the translations.
AiCorePresentation aiCorePresentationOf(const ThemeData &theme, AiCoreState state,
                                        ProviderContainer *container = nullptr);

// The paths of the mark's bundled assets.
inline const QString kAiCoreAnimationPath = QStringLiteral(":/assets/animations/ai_core.json");
inline const QString kAiCoreBrandImagePath = QStringLiteral(":/assets/branding/app_icon.png");
inline const QString kAiCoreBrandSvgPath = QStringLiteral(":/assets/branding/ai_core/source/ai_core.svg");

// The animated AI-core emblem: brand image, signal-light animation, a glow in
// the state's colour and a badge with the state's icon. Time comes from now
// (a steady clock by default) so tests can drive it on fake time.
class AiCoreWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AiCoreWidget)

public:
    struct Options
    {
        AiCoreState state = AiCoreState::idle;
        double activity = 0;
        int size = 56;
        std::optional<QString> semanticLabel;
        AiCoreBrandSource brandSource = AiCoreBrandSource::raster;
        AiCoreDataFlow dataFlow = AiCoreDataFlow::none;
        // Off: the mark rests on its first frame whatever the state.
        bool animated = true;
        ProviderContainer *container = nullptr;
        AiCoreController::Now now;
        QString animationPath = kAiCoreAnimationPath;
    };

    explicit AiCoreWidget(Options options, QWidget *parent = nullptr);
    ~AiCoreWidget() override;

    void setState(AiCoreState state);
    void setActivity(double activity);
    AiCoreState state() const { return m_options.state; }
    double activity() const { return m_options.activity; }
    int edge() const { return m_options.size; }
    bool isAnimated() const { return m_options.animated; }

    // What the platform's accessibility settings ask for.
    void setAnimationsDisabled(bool disabled);
    void setHighContrast(bool highContrast);

    bool isCompositionLoaded() const { return m_animation != nullptr; }
    bool isFlat() const;
    const AiCoreController &controller() const { return m_controller; }
    // The animation frame the controller stands on (0 before loading).
    int currentFrame() const;
    // The animation layer as it would be painted now, overrides applied.
    QImage renderAnimationFrame();
    // Opacity of the glow, 0 in flat mode.
    double glowOpacity() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildLayers();
    void replay();
    void updateTicker();
    void applyOverrides(double progress);
    bool animate() const;

    Options m_options;
    AiCoreController m_controller;
    std::unique_ptr<LottieAnimation> m_animation;
    bool m_animationsDisabled = false;
    bool m_highContrast = false;
    QTimer *m_ticker = nullptr;
    QWidget *m_surface = nullptr;
    QWidget *m_brand = nullptr;
    QWidget *m_animationLayer = nullptr;
    QWidget *m_badge = nullptr;
    QSvgRenderer *m_svg = nullptr;
};
