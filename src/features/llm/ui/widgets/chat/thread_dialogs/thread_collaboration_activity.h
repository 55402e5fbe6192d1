#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/llm/data/services/llm_service_clients.h"
#include "protocol/llm/llm_messages.h"

#include <QCoro/QCoroTask>

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QToolButton;
class QVBoxLayout;
class FilterChip;

// The collaboration messages a thread sent and received, collapsed at first.
// Expanded it loads the first page, then follows a watch of newer activity
// and, while a listed execution is pending or running, refreshes every 2 s on
// the injected timers. Collapsing or closing stops both.
class ThreadCollaborationActivity final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThreadCollaborationActivity)

public:
    ThreadCollaborationActivity(ProviderContainer &container, QString projectId, QString threadId,
                                QWidget *parent = nullptr);
    ~ThreadCollaborationActivity() override;

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    qint64 activityCursor() const { return m_cursor; }
    bool isWatching() const { return m_watchRequested; }
    bool hasPollPending() const;

Q_SIGNALS:
    // A thread of the project was made current: the enclosing dialog closes.
    void threadOpened();

private:
    void buildHeader(QVBoxLayout *column);
    void buildContent(QVBoxLayout *column);
    enum class PageState { pending, failed, ready };

    void refresh();
    QCoro::Task<> loadFirstPage(quint64 sequence);
    QCoro::Task<> loadMore();
    QCoro::Task<ThreadCollaborationPage> fetch(QString pageToken);
    void updateActivityCursor(const QList<llmpb::AgentMessage> &messages);
    void schedulePollIfActive(const QList<llmpb::AgentMessage> &messages);
    QCoro::Task<> startWatch();
    void stopWatch();
    QCoro::Task<> markRead(llmpb::AgentMessage message);
    QCoro::Task<> openThread(QString threadId);
    void render();
    QWidget *row(const llmpb::AgentMessage &message);

    ProviderContainer &m_container;
    QString m_projectId;
    QString m_threadId;
    qint64 m_cursor = 0;
    bool m_expanded = false;
    std::optional<PageState> m_pageState;
    ThreadCollaborationPage m_page;
    quint64 m_loadSequence = 0;
    std::unique_ptr<Timer> m_poll;
    bool m_watchRequested = false;
    quint64 m_watchGeneration = 0;
    StreamSubscription m_watch;
    llmpb::AgentMessageDirection m_direction = llmpb::AGENT_MESSAGE_DIRECTION_ALL;
    bool m_attentionOnly = false;
    bool m_unreadOnly = false;
    bool m_loadingMore = false;
    QSet<QString> m_marking;

    QToolButton *m_toggle = nullptr;
    QWidget *m_content = nullptr;
    QComboBox *m_directionBox = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
};
