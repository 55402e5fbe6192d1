#pragma once

class QStackedWidget;

// Sizes a stack by its shown page instead of its largest one, so a tall
// hidden page (a loading placeholder) never makes a short one scroll. Call it
// once the pages are added.
void fitStackToCurrent(QStackedWidget *stack);
