/*
 * Makes Qt's accessibility layer report HeadingLabel with the heading role. Each constructor makes
 * sure a factory is installed; Qt later calls it with a class name and an object, and gets an
 * interface that names the heading by its label text.
 */
#include "core/widgets/controls/heading_label.h"

#include <QtWidgets/QAccessibleWidget>

namespace {

class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    // The name is the one Q_OBJECT records, so renaming the class means changing this string too.
    // Null leaves other classes to Qt's other factories.
    if (className == QLatin1String("HeadingLabel") && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installHeadingFactory()
{
    // A static local is initialised once, so further labels do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

HeadingLabel::HeadingLabel(QWidget *parent)
    : QLabel(parent)
{
    installHeadingFactory();
}

HeadingLabel::HeadingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    installHeadingFactory();
}
