#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class ProviderContainer;
class ResponsiveDialog;
class QWidget;

// The exclusion switch. done runs only for "确定", with the switch's state.
ResponsiveDialog *showDetectionConfigDialog(QWidget *context, ProviderContainer &container, const ThemeData &theme,
                                            bool excludeHidden, std::function<void(bool)> done);

struct FixPreviewLine
{
    QString currentName;
    QString newName;
    bool hasConflict = false;
};

// The planned renames. done(true) only for "确认修复"; any other close gives false.
ResponsiveDialog *showFixPreviewDialog(QWidget *context, ProviderContainer &container, const ThemeData &theme,
                                       const QList<FixPreviewLine> &lines, std::function<void(bool)> done);
