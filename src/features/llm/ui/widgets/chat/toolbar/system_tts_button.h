#pragma once

#include "core/state/provider_watcher.h"
#include "features/llm/presentation/screens/toolbar_screen_rules.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QToolButton>

class ProgressRing;
class QMenu;

// Reading answers aloud: switch it on and off, pause, resume and stop, and
// download a speech model the system speech service still lacks. A view over
// systemTTSProvider; it keeps no state of its own.
class SystemTTSButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTTSButton)

public:
    explicit SystemTTSButton(ProviderContainer &container, QWidget *parent = nullptr);
    ~SystemTTSButton() override;

    // The entries the menu offers now, in order.
    QList<toolbar_screens::SpeechAction> offeredActions() const;
    QMenu *actionsMenu() const { return m_menu; }
    QCoro::Task<> perform(toolbar_screens::SpeechAction action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildMenu();
    std::optional<speechpb::SystemTTSState> current() const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QMenu *m_menu = nullptr;
    ProgressRing *m_ring = nullptr;
};

// Starts the download of one model and shows its stages and bytes until it
// has ended; it cannot be dismissed while the download runs.
class SystemTTSModelDownloadDialog final
{
public:
    SystemTTSModelDownloadDialog() = delete;

    static QCoro::Task<> show(QWidget *parent, ProviderContainer &container, speechpb::SystemTTSModel model);
};
