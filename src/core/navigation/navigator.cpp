#include "core/navigation/navigator.h"

#include "core/debug/keys/core.h"
#include "core/widgets/focus/focus_return.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>

namespace {

constexpr const char *kFadeIn = "navigator_fade_in_ms";
constexpr const char *kFadeOut = "navigator_fade_out_ms";
constexpr const char *kFadeCurve = "navigator_fade_curve";

// A page's fade, always drawn from a picture of the page. At full opacity
// Qt's own effect paints the page straight onto the window, and a widget
// inside with an effect of its own (a glow, a shadow, the results' fade)
// then opens a second painter on that surface: it fails ("A paint device
// can only be painted by one painter at a time") and the widget is missing
// from the frame. Drawn through the picture, nested effects paint.
class PageFadeEffect final : public QGraphicsOpacityEffect
{
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter *painter) override
    {
        if (opacity() <= 0.0)
            return;
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        painter->save();
        painter->setOpacity(opacity());
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(offset, picture);
        painter->restore();
    }
};

// The animation lives in the effect and the effect in the page, so a page
// deleted mid-fade takes both with it.
QPropertyAnimation *startFade(QWidget *page, std::chrono::milliseconds duration, qreal from, qreal to,
                              QEasingCurve::Type curve = QEasingCurve::Linear)
{
    // A page that paints through its own effect keeps it; it just switches.
    if (duration.count() <= 0 || page->graphicsEffect())
        return nullptr;
    auto *effect = new PageFadeEffect(page);
    effect->setObjectName(MCPDebugKeys::pageFadeEffect());
    effect->setOpacity(from);
    page->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    animation->start();
    return animation;
}

bool holdsFocus(const QWidget *page)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && page->isAncestorOf(focus);
}

} // namespace

Navigator::Navigator(QWidget *parent)
    : QStackedWidget(parent)
{
}

void Navigator::setRoot(QWidget *page)
{
    m_openers.clear();
    // The first page of a stack shows at once; a replacement fades in.
    const bool replacing = count() > 0;
    while (count() > 0) {
        QWidget *old = widget(count() - 1);
        removeWidget(old);
        old->deleteLater();
    }
    addWidget(page);
    setCurrentWidget(page);
    if (replacing)
        fadeIn(page, m_durations);
    Q_EMIT stackChanged();
}

void Navigator::push(QWidget *page, std::optional<PageTransitionDurations> transition)
{
    // Kept on the page itself, so it lives and goes with it.
    if (transition) {
        page->setProperty(kFadeIn, qint64(transition->forward.count()));
        page->setProperty(kFadeOut, qint64(transition->reverse.count()));
        page->setProperty(kFadeCurve, int(transition->forwardCurve));
    }
    if (QWidget *top = this->top(); top && holdsFocus(top))
        m_openers.insert(page, QApplication::focusWidget());
    addWidget(page);
    setCurrentWidget(page);
    focusFirstControlOf(page);
    fadeIn(page, transitionFor(page));
    Q_EMIT stackChanged();
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    QWidget *old = widget(count() - 1);
    const bool focusLeaves = holdsFocus(old);
    removeWidget(old);
    setCurrentIndex(count() - 1);
    if (focusLeaves)
        focusBackOn(old);
    m_openers.remove(old);
    fadeOutAndDelete(old);
    Q_EMIT stackChanged();
    return true;
}

void Navigator::popToRoot()
{
    if (count() <= 1)
        return;
    QWidget *leaving = widget(count() - 1);
    const bool focusLeaves = holdsFocus(leaving);
    // The root's control that opened the first page above it.
    const QWidget *abovePage = widget(1);
    removeWidget(leaving);
    while (count() > 1) {
        QWidget *old = widget(count() - 1);
        removeWidget(old);
        old->deleteLater();
    }
    setCurrentIndex(0);
    if (focusLeaves)
        focusBackOn(abovePage);
    m_openers.clear();
    fadeOutAndDelete(leaving);
    Q_EMIT stackChanged();
}

// The page shown again after `closed` went: the control that opened it takes
// the focus back. Left alone, the focus stays on the closed page, which still
// shows while it fades, and its deletion hands it down the tab chain.
void Navigator::focusBackOn(const QWidget *closed)
{
    QWidget *page = top();
    const QPointer<QWidget> opener = m_openers.value(closed);
    if (opener && page->isAncestorOf(opener) && opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
    else
        focusFirstControlOf(page);
}

bool Navigator::canPop() const
{
    return count() > 1;
}

int Navigator::depth() const
{
    return count();
}

QWidget *Navigator::top() const
{
    return count() > 0 ? widget(count() - 1) : nullptr;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

PageTransitionDurations Navigator::transitionFor(const QWidget *page) const
{
    if (!page || !page->property(kFadeIn).isValid())
        return m_durations;
    PageTransitionDurations own;
    own.forward = std::chrono::milliseconds(page->property(kFadeIn).toLongLong());
    own.reverse = std::chrono::milliseconds(page->property(kFadeOut).toLongLong());
    own.forwardCurve = QEasingCurve::Type(page->property(kFadeCurve).toInt());
    return own;
}

bool Navigator::pushFrom(const QWidget *from, QWidget *page, std::optional<PageTransitionDurations> transition)
{
    Navigator *navigator = of(from);
    if (!navigator) {
        delete page;
        return false;
    }
    navigator->push(page, transition);
    return true;
}

bool Navigator::go(const QWidget *from, const QString &location)
{
    Navigator *navigator = of(from);
    if (!navigator)
        return false;
    Q_EMIT navigator->locationRequested(location);
    return true;
}

void Navigator::fadeIn(QWidget *page, const PageTransitionDurations &transition)
{
    QPropertyAnimation *animation = startFade(page, transition.forward, 0.0, 1.0, transition.forwardCurve);
    if (!animation)
        return;
    QPointer<QGraphicsEffect> effect = page->graphicsEffect();
    // Removed after the animation has left its own signal: removing the effect deletes it.
    connect(
        animation, &QPropertyAnimation::finished, page,
        [page, effect] {
            if (effect && page->graphicsEffect() == effect)
                page->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
}

void Navigator::fadeOutAndDelete(QWidget *page)
{
    // Still a child of the navigator, shown over the page below while it fades.
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    page->setGeometry(contentsRect());
    page->show();
    page->raise();
    QPropertyAnimation *animation = startFade(page, transitionFor(page).reverse, 1.0, 0.0);
    if (!animation) {
        page->hide();
        // Deferred: pop is often called from a handler of the page itself.
        page->deleteLater();
        return;
    }
    connect(animation, &QPropertyAnimation::finished, page, &QObject::deleteLater);
}
