#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

class QWidget;

// Moving between the threads of the current project: forking the current
// thread at a message and choosing a thread in a picker.
class ThreadBranchActions final
{
public:
    ThreadBranchActions() = delete;

    static QCoro::Task<> forkFromMessageAsync(QWidget *view, ProviderContainer *container, QString messageId);
    static QCoro::Task<> showThreadPickerAsync(QWidget *view, ProviderContainer *container);
    // Start the above without waiting.
    static void forkFromMessage(QWidget *view, ProviderContainer &container, const QString &messageId);
    static void showThreadPicker(QWidget *view, ProviderContainer &container);
};
