#pragma once

#include "features/meeting/domain/models/meeting_models.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <memory>

class ProviderContainer;
class ProviderWatcher;
class QListWidget;
class QStackedLayout;
class QVBoxLayout;
class ResponsiveDialog;

// The short creation label of a list row: local HH:MM within a day (also for
// a time later than now), the yesterday text, the days-ago text up to six
// days, else M/D in local time.
QString meetingListDateLabel(ProviderContainer &container, const QDateTime &createdAt, const QDateTime &now);

// The user's meetings: skeleton while loading, error with retry, empty text,
// or one row per meeting with a trailing spinner row while more pages exist.
class MeetingListPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeetingListPanel)

public:
    explicit MeetingListPanel(ProviderContainer &container, QWidget *parent = nullptr);
    ~MeetingListPanel() override;

    QListWidget *list() const { return m_list; }
    // Runs the delete flow for one row (the row menu's action).
    void confirmDelete(const MeetingInfo &meeting);

private:
    void render();
    void onScroll();
    QWidget *buildRow(const MeetingInfo &meeting, bool selected);

    ProviderContainer &m_container;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_state = nullptr;
    QListWidget *m_list = nullptr;
    std::unique_ptr<ProviderWatcher> m_watcher;
};

// The creation form: title and optional description; a success selects the
// new meeting and closes.
class MeetingCreateDialog final : public QObject
{
    Q_OBJECT

public:
    static ResponsiveDialog *open(QWidget *parent, ProviderContainer &container);
};
