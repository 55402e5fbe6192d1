#include "core/widgets/focus/focus_return.h"

#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

bool isUsable(const QWidget *control)
{
    return control->isEnabled() && control->isVisible() && (control->focusPolicy() & Qt::TabFocus);
}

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
    if (!old || (old->isEnabled() && !old->isHidden()))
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
        bool parked = false;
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
