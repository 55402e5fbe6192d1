#pragma once

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/classifier_manager.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "support/pending_replies.h"
#include "support/screens.h"

#include <QtCore/QStringList>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

// A classifier service of the test's own: answers from its lists, records
// every call, fails an operation on request (with this edition's text) and
// holds votes until the test lets them go.
class FakeClassifierService final : public ClassifierService
{
public:
    QCoro::Task<QList<CategoryEntry>> listMyCategories() override
    {
        calls.append(QStringLiteral("list"));
        if (holdLists)
            co_await heldLists.wait();
        failIf(failList);
        QList<CategoryEntry> copy = categories; // co_return of a member would move it out
        co_return copy;
    }
    QCoro::Task<> submitCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts,
                                 bool shared) override
    {
        calls.append(QStringLiteral("submit"));
        submitted = CategoryEntry{labels, sampleTexts, model, shared};
        if (holdSubmits)
            co_await heldSubmits.wait();
        failIf(failSubmit);
        co_return;
    }
    QCoro::Task<> deleteCategory(QStringList labelIds) override
    {
        calls.append(QStringLiteral("delete:") + labelIds.join(u','));
        failIf(failDelete);
        co_return;
    }
    QCoro::Task<QList<ReviewItem>> listReviewItems() override
    {
        calls.append(QStringLiteral("reviews"));
        failIf(failReviews);
        QList<ReviewItem> copy = reviews;
        co_return copy;
    }
    QCoro::Task<ReviewItem> getReviewItem(QString id) override
    {
        calls.append(QStringLiteral("get:") + id);
        failIf(failGet);
        ReviewItem item = fetched;
        co_return item;
    }
    QCoro::Task<> voteReviewItem(ReviewItem item, bool approve) override
    {
        calls.append(
            QStringLiteral("vote:%1:%2").arg(item.id, approve ? QStringLiteral("approve") : QStringLiteral("reject")));
        if (holdVotes)
            co_await heldVotes.wait();
        failIf(failVote);
    }

    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }

    QList<CategoryEntry> categories;
    QList<ReviewItem> reviews;
    ReviewItem fetched;
    std::optional<CategoryEntry> submitted;
    QStringList calls;
    bool failList = false;
    bool failSubmit = false;
    bool failDelete = false;
    bool failReviews = false;
    bool failGet = false;
    bool failVote = false;
    bool holdVotes = false;
    PendingReplies<bool> heldVotes;
    bool holdSubmits = false;
    PendingReplies<bool> heldSubmits;
    bool holdLists = false;
    PendingReplies<bool> heldLists;

private:
    static void failIf(bool fail)
    {
        if (fail)
            throw StateError(kGrpcServiceUnavailableText);
    }
};

inline std::vector<Override> classifierOverrides(FakeClassifierService &service, bool loggedIn = false)
{
    return {classifierServiceProvider.overrideWithValue(&service), isLoggedInProvider.overrideWithValue(loggedIn)};
}

// With the shipped English tables from the start, so the texts cannot switch
// to the system language's when a background load of those ends mid-test.
inline std::vector<Override> englishOverrides(FakeClassifierService &service)
{
    std::vector<Override> overrides = classifierOverrides(service);
    std::vector<Override> english = Screens::languageOverrides(QStringLiteral("en_US"));
    overrides.insert(overrides.end(), english.begin(), english.end());
    return overrides;
}

inline LabelNode label(const QString &id, const QString &name, const QString &parent = {})
{
    return LabelNode{id, name, parent, 1};
}

inline CategoryEntry category(QList<LabelNode> labels, QStringList texts = {QStringLiteral("示例")},
                              bool shared = false)
{
    return CategoryEntry{std::move(labels), std::move(texts),
                         EmbeddingModelRef{QStringLiteral("e5"), QStringLiteral("e5-small"), QStringLiteral("本地 E5")},
                         shared};
}

inline ReviewItem reviewItem(const QString &id, const QDateTime &submittedAt, QList<LabelNode> labels = {})
{
    return ReviewItem{id,
                      QStringLiteral("alice"),
                      std::move(labels),
                      {QStringLiteral("一段示例"), QStringLiteral("另一段")},
                      EmbeddingModelRef{QStringLiteral("p1"), QStringLiteral("bge-m3"), QString()},
                      submittedAt};
}

// The latest feedback event's severity and message, or nothing.
inline std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

// The category form's label names and sample texts, in the order of their rows
// (rows are only appended, and a removed row is deleted at once).
inline QList<QLineEdit *> labelFields(const QWidget *dialog)
{
    return dialog->findChildren<QLineEdit *>(MCPDebugKeys::classifierFormLabelName());
}

inline QList<QPlainTextEdit *> sampleTextFields(const QWidget *dialog)
{
    return dialog->findChildren<QPlainTextEdit *>(MCPDebugKeys::classifierFormSampleText());
}
