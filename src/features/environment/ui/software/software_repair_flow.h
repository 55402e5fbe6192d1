#pragma once

#include "core/state/providers.h"
#include "features/environment/ui/software/software_install_progress_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>

class ProviderContainer;
class QWidget;

// The questions and the progress dialog of the repair flow, behind a
// provider so tests answer them by script.
class SoftwareRepairDialogs
{
public:
    virtual ~SoftwareRepairDialogs() = default;
    // True only when the user confirmed.
    virtual QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                                      QString cancelLabel) = 0;
    // Shows the install progress dialog and ends when it has closed.
    virtual QCoro::Task<> showProgress(QWidget *context, ProviderContainer &container,
                                       SoftwareInstallRequest request) = 0;
};

// AppDialog questions and SoftwareInstallProgressDialog.
class AppSoftwareRepairDialogs final : public SoftwareRepairDialogs
{
public:
    QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                              QString cancelLabel) override;
    QCoro::Task<> showProgress(QWidget *context, ProviderContainer &container, SoftwareInstallRequest request) override;
};

extern const Provider<SoftwareRepairDialogs *> softwareRepairDialogsProvider;

// Installs or repairs the named software: asks the node agent for a plan,
// stops at steps the user must do, makes sure the package registries are
// reachable (offering mirrors), confirms the plan and shows the progress.
// `guide` is the setup guide that started it: once it is gone the flow ends
// silently at its next step.
QCoro::Task<> runSoftwareRepair(ProviderContainer &container, QPointer<QWidget> guide, QStringList softwareNames,
                                std::function<void()> onRefresh);
