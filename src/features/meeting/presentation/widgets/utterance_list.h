#pragma once

#include "core/async/stream.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class ProviderContainer;
class ProviderWatcher;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The plain text of copy all: one "[mm:ss] Name: text" line per final item.
QString meetingTranscriptText(const QList<UtteranceItem> &items);

// One utterance: time, speaker bar, header, text (with a caret while partial)
// and, for a final one, copy and edit actions.
class UtteranceTile final : public QWidget
{
    Q_OBJECT

public:
    using EditAction = std::function<QCoro::Task<bool>(QString, QString)>;
    UtteranceTile(ProviderContainer &container, UtteranceItem item, EditAction edit, QWidget *parent = nullptr);

    void setItem(UtteranceItem item);
    const UtteranceItem &item() const { return m_item; }
    bool isEditing() const { return m_editing; }

private:
    void render();
    QCoro::Task<> confirmEdit();

    ProviderContainer &m_container;
    UtteranceItem m_item;
    EditAction m_edit;
    bool m_editing = false;
    QWidget *m_body = nullptr;
    QPlainTextEdit *m_editor = nullptr;
};

// The selected meeting's transcript under a toolbar with the count, copy all
// and back to bottom; follows the end while the user stays there and loads
// older pages near the top without moving what is on screen.
class UtteranceList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceList)

public:
    explicit UtteranceList(ProviderContainer &container, QWidget *parent = nullptr);
    ~UtteranceList() override;

    bool isFollowing() const { return m_following; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void copyAll();

private:
    void render();
    void onScroll();
    void scrollToBottom();
    QCoro::Task<> loadMoreKeepingAnchor();

    ProviderContainer &m_container;
    std::unique_ptr<ProviderWatcher> m_watcher;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_state = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_bottom = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<UtteranceTile *> m_tiles;
    bool m_following = true;
    bool m_loadingMore = false;
    StreamSubscription m_insertions;
    bool m_subscribed = false;
};
