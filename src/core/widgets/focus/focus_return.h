#pragma once

#include <QtCore/Qt>

class QWidget;

// Once per application: a control that had the focus when it was disabled or
// hid itself (a run or save button while its work lasts) takes the focus back
// when it is usable again, unless the user moved the focus on meanwhile. Qt
// hands such a focus down the tab chain, which wraps out of the page. Where
// the focus lands after a picker or dialog the run opened counts as where it
// was left, not as a move of the user's. While the focus stays on a locked
// control (keepFocusOnLockedControl), Tab and Shift+Tab move on from it and
// a hidden one takes no other key; a control deleted with the focus hands it
// down the chain first.
void returnFocusToReenabledControls();

// For a window root's focusNextPrevChild: true (the move is refused) when the
// focus is on a control that has just locked or hidden itself, so the focus
// stays on it instead of passing the controls down the tab chain, each of
// which a screen reader speaks, before it lands. A hidden one keeps it until
// its page hands it on (giveParkedFocusTo, a page opened), else goes down the
// chain two passes later.
bool keepFocusOnLockedControl();

// For a container's focusNextPrevChild while it swaps in a view with no
// control (one that shows work under way): true when the focused control the
// swap hid keeps the focus, unheard, taking no key but Tab and Shift+Tab,
// until the container hands it on to the view that follows.
bool parkFocusOnHiddenControl();

// True while Tab or Shift+Tab moves the focus off a locked control: a move
// of the user's, which a watcher of the focus leaves where it goes.
bool tabLeavesLockedControl();

// A run's result has just shown in `result` in place of the controls that
// started it: while the focus is still on the locked control or where it
// left it, the result's first control takes it, and the locked control does
// not take it back later.
void giveParkedFocusTo(QWidget *result);

// The first control inside `area` that Tab stops at, in the order of the tab
// chain; nullptr when none is usable.
QWidget *firstFocusableIn(QWidget *area);

// Gives the focus to the first control of `page` (a page just opened, or one
// whose focused control went), the page itself only where it has none: a
// bare page has no name and draws no ring.
void focusFirstControlOf(QWidget *page, Qt::FocusReason reason = Qt::OtherFocusReason);
