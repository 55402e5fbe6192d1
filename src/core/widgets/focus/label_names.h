#pragma once

class QString;
class QWidget;

// A control shown under or beside a label of its own: a screen reader names
// it by that label. A combo box too, which Qt on Linux would name by its
// current entry; that entry stays what it reads as the value.
void nameByLabel(QWidget *control, const QString &label);
