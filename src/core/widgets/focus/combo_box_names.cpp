/*
 * Puts an accessible interface of its own on drop-downs that are not editable, through a factory
 * registered with QAccessible. The interface stores nothing beyond its widget: name, value, list
 * and open state are read from the combo box at each query, so nothing has to be refreshed when
 * they change.
 */
#include "core/widgets/focus/combo_box_names.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace {

// Qt's own drop-down interface is private; this one keeps what a reader uses
// of it: the role, the shown item as value, the list as the one child, and
// the actions that open and close it.
class NamedComboBoxInterface final : public QAccessibleWidget
{
public:
    explicit NamedComboBoxInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        const QString shown = combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text()
                                                                           : combo()->currentText();
        if (kind == QAccessible::Value)
            return shown;
        if (kind == QAccessible::Name) {
            // With the name "Theme mode" and the item "Dark" shown, Name gives "Theme mode" and
            // Value gives "Dark". Without a name both give "Dark".
            const QString own = combo()->accessibleName();
            return own.isEmpty() ? shown : own;
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return combo()->view() ? 1 : 0; }

    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && combo()->view() ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Mirrors child(): the list view is index 0, and anything else, null included, is -1.
        return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The same test as in doAction(), so the state a reader announces matches what the action
        // will do next.
        const bool open = combo()->view() && combo()->view()->isVisible();
        state.expandable = true;
        state.expanded = open;
        state.collapsed = !open;
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    // Both action names toggle the list; any other name is ignored.
    void doAction(const QString &name) override
    {
        if (name != showMenuAction() && name != pressAction())
            return;
        if (combo()->view() && combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }
};

QAccessibleInterface *namedComboBoxFactory(const QString &, QObject *object)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    // Returning nullptr leaves the object to the other factories and Qt's own interface. A missing
    // name is no reason to decline, since it may be set after the interface exists; text() handles
    // that case.
    if (!combo || combo->isEditable())
        return nullptr;
    return new NamedComboBoxInterface(combo);
}

} // namespace

void ComboBoxNames::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
