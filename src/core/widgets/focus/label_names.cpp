#include "core/widgets/focus/label_names.h"

#include "core/widgets/focus/combo_box_names.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QComboBox>

void nameByLabel(QWidget *control, const QString &label)
{
    // A reader says the name and then the value: the colon that leads the eye there is not read.
    QString name = label.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    control->setAccessibleName(name);
    if (!qobject_cast<QComboBox *>(control))
        return;
    // Pages built outside the shell (a test, a dialog made early) read it so too.
    ComboBoxNames::install();
}
