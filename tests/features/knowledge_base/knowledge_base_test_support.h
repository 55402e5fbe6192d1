/*
 * Supplies knowledge base values, a scripted service and a recorder for feedback events. Listing
 * takes one queued answer per call, whereas create, update and delete share changeFailure, which
 * stays in force until the test clears it. The service stores nothing, so a created or renamed
 * entry shows up in a later list only if the test scripts it.
 */
#pragma once

#include "base/errors.h"
#include "core/async/clock.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <chrono>
#include <deque>
#include <exception>
#include <optional>
#include <vector>

// An empty name falls back to the id, so passing just "kb1" gives both fields that value.
inline KnowledgeBase knowledgeBaseNamed(const QString &id, const QString &name = {})
{
    KnowledgeBase knowledgeBase;
    knowledgeBase.id = id;
    knowledgeBase.name = name.isEmpty() ? id : name;
    return knowledgeBase;
}

// A knowledge base service answering from a script; an answer may wait on
// the given timers first, so tests can order overlapping calls.
class FakeKnowledgeBaseService final : public KnowledgeBaseOperations
{
public:
    struct ListAnswer
    {
        QList<KnowledgeBase> list;
        std::optional<QString> failure;
        std::chrono::milliseconds wait{0};
    };

    // Timers may be null as long as no list answer has a positive wait, since waiting dereferences
    // them.
    explicit FakeKnowledgeBaseService(TimerFactory *timers = nullptr)
        : m_timers(timers)
    {
    }

    std::deque<ListAnswer> listAnswers;
    int listCalls = 0;
    std::optional<QString> changeFailure;

    QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override
    {
        ++listCalls;
        // Copied and removed before any wait, so overlapping calls cannot take the same answer.
        // With waits of 50 and 10 ms, the first call owns the first answer yet finishes last. An
        // empty queue gives an empty list straight away.
        ListAnswer answer = listAnswers.empty() ? ListAnswer{} : listAnswers.front();
        if (!listAnswers.empty())
            listAnswers.pop_front();
        if (answer.wait.count() > 0)
            co_await delay(*m_timers, answer.wait);
        if (answer.failure)
            throw StateError(*answer.failure);
        co_return answer.list;
    }
    QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseFormValues values) override
    {
        if (changeFailure)
            throw StateError(*changeFailure);
        // Repeated creations return the same id, "created", and of the submitted values only the
        // name is carried over. An empty name comes back as "created" too.
        co_return knowledgeBaseNamed(QStringLiteral("created"), values.name);
    }
    QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseFormValues values) override
    {
        if (changeFailure)
            throw StateError(*changeFailure);
        // Echoes the id and name alone; an empty name turns into the id.
        co_return knowledgeBaseNamed(id, values.name);
    }
    QCoro::Task<bool> deleteKnowledgeBase(QString) override
    {
        if (changeFailure)
            throw StateError(*changeFailure);
        co_return true;
    }
    QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString) override { co_return {}; }

private:
    TimerFactory *m_timers;
};

// Every feedback event published while it lives, in order.
class FeedbackRecorder final
{
public:
    explicit FeedbackRecorder(ProviderContainer &container)
        : m_subscription(container.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                      const std::optional<AppFeedbackEvent> &next) {
            // An empty state, as when feedback is cleared, carries no event and is skipped.
            if (next)
                events.push_back(*next);
        }))
    {
    }

    std::vector<AppFeedbackEvent> events;

private:
    // Declared after events, so it is constructed later and destroyed earlier: the callback, which
    // writes to events through this, has a live vector for as long as the subscription exists.
    Subscription m_subscription;
};
