#pragma once

// On Linux Qt names a drop-down by the item it shows and leaves its label to
// a relation that only a sibling label gives, so a reader says "Dark" where
// the user needs "Theme mode, Dark". Once installed, a drop-down that has an
// accessible name of its own is read by that name, its shown item as its
// value; one without keeps Qt's naming. A name set again (a new language)
// is read at once.
namespace ComboBoxNames {
void install();
}
