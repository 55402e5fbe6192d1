#pragma once

// Qt reads a list's current item and a tab bar's current tab as focused
// whether or not their view has the keyboard, so once the focus moves on a
// screen reader finds two focused objects: the control that has it and the
// item the view keeps. Once installed, every list view (painted grids, plain
// lists, drop-down lists) and every tab bar is read by interfaces of ours in
// which the current item or tab is focused only while its view holds the
// keyboard; names, places, selection and actions are read as before.
namespace FocusedItems {
void install();
}
