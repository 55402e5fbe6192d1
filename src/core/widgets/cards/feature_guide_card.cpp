/*
 * Shows a header that stays visible and a body that can be folded away, holding a description,
 * numbered step tiles and an optional action. The constructor creates all the widgets once; toggle
 * then only changes the body's visibility, fades it in and refreshes the header. The step tiles
 * sit outside Qt's layouts: layoutSteps places them by hand in rows, on each resize and each
 * expansion, and reports the needed height through the step area's minimum height. Styling is
 * gathered in applyTheme, which also picks the toggle's icon and tooltip.
 */
#include "core/widgets/cards/feature_guide_card.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace {
// The gap between tiles in a row; stepTileWidth and layoutSteps must use the same value, or three
// tiles no longer fill a row exactly.
constexpr int kHorizontalGap = 12;
constexpr int kVerticalGap = 8;
} // namespace

FeatureGuideCard::FeatureGuideCard(const QString &title, const QString &description,
                                   std::vector<FeatureGuideStep> steps, FeatureGuideCardOptions options,
                                   QWidget *parent)
    : QFrame(parent)
    , m_expanded(options.initiallyExpanded)
    , m_expandTooltip(options.expandTooltip)
    , m_collapseTooltip(options.collapseTooltip)
{
    setObjectName(MCPDebugKeys::featureGuideCard());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_bulb = new QLabel(this);
    header->addWidget(m_bulb);
    m_title = new QLabel(title, this);
    m_title->setObjectName(MCPDebugKeys::featureGuideTitle());
    header->addWidget(m_title, 1);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(MCPDebugKeys::featureGuideToggle());
    m_toggle->setAutoRaise(true);
    header->addWidget(m_toggle);
    connect(m_toggle, &QToolButton::clicked, this, &FeatureGuideCard::toggle);
    // Without a callback the button is not created and m_dismiss stays null.
    if (options.onDismiss) {
        m_dismiss = new QToolButton(this);
        m_dismiss->setObjectName(MCPDebugKeys::featureGuideDismiss());
        m_dismiss->setAutoRaise(true);
        m_dismiss->setToolTip(options.dismissTooltip);
        header->addWidget(m_dismiss);
        // The lambda copies the callback because options is gone once the constructor returns.
        connect(m_dismiss, &QToolButton::clicked, this, [onDismiss = options.onDismiss] { onDismiss(); });
    }
    column->addLayout(header);

    m_body = new QWidget(this);
    m_body->setObjectName(MCPDebugKeys::featureGuideBody());
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    m_description = new QLabel(description, m_body);
    m_description->setWordWrap(true);
    body->addWidget(m_description);
    // This widget gets no layout of its own, as one would compete with the geometry that
    // layoutSteps sets on the tiles.
    m_stepArea = new QWidget(m_body);
    body->addWidget(m_stepArea);
    // Tile, badge, title and description are appended together, so one index means the same step
    // in all four vectors. Badges count from 1.
    for (size_t i = 0; i < steps.size(); ++i) {
        auto *tile = new QWidget(m_stepArea);
        tile->setObjectName(MCPDebugKeys::featureGuideStep());
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *badge = new QLabel(QString::number(i + 1), tile);
        badge->setFixedSize(28, 28);
        badge->setAlignment(Qt::AlignCenter);
        row->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *stepTitle = new QLabel(steps[i].title, tile);
        stepTitle->setWordWrap(true);
        auto *stepDescription = new QLabel(steps[i].description, tile);
        stepDescription->setWordWrap(true);
        texts->addWidget(stepTitle);
        texts->addWidget(stepDescription);
        row->addLayout(texts, 1);
        m_stepTiles.push_back(tile);
        m_stepBadges.push_back(badge);
        m_stepTitles.push_back(stepTitle);
        m_stepDescriptions.push_back(stepDescription);
    }
    if (options.action) {
        // As a child of the body, the action is hidden and shown along with it.
        options.action->setParent(m_body);
        body->addWidget(options.action, 0, Qt::AlignRight);
    }
    column->addWidget(m_body);
    m_body->setVisible(m_expanded);
    // Runs last because it styles the labels and buttons created above and needs m_expanded for
    // the toggle's icon.
    applyTheme();
}

FeatureGuideCard::~FeatureGuideCard() = default;

double FeatureGuideCard::stepTileWidth(double availableWidth)
{
    // Three tiles share the width with two gaps: 720 gives (720 - 24) / 3 = 232. Just below the
    // limit, at 719, a tile takes the full 719.
    return availableWidth >= 720 ? (availableWidth - 2 * kHorizontalGap) / 3 : availableWidth;
}

void FeatureGuideCard::toggle()
{
    m_expanded = !m_expanded;
    m_body->setVisible(m_expanded);
    if (m_expanded) {
        // The body fades in over 180 ms.
        auto *effect = new QGraphicsOpacityEffect(m_body);
        m_body->setGraphicsEffect(effect);
        // The animation is a child of the effect. Installing a new effect on the body deletes the
        // old one, so expanding again in mid-fade also ends the earlier animation, which then
        // can't remove the new effect.
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(180);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, m_body, [body = m_body] { body->setGraphicsEffect(nullptr); });
        fade->start();
        // Measures the tiles again now that the body is shown.
        layoutSteps();
    }
    // Needed for the header as well: the arrow icon and tooltip depend on m_expanded.
    applyTheme();
}

void FeatureGuideCard::layoutSteps()
{
    // The body spans the card less its 16-pixel sides.
    const int available = std::max(0, width() - 32);
    // Rounding down keeps the third tile in its row. A width of 800 gives 258.67, so 258: the
    // third tile starts at 540 and ends at 798. With 259 it would end at 801 and wrap.
    const int tileWidth = static_cast<int>(std::floor(stepTileWidth(available)));
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget *tile : m_stepTiles) {
        // Word-wrapped labels grow taller as the tile gets narrower, so the height has to be asked
        // for at the final width.
        const int h = tile->layout()->hasHeightForWidth() ? tile->layout()->heightForWidth(tileWidth)
                                                          : tile->sizeHint().height();
        // The test for x > 0 keeps the first tile of a row from wrapping, however little space
        // there is. In the single-column case each further tile starts a new row.
        if (x > 0 && x + tileWidth > available) {
            x = 0;
            y += rowHeight + kVerticalGap;
            rowHeight = 0;
        }
        tile->setGeometry(x, y, tileWidth, h);
        x += tileWidth + kHorizontalGap;
        // A row is as tall as its tallest tile, and the next row starts below that.
        rowHeight = std::max(rowHeight, h);
    }
    // The area has no layout to report a size, so this minimum is what makes the body tall enough.
    // With heights 60, 80, 70 in one row and 50 in the next, y is 80 + 8 = 88 and the total 138.
    m_stepArea->setMinimumHeight(m_stepTiles.empty() ? 0 : y + rowHeight);
}

void FeatureGuideCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Only the card's width enters the calculation, so a height change caused by the new minimum
    // leads to the same tile positions.
    layoutSteps();
}

void FeatureGuideCard::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const qreal dpr = devicePixelRatioF();
    m_bulb->setPixmap(AppIcons::pixmap(QStringLiteral("lightbulb_outline"), scheme.primary, 22, dpr));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 700));
    // The icon shows what a click will do: expand_less while open, expand_more while closed. The
    // tooltip follows the same rule.
    m_toggle->setIcon(AppIcons::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     scheme.onSurfaceVariant, 20));
    m_toggle->setToolTip(m_expanded ? m_collapseTooltip : m_expandTooltip);
    if (m_dismiss)
        m_dismiss->setIcon(AppIcons::icon(QStringLiteral("close"), scheme.onSurfaceVariant, 20));
    m_description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurface));
    // Tonal: small digits on the primary colour itself fall below 4.5:1 in light themes.
    for (QLabel *badge : m_stepBadges)
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-size: 12px;"
                                            " font-weight: 700;")
                                 .arg(ThemeContextX::cssColor(scheme.primaryContainer),
                                      ThemeContextX::cssColor(scheme.onPrimaryContainer)));
    for (QLabel *t : m_stepTitles)
        t->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, scheme.onSurface, 1.0, 700));
    for (QLabel *d : m_stepDescriptions)
        d->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant));
    update();
}

void FeatureGuideCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The translucent fill is read from the theme at paint time, so the update at the end of
    // applyTheme is enough to refresh it.
    painter.setBrush(withOpacity(ThemeContextX::of(this).colorScheme.primaryContainer, 0.3));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void FeatureGuideCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
