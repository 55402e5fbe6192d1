#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ProviderContainer;
class ProviderWatcher;
class QFrame;
class QLabel;
class QStackedLayout;
class QToolButton;
class RecordingControls;

// The status value a meeting has in the loaded list; 1 (created) when the
// list is not loaded or lacks the id.
int meetingStatusValueIn(ProviderContainer &container, const std::optional<QString> &meetingId);

// The meeting workspace: the list beside the selected meeting's header,
// transcript, summary and recording bar; on compact widths the list moves
// into a drawer over the page. Without a login it is the login prompt.
class MeetingPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingPage)

public:
    explicit MeetingPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MeetingPage() override;

    bool isCompact() const;
    QWidget *drawer() const { return m_drawer; }
    void openDrawer();
    void closeDrawer();
    void showCreateDialog();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void renderRoot();
    void renderWorkspace();
    QWidget *buildListColumn(const QString &name, QWidget *parent);
    void buildWorkspace();
    void buildEmptyState(QWidget *detailArea);
    void buildDetail(QWidget *detailArea);
    void placeDrawer();

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    QStackedLayout *m_root = nullptr;
    QPointer<QWidget> m_gate;
    QWidget *m_workspace = nullptr;
    QWidget *m_sideList = nullptr;
    QFrame *m_sideDivider = nullptr;
    QStackedLayout *m_detailStack = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_compactList = nullptr;
    QWidget *m_detail = nullptr;
    QToolButton *m_listToggle = nullptr;
    QLabel *m_recordingDot = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_speakers = nullptr;
    QToolButton *m_summaryToggle = nullptr;
    QWidget *m_transcriptSlot = nullptr;
    QWidget *m_summaryPanel = nullptr;
    QWidget *m_summarySlot = nullptr;
    RecordingControls *m_controls = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_drawer = nullptr;
    bool m_compact = false;
    bool m_loggedIn = false;
    bool m_recordingIdle = true;
};
