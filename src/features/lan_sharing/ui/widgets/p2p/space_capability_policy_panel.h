#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/lan_p2p_models.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QFrame>

class ElidingLabel;
class QGridLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class ToggleSwitch;

// The active space's six capability switches, always in the LAN page's
// header. A flip writes the whole policy and reloads it; a switch shows the
// loaded policy only, and every switch waits while a write runs.
class SpaceCapabilityPolicyPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceCapabilityPolicyPanel)

public:
    explicit SpaceCapabilityPolicyPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~SpaceCapabilityPolicyPanel() override;

    // 6 columns from 960, 2 from 560, else 1; cells at most 240 wide.
    static int columnsForWidth(int width);
    static int cellWidthFor(int width);

    bool isWriting() const { return m_writing; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildLoadingFace(QVBoxLayout *faces);
    void buildErrorFace(QVBoxLayout *faces);
    void buildPolicyFace(QVBoxLayout *faces);
    void render();
    void relayoutSwitches();
    void showFace(int index);
    void flip(SpaceCapability capability, bool enabled);
    QCoro::Task<> write(QString spaceId, SpaceCapabilityPolicy policy);
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<SpaceCapabilityPolicy> m_policy;
    bool m_writing = false;
    QWidget *m_faces = nullptr;
    QProgressBar *m_loading = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_workspace = nullptr;
    QLabel *m_description = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<QFrame *> m_tiles;
    QList<ToggleSwitch *> m_switches;
    QList<QLabel *> m_tileIcons;
    QList<ElidingLabel *> m_tileLabels;
};
