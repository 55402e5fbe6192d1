#pragma once

#include <QtWidgets/QLineEdit>

class QAction;
class QIcon;

// A field's icon that only marks what the field is for (the envelope before
// an e-mail field, the magnifier of a search) does nothing when pressed, yet
// Qt shows every field action as a push button, which a screen reader lists
// as a button without a name. An icon added here reads as a graphic, with no
// press action. An icon that does something stays a field action, named by
// its tooltip (`ToolTipNames`).
QAction *addDecorativeIcon(QLineEdit *field, const QIcon &icon,
                           QLineEdit::ActionPosition position = QLineEdit::LeadingPosition);
