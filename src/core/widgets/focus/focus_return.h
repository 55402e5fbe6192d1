#pragma once

#include <QtCore/Qt>

class QWidget;

// Once per application: a control that had the focus when it was disabled or
// hid itself (a run or save button while its work lasts) takes the focus back
// when it is usable again, unless the user moved the focus on meanwhile. Qt
// hands such a focus down the tab chain, which wraps out of the page. Where
// the focus lands after a picker or dialog the run opened counts as where it
// was left, not as a move of the user's.
void returnFocusToReenabledControls();

// A run's result has just shown in `result` in place of the controls that
// started it: while the focus is still where a locked control left it, the
// result's first control takes it, and the locked control does not take it
// back later.
void giveParkedFocusTo(QWidget *result);

// The first control inside `area` that Tab stops at, in the order of the tab
// chain; nullptr when none is usable.
QWidget *firstFocusableIn(QWidget *area);

// Gives the focus to the first control of `page` (a page just opened, or one
// whose focused control went), the page itself only where it has none: a
// bare page has no name and draws no ring.
void focusFirstControlOf(QWidget *page, Qt::FocusReason reason = Qt::OtherFocusReason);
