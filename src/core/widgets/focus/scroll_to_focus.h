#pragma once

class QCoreApplication;
class QRect;
class QWidget;

// A scroll area shows the control Tab moves to only when the Tab starts
// inside it; one entered by Tab or Shift+Tab from outside (the side panel of
// a tool page, reached from the picture) keeps its old position, and the
// focused control can sit out of view. Once installed, every scroll area
// around a control that Tab or Shift+Tab focuses scrolls it into view.
namespace ScrollToFocus {
void install(QCoreApplication *app);
// For a control whose focus moves inside it (the current tile of a grid that
// grows with its items): every scroll area around `control` scrolls so that
// `area`, in the control's coordinates, shows.
void showArea(QWidget *control, const QRect &area);
} // namespace ScrollToFocus
