#pragma once

class QWidget;

// Qt chains controls for Tab in the order they were made, so a tile added
// with a later file, or a row inserted above a section built first, is
// reached after the run button. Once marked, the chain through `area`'s
// controls follows where they sit in their layouts (a control outside any
// layout after its layout's siblings), brought up to date before every Tab
// or Shift+Tab pressed inside it.
void keepTabChainInLayoutOrder(QWidget *area);
