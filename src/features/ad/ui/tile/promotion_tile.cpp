/*
 * Shows one promotion as a card, opens its destination through a launcher and collapses at the
 * display expiry. m_opening holds the state that render() turns into visibility, an enabled open
 * button and the failure line; other methods change the state first and then call render().
 * m_sequence numbers the attempts to open: open() takes a new number before it waits, and a
 * changed promotion raises it, so a late answer is recognised and dropped. armExpiry() ends the
 * display by a timer or at once. Closing only emits dismissed(); removing the tile is left to the
 * receiver.
 */
#include "features/ad/ui/tile/promotion_tile.h"

#include "core/async/await_within.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/ad.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/text_scaler.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_providers.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/focus/desktop_focus_outline.h"
#include "core/widgets/icons/app_icons.h"
#include "features/ad/data/services/promotion_wire.h"
#include "features/ad/presentation/providers/promotion_providers.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <limits>

namespace {

// The longest single wait a Qt timer takes (about 24.8 days); a later expiry is reached in steps.
constexpr qint64 kLongestTimerStepMs = std::numeric_limits<int>::max();
// How long open() lets the launcher take before it stops waiting.
constexpr auto kLaunchLimit = std::chrono::milliseconds(5000);

// Price beside the actions when the area is wide enough and text is not scaled past 1.5.
class ActionArea final : public QWidget
{
public:
    ActionArea(QLabel *price, QWidget *actions, QWidget *parent)
        : QWidget(parent)
        , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
        , m_price(price)
        , m_actions(actions)
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(8);
        // Both widgets were created under other parents; adding them to this layout makes them
        // children of the area.
        m_layout->addWidget(price);
        m_layout->addWidget(actions);
    }

    // Stores the permission and lays out again at the current width, since a change of scale
    // brings no resize event.
    void setTextScaleAllows(bool allows)
    {
        m_scaleAllows = allows;
        arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    // Switches between row and column. It runs on each resize, so it returns early unless the
    // result differs from the last one.
    void arrange(int width)
    {
        const bool side = m_scaleAllows && width >= PromotionTile::kSideBySideWidth;
        // m_sideBySide starts as false, so without m_arranged a first pass that yields the column
        // would be taken for done and skip its settings.
        if (side == m_sideBySide && m_arranged)
            return;
        m_arranged = true;
        m_sideBySide = side;
        m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // In a row the price takes the spare width and pushes the actions to the right edge; in a
        // column neither stretches.
        m_layout->setStretchFactor(m_price, side ? 1 : 0);
        m_layout->setStretchFactor(m_actions, 0);
        // Beside the price the actions keep one row; above them they take the
        // whole width and wrap only when it runs out.
        m_actions->setMinimumWidth(side ? singleRowWidth() : 0);
        m_layout->setAlignment(m_actions, side ? Qt::AlignRight | Qt::AlignVCenter : Qt::Alignment());
    }

    // Adds up the size hints of the items and the gaps between them: items of 90 and 32 give 90 +
    // 8 + 32 = 130, plus margins. The 8 must equal the spacing given to the WrapLayout in the
    // tile's constructor, or the row would be reserved too narrow or too wide.
    int singleRowWidth() const
    {
        QLayout *row = m_actions->layout();
        int width = 0;
        for (int i = 0; i < row->count(); ++i)
            width += row->itemAt(i)->sizeHint().width() + (i > 0 ? 8 : 0);
        const QMargins margins = row->contentsMargins();
        return width + margins.left() + margins.right();
    }

    QBoxLayout *m_layout;
    QLabel *m_price;
    QWidget *m_actions;
    bool m_scaleAllows = true;
    bool m_sideBySide = false;
    bool m_arranged = false;
};

} // namespace

PromotionTile::PromotionTile(ProviderContainer &container, PromotionResult promotion, QWidget *focusNode,
                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_promotion(std::move(promotion))
    , m_focusNode(focusNode)
{
    setObjectName(MCPDebugKeys::promotionTile());
    auto t = [this](const char *key, const char *fallback) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new QFrame(this);
    m_card->setObjectName(MCPDebugKeys::searchAdBand());
    m_card->setAccessibleName(t("search.ad.disclosure", "推广"));
    outer->addWidget(m_card);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_disclosure = new QLabel(m_card);
    m_disclosure->setObjectName(MCPDebugKeys::searchAdDisclosure());
    m_disclosure->setWordWrap(true);
    column->addWidget(m_disclosure);
    m_title = new QLabel(m_card);
    m_title->setObjectName(MCPDebugKeys::searchAdTitle());
    m_title->setWordWrap(true);
    // The title comes with the promotion, so markup in it is shown as written and not rendered.
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);

    m_price = new QLabel(m_card);
    m_price->setObjectName(MCPDebugKeys::searchAdPrice());
    m_price->setTextFormat(Qt::PlainText);
    auto *actions = new QWidget(m_card);
    auto *row = new WrapLayout(actions, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    m_open = new QPushButton(t("search.ad.open", "打开"), actions);
    m_open->setObjectName(MCPDebugKeys::searchAdOpen());
    m_open->setToolTip(t("search.ad.open_hint", "在浏览器中打开"));
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    connect(m_open, &QPushButton::clicked, this, [this] { fireAndForget(open()); });
    row->addWidget(new DesktopFocusOutline(m_open, 8, nullptr, actions));
    m_close = new QToolButton(actions);
    m_close->setObjectName(MCPDebugKeys::searchAdClose());
    m_close->setToolTip(t("search.ad.close", "关闭推广"));
    m_close->setAccessibleName(m_close->toolTip());
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, [this] { dismiss(); });
    row->addWidget(new DesktopFocusOutline(m_close, 8, nullptr, actions));
    auto *area = new ActionArea(m_price, actions, m_card);
    // 21 is 14 × 1.5. A scaler that makes 18.2 out of 14 allows the row, one that makes 22.4 keeps
    // the column at any width.
    area->setTextScaleAllows(publishedTextScaler(nullptr, m_container.read(fontScaleProvider))->scale(14) <= 21);
    column->addWidget(area);

    m_failure = new QLabel(t("search.ad.open_failed", "无法打开链接"), m_card);
    m_failure->setObjectName(MCPDebugKeys::searchAdOpenFailed());
    m_failure->setWordWrap(true);
    // Hidden from the start, so that the first failure counts as newly shown in render() and is
    // announced.
    m_failure->hide();
    column->addWidget(m_failure);

    applyTheme();
    // Comes before render() because it may set the expired state: a tile built with a null or
    // outdated promotion starts collapsed and never shows its card.
    armExpiry();
    render();
}

PromotionTile::~PromotionTile()
{
    // The raised number marks an open() still waiting as outdated. The timer goes next, because
    // its callback captures this.
    ++m_sequence;
    m_expiry.reset();
}

QDateTime PromotionTile::now() const
{
    return m_container.read(promotionClockProvider)();
}

void PromotionTile::setPromotion(PromotionResult promotion)
{
    if (promotion == m_promotion)
        return;
    m_promotion = std::move(promotion);
    ++m_sequence;
    // Reset before armExpiry(), which may set expired; in the other order a promotion that has
    // already run out would be shown again. The failure line of the previous promotion also goes
    // with this reset.
    m_opening = Opening::idle;
    armExpiry();
    render();
}

// Replaces any running timer and sets expired at once for a null promotion or one with no time
// left. It does not render, so each caller has to do that afterwards.
void PromotionTile::armExpiry()
{
    m_expiry.reset();
    if (!m_promotion) {
        m_opening = Opening::expired;
        return;
    }
    const qint64 left = now().msecsTo(m_promotion->displayExpiresAt());
    if (left <= 0) {
        m_opening = Opening::expired;
        return;
    }
    // For 30 days, 2,592,000,000 ms, the first wait is 2,147,483,647 ms and lastStep is false. The
    // callback then calls armExpiry() again, which finds about 444,516,353 ms left and makes that
    // the last step.
    const bool lastStep = left <= kLongestTimerStepMs;
    TimerFactory *timers = m_container.read(promotionTimersProvider);
    m_expiry = timers->singleShot(std::chrono::milliseconds(std::min(left, kLongestTimerStepMs)), [this, lastStep] {
        if (lastStep)
            expire();
        else
            armExpiry();
        render();
    });
}

// Changes the state only and leaves m_sequence alone, which is why open() tests for expired
// separately after its wait.
void PromotionTile::expire()
{
    m_opening = Opening::expired;
}

// Brings the widgets in line with m_opening and m_promotion. The early return for a hidden card
// also keeps a null promotion from being dereferenced below.
void PromotionTile::render()
{
    const bool shown = m_opening != Opening::expired && m_promotion;
    m_card->setVisible(shown);
    if (!shown) {
        m_failure->hide();
        // A height of zero makes the tile give up its space in the surrounding layout even though
        // the widget itself is not hidden.
        setFixedHeight(0);
        return;
    }
    // Undoes the fixed height of zero, so a tile that had expired can grow again when
    // setPromotion() brings a current promotion.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    m_disclosure->setText(i18n::tr(&m_container, QStringLiteral("search.ad.disclosure"), QStringLiteral("推广"))
                          + QStringLiteral(" · ")
                          + i18n::tr(&m_container, QStringLiteral("search.ad.source"), QStringLiteral("来源：{source}"),
                                     {{QStringLiteral("source"), m_promotion->source()}}));
    m_title->setText(m_promotion->title());
    m_price->setText(m_promotion->price());
    m_open->setEnabled(m_opening != Opening::pending);
    const bool failed = m_opening == Opening::failed;
    // isVisibleTo() ignores whether the tile itself is on screen, so a hidden window does not make
    // an old failure look new. A second failed attempt is announced again, because the pending
    // state in between hides the label.
    const bool wasShown = m_failure->isVisibleTo(this);
    m_failure->setVisible(failed);
    if (failed && !wasShown) {
        // A live region: screen readers announce the failure when it appears.
        QAccessibleEvent event(m_failure, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

// The style sheets go on the children and not on the tile, so no re-entry flag guards the call
// from changeEvent().
void PromotionTile::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    m_card->setStyleSheet(
        QStringLiteral("#search_ad_band { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainer), ThemeContextX::cssColor(scheme.outlineVariant)));
    m_disclosure->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, scheme.onSurfaceVariant));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurface));
    m_price->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 600));
    m_failure->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.error));
    m_open->setIcon(AppIcons::icon(QStringLiteral("open_in_new"), scheme.primary, 18));
    m_open->setIconSize(QSize(18, 18));
    m_open->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; border-radius: 8px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { color: %3; }")
            .arg(ThemeContextX::cssColor(scheme.primary), ThemeContextX::cssColor(scheme.primary, 0.08),
                 ThemeContextX::cssColor(scheme.onSurface, 0.38)));
    m_close->setIcon(AppIcons::icon(QStringLiteral("close"), scheme.onSurfaceVariant, 20));
    m_close->setIconSize(QSize(20, 20));
    // Both actions share one row height, so the close mark lines up with the open label.
    m_close->setFixedSize(m_open->sizeHint().height(), m_open->sizeHint().height());
}

void PromotionTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event) && m_card)
        applyTheme();
}

// Makes one attempt to open the destination. A pending or expired tile ignores the call, while a
// failed one accepts it, so the user can try again.
QCoro::Task<> PromotionTile::open()
{
    if (m_opening == Opening::pending || m_opening == Opening::expired || !m_promotion)
        co_return;
    // The clock is asked again because the expiry timer may fire late. An expiry equal to the
    // present moment already counts as over, as in armExpiry().
    if (!(m_promotion->displayExpiresAt() > now()))
        co_return;
    QPointer<PromotionTile> self(this);
    // The local copy stays with this attempt. If it is 3 and setPromotion() raises the member to 4
    // during the wait, the answer belongs to the old promotion and is dropped.
    const int sequence = ++m_sequence;
    m_opening = Opening::pending;
    render();
    bool outcome = false;
    // If safePromotionUri() returns nothing, the launcher is not called, outcome stays false and
    // the tile goes straight to failed.
    if (const std::optional<QUrl> uri = safePromotionUri(m_promotion->destination().toString(QUrl::FullyEncoded))) {
        const PromotionLauncher launcher = m_container.read(promotionLauncherProvider);
        TimerFactory *timers = m_container.read(promotionTimersProvider);
        auto launching = awaitOutcome(awaitWithin(launcher(*uri), *timers, kLaunchLimit), {});
        const Outcome<std::optional<bool>> answer = co_await launching;
        // Only a contained true counts as success. An Outcome that tests false, an empty optional
        // and a plain false all lead to the failure line.
        outcome = answer && answer->value_or(false);
    }
    // self must be tested first, as the other two conditions read members of the tile.
    if (!self || sequence != m_sequence || m_opening == Opening::expired)
        co_return;
    m_opening = outcome ? Opening::idle : Opening::failed;
    render();
}

void PromotionTile::dismiss()
{
    QWidget *focused = QApplication::focusWidget();
    // Focus is moved only if it lies inside the card, so closing does not take it from a widget
    // elsewhere. It happens before the signal, while the focused control still exists.
    if (focused && m_card->isAncestorOf(focused) && m_focusNode)
        m_focusNode->setFocus(Qt::OtherFocusReason);
    m_container.notifier(appFeedbackProvider)
        .info(i18n::tr(&m_container, QStringLiteral("search.ad.closed"), QStringLiteral("已关闭此推广")));
    // Emitted last because a receiver may delete the tile; nothing here touches a member
    // afterwards.
    Q_EMIT dismissed();
}
