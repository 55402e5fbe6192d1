#include "core/widgets/cards/tappable_card.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>

namespace {

// A card without a name of its own is read by the texts it shows ("Click to
// select a video file"), so a screen reader never meets a silent card.
class TappableCardAccessible final : public QAccessibleWidget
{
public:
    explicit TappableCardAccessible(QWidget *card)
        : QAccessibleWidget(card)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        QStringList shown;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            if (label->isVisibleTo(widget()) && !label->text().trimmed().isEmpty())
                shown << label->text().trimmed();
        }
        return shown.join(QLatin1Char(' '));
    }
};

QAccessibleInterface *tappableCardAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TappableCard") && object && object->isWidgetType())
        return new TappableCardAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

TappableCard::TappableCard(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tappableCardAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

TappableCard::~TappableCard() = default;

void TappableCard::mouseReleaseEvent(QMouseEvent *event)
{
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
