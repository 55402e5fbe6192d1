#pragma once

#include "features/meeting/data/services/meeting_service_clients.h"

#include <QtCore/QList>

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ElidingLabel;
class ProviderContainer;
class ProviderWatcher;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

// What the panel shows for one snapshot; pure, so the texts are tested alone.
struct MeetingPostprocessView
{
    QString status;
    QString stage;
    QString detail;
    double ratio = 0; // clamped to 0..1
    int percent = 0;
    // The controls in their order.
    QList<meetingpb::MeetingPostprocessControlType> controls;

    // "Qwen ASR <stage> <percent>%", what assistive technology reads.
    QString accessibleName() const;
};
MeetingPostprocessView meetingPostprocessViewOf(const meetingpb::MeetingPostprocessSnapshot &snapshot,
                                                ProviderContainer *container);

// The latest snapshot of the meeting's post-processing inside the recording
// bar: status and percentage, a bar, the stage or error line and the
// controls the state allows. Hidden (no space) while there is no snapshot.
class MeetingPostprocessProgressPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingPostprocessProgressPanel)

public:
    explicit MeetingPostprocessProgressPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~MeetingPostprocessProgressPanel() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void render(const std::optional<meetingpb::MeetingPostprocessSnapshot> &snapshot);
    void applyTheme();

    ProviderContainer &m_container;
    ElidingLabel *m_status = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    ElidingLabel *m_detail = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QList<QToolButton *> m_buttons;
    QList<meetingpb::MeetingPostprocessControlType> m_shownControls;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};
