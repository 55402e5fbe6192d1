#pragma once

class QCoreApplication;

// A control that shows only an icon tells a screen reader nothing; its tooltip
// says what it does. Once installed, every widget without an accessible name
// of its own is named by its tooltip, and follows later tooltip changes
// (collapse/expand, a new language), also where the widget copied its
// tooltip into its name. A name set on purpose is never replaced.
namespace ToolTipNames {
void install(QCoreApplication *app);
}
