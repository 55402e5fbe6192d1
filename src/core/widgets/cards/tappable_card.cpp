/*
 * Makes a whole frame act as one button: a left click, Return, Enter, Space and the action given
 * to exposeAsPushButton all run the same callback, and an empty callback is skipped.
 */
#include "core/widgets/cards/tappable_card.h"

#include "core/widgets/focus/pressable.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

TappableCard::TappableCard(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
{
    exposeAsPushButton(this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

TappableCard::~TappableCard() = default;

void TappableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the card cancels the click, as on a normal button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

void TappableCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}
