#include "core/widgets/focus/focus_return.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

bool isUsable(const QWidget *control)
{
    return control->isEnabled() && control->isVisible() && (control->focusPolicy() & Qt::TabFocus);
}

// Still the focus widget, though disabled or hidden: a control locked while
// its work runs, or one on its way out.
bool isLocked(const QWidget *control)
{
    return control && (!control->isEnabled() || !control->isVisible());
}

// The control Tab (forward) or Shift+Tab stops at after `from` in its
// window's chain, none inside `leaving`.
QWidget *tabStopAfter(QWidget *from, bool forward, const QWidget *leaving = nullptr)
{
    const QWidget *window = from->window();
    const auto step = [forward](QWidget *w) { return forward ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget *w = step(from); w && w != from; w = step(w)) {
        if (w->window() == window && !w->focusProxy() && isUsable(w)
            && !(leaving && (w == leaving || leaving->isAncestorOf(w))))
            return w;
    }
    return nullptr;
}

// Set while the user's own Tab moves the focus off a locked control: the
// control does not take it back when it is usable again.
bool movedByUser = false;

// The control that hid while it had the focus and keeps it meanwhile.
QPointer<QWidget> &keptWhileHidden()
{
    static QPointer<QWidget> kept;
    return kept;
}

// A locked control that hid keeps the focus until the page hands it on (to
// the results in its place, a page opened); where nothing does within two
// passes, it goes down the tab chain as Qt would have moved it.
void handOnLater(QWidget *hidden)
{
    QPointer<QWidget> control(hidden);
    QTimer::singleShot(0, qApp, [control] {
        QTimer::singleShot(0, qApp, [control] {
            if (!control || QApplication::focusWidget() != control || control->isVisible())
                return;
            if (QWidget *next = tabStopAfter(control, true))
                next->setFocus(Qt::TabFocusReason);
        });
    });
}

// Keys for a locked control that holds the focus: Tab and Shift+Tab move on
// from it, and one kept while hidden takes no other key (Space would press
// it unseen). A control deleted while it holds the focus hands it on first,
// before a reader is told of an object that is going.
class LockedFocusFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *focus = QApplication::focusWidget();
        if (event->type() == QEvent::DeferredDelete && watched->isWidgetType() && focus) {
            auto *going = static_cast<QWidget *>(watched);
            if (going == focus || going->isAncestorOf(focus)) {
                if (QWidget *next = tabStopAfter(focus, true, going))
                    next->setFocus(Qt::OtherFocusReason);
            }
            return false;
        }
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || watched != focus
            || !isLocked(focus))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                         && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (tab && event->type() == QEvent::KeyPress) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (QWidget *next = tabStopAfter(focus, forward)) {
                movedByUser = true;
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                movedByUser = false;
            }
            return true;
        }
        return tab || (focus == keptWhileHidden() && !focus->isVisible());
    }
};

class FocusReturn;

// The controls waiting to take the focus back.
QList<QPointer<FocusReturn>> &pendingFocusReturns()
{
    static QList<QPointer<FocusReturn>> pending;
    return pending;
}

// Lives on a control that lost the focus by locking itself, until it is
// usable again.
class FocusReturn final : public QObject
{
public:
    explicit FocusReturn(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        control->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusReturn::noteMove);
        pendingFocusReturns() << QPointer<FocusReturn>(this);
        settleLater();
    }

    ~FocusReturn() override { pendingFocusReturns().removeAll(QPointer<FocusReturn>(this)); }

    QWidget *control() const { return m_control; }

    // The focus is still where it was left when the control locked.
    bool untouched() const
    {
        QWidget *focus = QApplication::focusWidget();
        return !m_settled || !focus || focus == m_parkedOn;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show)) {
            // Show comes before the widget counts as visible: look once it is.
            QTimer::singleShot(0, this, [this] { giveBack(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Where the focus rests once the move (and any redirect of it) is done;
    // only a place in the control's window counts.
    void settleLater()
    {
        m_settled = false;
        QTimer::singleShot(0, this, [this] {
            QWidget *focus = QApplication::focusWidget();
            m_parkedOn = focus && focus->window() == m_control->window() ? focus : nullptr;
            m_settled = true;
        });
    }

    // The focus coming back from a dialog (a picker the run opened), or moved
    // on because the place it was left on locked or went in turn, is where the
    // window put it, not where the user took it.
    void noteMove(QWidget *old, QWidget *now)
    {
        if (!now || now->window() != m_control->window())
            return;
        if (!m_parkedOn || (old && old == m_parkedOn && !isUsable(old)))
            settleLater();
    }

    void giveBack()
    {
        if (!m_control || !isUsable(m_control))
            return;
        QWidget *focus = QApplication::focusWidget();
        if (untouched() && (!focus || focus->window() == m_control->window()))
            m_control->setFocus(Qt::OtherFocusReason);
        deleteLater();
    }

    QWidget *m_control;
    QPointer<QWidget> m_parkedOn;
    bool m_settled = false;
};

void watchLockedFocus(QWidget *old, QWidget *)
{
    if (!old || (old->isEnabled() && !old->isHidden()) || movedByUser)
        return;
    for (QObject *child : old->children()) {
        if (dynamic_cast<FocusReturn *>(child))
            return;
    }
    new FocusReturn(old);
}

} // namespace

void returnFocusToReenabledControls()
{
    static const bool installed = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, &watchLockedFocus);
        return true;
    }();
    Q_UNUSED(installed);
    installApplicationFilterOnce<LockedFocusFilter>(QCoreApplication::instance(), QStringLiteral("locked_focus"));
}

bool keepFocusOnLockedControl()
{
    QWidget *focus = QApplication::focusWidget();
    if (!isLocked(focus))
        return false;
    if (!focus->isVisible()) {
        keptWhileHidden() = focus;
        handOnLater(focus);
    }
    return true;
}

bool parkFocusOnHiddenControl()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->isVisible())
        return false;
    keptWhileHidden() = focus;
    return true;
}

bool tabLeavesLockedControl()
{
    return movedByUser;
}

void giveParkedFocusTo(QWidget *result)
{
    if (!result)
        return;
    // Controls just added to a shown layout show in a later pass.
    QTimer::singleShot(0, result, [result] {
        QWidget *target = firstFocusableIn(result);
        if (!target)
            return;
        QWidget *focus = QApplication::focusWidget();
        bool parked = isLocked(focus) && focus->window() == result->window();
        const QList<QPointer<FocusReturn>> pending = pendingFocusReturns();
        for (const QPointer<FocusReturn> &waiting : pending) {
            if (!waiting || !waiting->control() || waiting->control()->window() != result->window()
                || !waiting->untouched())
                continue;
            parked = true;
            delete waiting.data();
        }
        if (parked)
            target->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *firstFocusableIn(QWidget *area)
{
    if (!area)
        return nullptr;
    // The chain is the window's: walk it once round from the area. An area
    // being shown (a page the router switches to) counts the controls it
    // shows, though it is not visible yet itself.
    QWidget *stop = area;
    for (QWidget *next = area->nextInFocusChain(); next && next != stop; next = next->nextInFocusChain()) {
        if (area->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(area)
            && (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return nullptr;
}

void focusFirstControlOf(QWidget *page, Qt::FocusReason reason)
{
    if (!page)
        return;
    QWidget *first = firstFocusableIn(page);
    (first ? first : page)->setFocus(reason);
}
