/*
 * Builds file records and pages, and provides scripted fakes for the loader and deleter that the
 * file pool calls. Each fake hands out a lambda through function(); it notes the arguments, then
 * starts a static coroutine that throws or returns the prepared answer. The lambdas capture the
 * fake's address, so a fake must outlive whatever holds its function.
 */
#pragma once

#include "base/errors.h"
#include "core/async/clock.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"

#include <QtWidgets/QWidget>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

inline KBFile fileRecord(const QString &id)
{
    return KBFile{id, id + QStringLiteral(".pdf"), 2048, 1};
}

// A negative total means "as many as listed": two ids report 2, while passing 5 with two ids makes
// a page that claims more files than it carries.
inline FileListResult pageOf(const QStringList &ids, std::optional<QString> next = std::nullopt, int total = -1)
{
    FileListResult page;
    for (const QString &id : ids)
        page.files << fileRecord(id);
    page.nextPageToken = std::move(next);
    page.total = total < 0 ? int(ids.size()) : total;
    return page;
}

// The file pool's loader from a script: each call takes the next answer, which
// may wait on its own timers first so tests can order overlapping loads.
struct FakeFileLoader
{
    struct Call
    {
        int pageSize = 0;
        std::optional<QString> pageToken;
        QString query;
        KBFileReferenceFilter filter = KBFileReferenceFilter::all;
    };
    struct Answer
    {
        FileListResult page;
        std::optional<QString> failure;
        std::chrono::milliseconds wait{0};
    };

    explicit FakeFileLoader(TimerFactory *timers = nullptr)
        : timers(timers)
    {
    }

    // May stay null while no answer has a positive wait; respond() dereferences it for one that
    // does.
    TimerFactory *timers;
    std::deque<Answer> answers;
    std::vector<Call> calls;

    KBFileRecordsLoader function()
    {
        return [this](int pageSize, std::optional<QString> pageToken, QString query, KBFileReferenceFilter filter) {
            calls.push_back({pageSize, pageToken, query, filter});
            // The answer is taken at call time, before its wait, so answers follow call order even
            // when loads finish in another order. With an empty script the call gets a default
            // page at once.
            Answer answer = answers.empty() ? Answer{} : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return respond(timers, std::move(answer));
        };
    }

    // Static with by-value parameters, so the coroutine frame owns its answer and needs neither
    // the lambda nor the queue after suspending.
    static QCoro::Task<FileListResult> respond(TimerFactory *timers, Answer answer)
    {
        if (answer.wait.count() > 0)
            co_await delay(*timers, answer.wait);
        if (answer.failure)
            throw StateError(*answer.failure);
        co_return answer.page;
    }
};

struct FakeFileDeleter
{
    std::vector<QStringList> calls;
    std::optional<QString> failure;
    int answer = 0;

    KBFileRecordsDeleter function()
    {
        // Unlike the loader's queue, failure and answer are not used up: a failure, once set, hits
        // later calls too until the test resets it.
        return [this](QStringList ids) {
            calls.push_back(ids);
            return respond(failure, answer);
        };
    }

    static QCoro::Task<int> respond(std::optional<QString> failure, int answer)
    {
        if (failure)
            throw StateError(*failure);
        co_return answer;
    }
};

// The confirmation dialog open above parent, or null.
inline ResponsiveDialog *openDialog(QWidget *parent)
{
    // The search is recursive and also finds hidden dialogs, hence the visibility test; with
    // several visible, the first found wins.
    const QList<ResponsiveDialog *> dialogs = parent->findChildren<ResponsiveDialog *>();
    for (ResponsiveDialog *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
