#pragma once

#include "core/state/providers.h"

class QWidget;
class ResponsiveDialog;

// Opens the skill picker for the current project and returns at once; none
// (after a warning) without a current project. Confirming closes the dialog,
// then stores the choice; a failed store is shown as an error notice.
ResponsiveDialog *showSkillPicker(QWidget *context, ProviderContainer &container);
