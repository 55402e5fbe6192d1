#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QCoreApplication;
class QKeyEvent;

// For a widget that paints itself as something to press (a card, a sidebar
// row) and reacts to a click and to Enter/Space: a screen reader reads it as
// a push button whose press action does what the click does. Without a name
// of its own it is read by the texts its labels show.
void exposeAsPushButton(QWidget *widget, std::function<void()> press);

// Enter, Return or Space, not repeated by a held key: what presses a button.
bool isPressKey(const QKeyEvent *event);

// Qt gives Return and Enter only to a dialog's default buttons; once this is
// installed, they press every focused push or tool button as Space does.
namespace ButtonPressKeys {
void install(QCoreApplication *app);
}
