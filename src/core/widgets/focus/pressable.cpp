/*
 * Makes self-painted widgets pressable for a screen reader, and real buttons pressable by Return
 * and Enter. exposeAsPushButton stores the callback in a PressHook owned by the widget and points
 * a dynamic property at it; the accessibility factory builds a button interface only for widgets
 * with that property, and its press action follows the property back to the callback. The key
 * filter is independent of this: it clicks the focused QPushButton or QToolButton itself.
 */
#include "core/widgets/focus/pressable.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

constexpr char kPressProperty[] = "_orvane_press";

// Holds the press on the widget itself, so it goes with it.
class PressHook final : public QObject
{
public:
    PressHook(QWidget *widget, std::function<void()> press)
        : QObject(widget)
        , m_press(std::move(press))
    {
    }
    void press() const
    {
        // Calling an empty std::function would throw.
        if (m_press)
            m_press();
    }

private:
    std::function<void()> m_press;
};

PressHook *hookOf(const QObject *object)
{
    // A property never set reads as an invalid variant, so null means the widget was not exposed.
    // The cast relies on exposeAsPushButton being the one writer of this property. The object
    // itself must not be null.
    const QVariant hook = object->property(kPressProperty);
    return hook.isValid() ? static_cast<PressHook *>(hook.value<QObject *>()) : nullptr;
}

class PressableAccessible final : public QAccessibleWidget
{
public:
    explicit PressableAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        QStringList shown;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            // Visibility is asked relative to the widget, so the name stays complete while the
            // page around it is hidden. Labels "Report" and "3 pages" give "Report 3 pages".
            if (label->isVisibleTo(widget()) && !label->text().trimmed().isEmpty())
                shown << label->text().trimmed();
        }
        return shown.join(QLatin1Char(' '));
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The hook is looked up at each press, so an interface already built uses a callback
        // replaced later.
        if (PressHook *hook = hookOf(object()); hook && widget()->isEnabled())
            hook->press();
    }
};

QAccessibleInterface *pressableFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && hookOf(object))
        return new PressableAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The focused push or tool button that Return or Enter should press: Qt
// presses a dialog's default buttons itself.
QAbstractButton *buttonPressedByReturn(QObject *watched, const QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt
    // the key is left alone.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || (event->modifiers() & ~Qt::KeypadModifier))
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return nullptr;
    if (auto *push = qobject_cast<QPushButton *>(button))
        return push->autoDefault() || push->isDefault() ? nullptr : push;
    // Null for check boxes and radio buttons, which Return therefore does not toggle.
    return qobject_cast<QToolButton *>(button);
}

class ReturnPressFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QAbstractButton *button = buttonPressedByReturn(watched, key);
        if (!button)
            return false;
        // The focused button's key, before any shortcut on Return.
        event->accept();
        // One key stroke can arrive as ShortcutOverride and then as KeyPress, so only the latter
        // clicks. Repeats of a held key are swallowed without a click.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void exposeAsPushButton(QWidget *widget, std::function<void()> press)
{
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // The property points at the deleted hook until it is set again below, so nothing may look it
    // up in between.
    if (PressHook *old = hookOf(widget))
        delete old;
    // Must precede the query below, since the factory decides by this property.
    widget->setProperty(kPressProperty, QVariant::fromValue<QObject *>(new PressHook(widget, std::move(press))));
    // A name set earlier in the constructor may have made a plain interface
    // already: it goes, so the next query builds the button.
    if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        face && face->role() != QAccessible::Button)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

bool isPressKey(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat();
}

void ButtonPressKeys::install(QCoreApplication *app)
{
    // A plain widget given to exposeAsPushButton is no QAbstractButton and is passed over by this
    // filter, so it has to handle its keys itself.
    installApplicationFilterOnce<ReturnPressFilter>(app, QStringLiteral("button_press_keys"));
}
