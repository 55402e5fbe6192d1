#include "core/widgets/focus/tool_tip_names.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace {

// The name this filter gave: while the widget still has it, a later tooltip
// replaces it; a name set since then is the widget's own.
constexpr char kNamedByToolTip[] = "orvaneNameFromToolTip";

class ToolTipNameFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTipChange || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString current = widget->accessibleName();
        if (!current.isEmpty() && current != widget->property(kNamedByToolTip).toString())
            return false;
        widget->setAccessibleName(widget->toolTip());
        widget->setProperty(kNamedByToolTip, widget->toolTip());
        return false;
    }
};

} // namespace

void ToolTipNames::install(QCoreApplication *app)
{
    // Found by name: the filter has no meta-object of its own to cast to.
    const QString name = QStringLiteral("tool_tip_names");
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new ToolTipNameFilter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}
