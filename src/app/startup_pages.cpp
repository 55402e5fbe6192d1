/*
 * Builds the widgets shown around start-up: a gradient brand panel, the splash page that wraps it,
 * and a failure page with a retry button. Both pages take their palette from a fixed seed and the
 * system's brightness while they are being constructed, whereas the panel chooses its gradient
 * colours on each paint. The failure page does not restart anything itself; a click is passed on
 * to the callback it was built with.
 */
#include "app/startup_pages.h"

#include "core/debug/keys/app.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/icons/app_icons.h"
#include "features/shell/presentation/providers/shell_providers.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

// fromRgba keeps the alpha byte, so the leading FF is what makes the seed opaque.
const QColor kStartupSeed = QColor::fromRgba(0xFF5B5BD6);

// The brand mark: a glowing core drawn in the seed's colours until the
// animated mark is available to the start-up pages.
// The brand mark: one 192 x 192 box with the AI-core mark at work.
QWidget *brandMark(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(MCPDebugKeys::startupBrandMark());
    box->setFixedSize(192, 192);
    auto *layout = new QVBoxLayout(box);
    // The layout's default margins would leave the 192-pixel mark less room than the box has.
    layout->setContentsMargins(0, 0, 0, 0);
    AiCoreWidget::Options options;
    // State and activity are constants, so the mark does not reflect real start-up progress.
    options.state = AiCoreState::executing;
    options.activity = 0.65;
    options.size = 192;
    options.semanticLabel = QStringLiteral("Orvane AI Core");
    options.brandSource = AiCoreBrandSource::raster;
    layout->addWidget(new AiCoreWidget(options, box));
    return box;
}

// The brightness is read on each call. A page built after the system switches gets the new scheme,
// while one already built keeps its palette until applyStartupTheme runs on it again.
ThemeData startupTheme()
{
    return systemPrefersDarkAppearance() ? AppTheme::darkThemeFor(AppThemeFamily::minimal, kStartupSeed)
                                         : AppTheme::lightThemeFor(AppThemeFamily::minimal, kStartupSeed);
}

} // namespace

void applyStartupTheme(QWidget *page)
{
    page->setPalette(ThemeRenderer::palette(startupTheme()));
    // A child QWidget does not fill its own background by default, so without this the palette's
    // window colour would not be painted.
    page->setAutoFillBackground(true);
}

StartupBrandPanel::StartupBrandPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::startupBrand());
    setAccessibleName(QStringLiteral("Orvane"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(brandMark(this), 0, Qt::AlignCenter);
}

StartupBrandPanel::~StartupBrandPanel() = default;

// The gradient runs from corner to corner of the current rect, so it follows a resize. A change of
// system brightness shows at the next repaint.
void StartupBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    const bool dark = systemPrefersDarkAppearance();
    gradient.setColorAt(0, QColor::fromRgba(dark ? 0xFF171724 : 0xFFF7F7FF));
    gradient.setColorAt(1, QColor::fromRgba(dark ? 0xFF22243D : 0xFFECEEFF));
    painter.fillRect(rect(), gradient);
}

StartupSplashPage::StartupSplashPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::startupSplash());
    applyStartupTheme(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StartupBrandPanel(this));
}

StartupSplashPage::~StartupSplashPage() = default;

StartupFailurePage::StartupFailurePage(std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::startupFailure());
    applyStartupTheme(this);
    const ThemeData theme = startupTheme();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The scroll area stretches the body to the viewport, which lets the two stretches centre the
    // column vertically. When the window is too low for the content, the body keeps its minimum
    // height and scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *body = new QWidget(scroll);
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(32, 32, 32, 32);
    centre->addStretch();
    auto *column = new QWidget(body);
    column->setMaximumWidth(460);
    // Both languages stand in the literals, so the page does not depend on translation tables.
    // This name gives assistive tools the title and message as one text.
    column->setAccessibleName(
        QStringLiteral("启动准备失败。启动资源加载失败，请重试。 Startup failed. Startup resources failed "
                       "to load. Please try again."));
    auto *content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    auto *icon = new QLabel(column);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), theme.colorScheme.error, 48));
    icon->setAlignment(Qt::AlignCenter);
    content->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("启动准备失败 / Startup failed"), column);
    title->setObjectName(MCPDebugKeys::startupFailureTitle());
    title->setAlignment(Qt::AlignCenter);
    // Starting from the label's own font keeps its family; only size and weight come from the
    // theme.
    QFont titleFont = title->font();
    titleFont.setPixelSize(int(theme.textTheme.titleLarge.size));
    titleFont.setWeight(QFont::Weight(theme.textTheme.titleLarge.weight));
    title->setFont(titleFont);
    content->addWidget(title);
    content->addSpacing(12);

    auto *message = new QLabel(
        QStringLiteral("启动资源加载失败，请重试。\nStartup resources failed to load. Please try again."), column);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    content->addWidget(message);
    content->addSpacing(24);

    m_retry = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18),
                              QStringLiteral("重试 / Retry"), column);
    m_retry->setObjectName(MCPDebugKeys::startupRetry());
    m_retry->setProperty("variant", QStringLiteral("filled"));
    // The connection owns the callback, which therefore lives until the button or the page is
    // destroyed. Calling an empty std::function would throw, so a page built without a callback
    // ignores the click.
    connect(m_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    content->addWidget(m_retry, 0, Qt::AlignCenter);

    centre->addWidget(column, 0, Qt::AlignHCenter);
    centre->addStretch();
    // The body's layout must exist before this call, or the body would not become visible. The
    // scroll area takes ownership of it.
    scroll->setWidget(body);
}

StartupFailurePage::~StartupFailurePage() = default;

// Runs on each show, not just the first, so the keyboard focus returns to the retry button and
// Space activates it.
void StartupFailurePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_retry->setFocus(Qt::OtherFocusReason);
}
