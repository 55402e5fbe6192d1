#include "core/widgets/focus/decorative_icons.h"

#include <QtGui/QAccessible>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QToolButton>

namespace {

constexpr char kDecorativeProperty[] = "_orvane_decorative_icon";

// Asked before Qt's own interfaces: the button Qt makes for a marked action
// is a picture.
QAccessibleInterface *decorativeIconInterface(const QString &, QObject *object)
{
    auto *button = qobject_cast<QToolButton *>(object);
    const QAction *action = button ? button->defaultAction() : nullptr;
    if (!action || !action->property(kDecorativeProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(button, QAccessible::Graphic);
}

} // namespace

QAction *addDecorativeIcon(QLineEdit *field, const QIcon &icon, QLineEdit::ActionPosition position)
{
    static const bool installed = [] {
        QAccessible::installFactory(decorativeIconInterface);
        return true;
    }();
    Q_UNUSED(installed);
    // Marked before the field makes its button, so no interface is made for it first.
    auto *action = new QAction(icon, QString(), field);
    action->setProperty(kDecorativeProperty, true);
    field->addAction(action, position);
    return action;
}
