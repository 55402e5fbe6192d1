#include "core/widgets/focus/tool_tip_names.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace {

// The tooltip the widget had before: a name that only repeated it (given by
// this filter or copied by the widget itself) follows the new one; any
// other name is the widget's own.
constexpr char kLastToolTip[] = "orvaneLastToolTip";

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
        const QString tip = widget->toolTip();
        // A tooltip taken away (a sidebar row that shows its label) leaves the name.
        if (tip.isEmpty())
            return false;
        const QString current = widget->accessibleName();
        const QString last = widget->property(kLastToolTip).toString();
        widget->setProperty(kLastToolTip, tip);
        if (current.isEmpty() || current == last)
            widget->setAccessibleName(tip);
        return false;
    }
};

} // namespace

void ToolTipNames::install(QCoreApplication *app)
{
    installApplicationFilterOnce<ToolTipNameFilter>(app, QStringLiteral("tool_tip_names"));
}
