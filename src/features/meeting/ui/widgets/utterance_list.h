#pragma once

#include "core/async/stream.h"
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/ui/widgets/utterance_list_view.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>

class ProviderContainer;
class ProviderWatcher;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;
class SpinClock;
class UtteranceDelegate;
class UtteranceListModel;

// The plain text of copy all: one "[mm:ss] Name: text" line per final item.
QString meetingTranscriptText(const QList<UtteranceItem> &items);

// The selected meeting's transcript under a toolbar with the count, copy all
// and back to bottom. Rows are painted by a delegate and measured on screen
// first, the rest between event-loop passes, so long meetings stay fast; the
// copy and edit buttons exist only for rows on screen. It follows the end while the user stays within 100 px of
// it and loads older pages within 80 px of the top without moving what is on
// screen.
class UtteranceList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceList)

public:
    explicit UtteranceList(ProviderContainer &container, QWidget *parent = nullptr);
    ~UtteranceList() override;

    bool isFollowing() const { return m_following; }
    bool isLoadingMore() const { return m_loadingMore; }
    UtteranceListView *view() const { return m_view; }
    UtteranceListModel *model() const { return m_model; }
    void copyAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildToolbar(QVBoxLayout *column);
    void buildView(QVBoxLayout *column);
    void connectModel();
    void buildCaret();
    void buildScrollAnimation();
    void render();
    void showItems(const QList<UtteranceItem> &items);
    void onScroll(int value);
    void scrollToBottom();
    void setScrollValue(int value);
    QCoro::Task<> loadMoreKeepingAnchor();
    QCoro::Task<> confirmEdit(QString id, QString text);
    void scheduleSync();
    void syncRowActions();
    QWidget *rowActions(const QString &id);
    void followAnimations();
    template <typename Wanted>
    void updateVisibleRows(Wanted wanted);

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_state = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_bottom = nullptr;
    UtteranceListModel *m_model = nullptr;
    UtteranceDelegate *m_delegate = nullptr;
    UtteranceListView *m_view = nullptr;
    QHash<QString, QWidget *> m_actions;
    QList<QWidget *> m_actionPool;
    QVariantAnimation *m_caret = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    SpinClock *m_spin = nullptr;
    int m_scrollFrom = 0;
    bool m_autoScroll = false;
    bool m_syncPending = false;
    bool m_following = true;
    bool m_loadingMore = false;
    StreamSubscription m_insertions;
    bool m_subscribed = false;
};
