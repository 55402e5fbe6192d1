#pragma once

class QCoreApplication;

// A scroll area shows the control Tab moves to only when the Tab starts
// inside it; one entered by Tab or Shift+Tab from outside (the side panel of
// a tool page, reached from the picture) keeps its old position, and the
// focused control can sit out of view. Once installed, every scroll area
// around a control that Tab or Shift+Tab focuses scrolls it into view.
namespace ScrollToFocus {
void install(QCoreApplication *app);
}
