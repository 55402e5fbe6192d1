#include "core/widgets/focus/focus_return.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

bool isUsable(const QWidget *control)
{
    return control->isEnabled() && control->isVisible() && (control->focusPolicy() & Qt::TabFocus);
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
        // Where the focus rests once the move (and any redirect of it) is done.
        QTimer::singleShot(0, this, [this] {
            m_parkedOn = QApplication::focusWidget();
            m_settled = true;
        });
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
    void giveBack()
    {
        if (!m_control || !isUsable(m_control))
            return;
        QWidget *focus = QApplication::focusWidget();
        const bool untouched = !m_settled || focus == m_parkedOn || !focus;
        if (untouched && (!focus || focus->window() == m_control->window()))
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
