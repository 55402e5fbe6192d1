#pragma once

// Once per application: a control that had the focus when it was disabled or
// hid itself (a run or save button while its work lasts) takes the focus back
// when it is usable again, unless the user moved the focus on meanwhile. Qt
// hands such a focus down the tab chain, which wraps out of the page.
void returnFocusToReenabledControls();
