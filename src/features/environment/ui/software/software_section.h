#pragma once

#include "features/environment/domain/models/environment_models.h"

#include <QtWidgets/QFrame>

#include <functional>

class ProviderContainer;

// The setup guide of a ready software record: its header, the capability
// chips and, when something needs action, the action list with the copy,
// install and detect-again buttons. The repair flow it starts ends silently
// once the guide is gone.
class SoftwareSetupGuide final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoftwareSetupGuide)

public:
    SoftwareSetupGuide(ProviderContainer &container, SoftwareInfo info, QWidget *parent = nullptr);
    ~SoftwareSetupGuide() override;

    // The action-required items' guides on the clipboard, then the notice.
    void copyAllGuides();
    // Asks for the repair flow for the action-required items with a name.
    void startRepair();

Q_SIGNALS:
    void refreshRequested();
    void repairRequested(const QStringList &softwareNames);

private:
    ProviderContainer &m_container;
    SoftwareInfo m_info;
};

// The software section's content for a record.
QWidget *softwareEnvContent(ProviderContainer &container, const SoftwareInfo &info,
                            const std::function<void()> &onRefresh);

// The software section (only inside the environment page).
QWidget *createSoftwareEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
