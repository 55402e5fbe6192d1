#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>

class ProviderContainer;
class ResponsiveDialog;
class QWidget;

// Opens the modal "支持的格式" dialog above context and returns at once. One
// format group per category: a single group shows under its heading, two or
// more as tabs. Needs at least one group.
ResponsiveDialog *showSupportedFormatsDialog(ProviderContainer &container, QWidget *context,
                                             const QList<QStringList> &formatGroups, const QString &hint,
                                             const QStringList &categories);
