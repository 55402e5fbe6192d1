#pragma once

#include "core/async/stream.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/meeting/domain/models/meeting_models.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <list>
#include <memory>
#include <optional>
#include <utility>

class TaggedLogger;

// The transcripts of the most recently read or written meetings. One object
// for the process (utteranceLruCache()), used only on the UI thread.
class UtteranceLruCache final
{
public:
    static constexpr int kCapacity = 20;

    // The meeting's list, now the most recent; an empty list (nothing added)
    // for a meeting it does not hold.
    QList<UtteranceItem> get(const QString &meetingId);
    // Stores the list as the most recent and drops the oldest beyond the capacity.
    void set(const QString &meetingId, QList<UtteranceItem> items);

    bool contains(const QString &meetingId) const;
    int size() const { return int(m_entries.size()); }

private:
    using Entry = std::pair<QString, QList<UtteranceItem>>;
    std::list<Entry>::iterator find(const QString &meetingId);

    std::list<Entry> m_entries; // oldest first
};

UtteranceLruCache &utteranceLruCache();

// The cached page merged with what the node sent: the page's items by
// sequence (a later one replaces an earlier one of the same sequence), plus
// every cached partial item whose sequence the page lacks, in sequence order.
// With nothing cached the page comes back as it is, only sorted.
QList<UtteranceItem> mergeUtterancePage(const QList<UtteranceItem> &cached, const QList<UtteranceItem> &page);

// Grows by one on every cache write.
class UtteranceCacheRevisionNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    void increment() { setState(state() + 1); }
};

extern const NotifierProvider<UtteranceCacheRevisionNotifier> utteranceCacheRevisionProvider;

// The transcript view's scroll requests; nothing in this edition adds to it.
extern const Provider<std::shared_ptr<StreamController<int>>> utteranceInsertionControllerProvider;

// The selected meeting's transcript in ascending sequence order; a new
// selection rebuilds it.
class UtteranceListNotifier final : public AsyncNotifier<QList<UtteranceItem>>
{
public:
    QCoro::Task<QList<UtteranceItem>> build() override;

    QCoro::Task<> loadMore();
    // True when the node took the new text (also for an item not loaded here).
    QCoro::Task<bool> editUtterance(QString utteranceId, QString newText);
    Stream<int> onInserted();

    bool hasMore() const noexcept { return m_page.hasMore(); }

private:
    static const TaggedLogger &logger();
    QCoro::Task<QList<UtteranceItem>> loadUtterances(QString meetingId);
    MeetingGrpcService &service();
    std::optional<QString> selectedMeetingId();
    QList<UtteranceItem> currentList() const;
    void setCache(const QString &meetingId, const QList<UtteranceItem> &items);

    MeetingPageCursor m_page;
};

extern const AsyncNotifierProvider<UtteranceListNotifier> utteranceListProvider;
