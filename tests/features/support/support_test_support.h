/*
 * Lets support tests run against a fake repository that logs its calls as text and replies from
 * fields the test sets. A harness wires it and a fake clock into an outer provider container; the
 * page is built on an inner one, which adds the language and has the outer as parent. A test sets
 * the repository's flags and data, opens the page, then reads the recorded calls, feedback events
 * and requested locations. Dialogs are looked up and deleted among the application's top-level
 * widgets, not through the harness window.
 */
#pragma once

#include "base/errors.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/timer_factory_provider.h"
#include "features/support/presentation/providers/support_providers.h"
#include "features/support/ui/pages/support_page.h"

#include "support/fake_clock.h"
#include "support/pending_replies.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>

#include <functional>

namespace supportpb = tessaramundelion::facade::support;
namespace lanpb = tessaramundelion::facade::lan_share;

// The texts derive from the id: "a" gives the subject "Case a" and the summary "summary of a". The
// role is the reporter's even for a case put in the received list, so set it afterwards where that
// matters.
inline supportpb::SupportCase supportCase(
    const QString &id, bool acknowledged = false,
    supportpb::SupportCaseStatus status = supportpb::SUPPORT_CASE_STATUS_SUBMITTED)
{
    supportpb::SupportCase item;
    item.set_case_id(id.toStdString());
    item.set_subject(("Case " + id).toStdString());
    item.set_summary("summary of " + id.toStdString());
    item.set_status(status);
    item.set_acknowledged(acknowledged);
    item.set_revision(7);
    item.set_delivery_role(supportpb::SUPPORT_CASE_DELIVERY_ROLE_REPORTER);
    return item;
}

// A repository answered by the test: each operation records its call and
// answers from what the test set, or fails as this edition does.
class FakeSupportRepository final : public SupportRepository
{
public:
    QCoro::Task<supportpb::ListSupportCasesResponse> listCases(supportpb::SupportCaseDeliveryRole role,
                                                               QString pageToken) override
    {
        // Logged before any hold or failure, so a list call that never gets an answer still counts
        // in listCalls().
        calls << QStringLiteral("list:%1:%2").arg(int(role)).arg(pageToken);
        // Holding is checked first: while it is on, failLists has no effect and the reply comes
        // from listReplies when the test supplies it.
        if (holdLists) {
            supportpb::ListSupportCasesResponse held = co_await listReplies.wait();
            co_return held;
        }
        if (failLists)
            throw StateError(kNodeAgentUnavailableText);
        supportpb::ListSupportCasesResponse page;
        for (const supportpb::SupportCase &item :
             role == supportpb::SUPPORT_CASE_DELIVERY_ROLE_TARGET ? received : mine)
            *page.add_cases() = item;
        co_return page;
    }
    QCoro::Task<supportpb::GetSupportCaseResponse> getCase(QString caseId,
                                                           supportpb::SupportCaseDeliveryRole role) override
    {
        calls << QStringLiteral("get:%1:%2").arg(caseId).arg(int(role));
        const supportpb::GetSupportCaseResponse answer = fetched;
        co_return answer;
    }
    QCoro::Task<> acknowledge(QString caseId, supportpb::SupportCaseDeliveryRole role, qint64 revision) override
    {
        // Only the call is logged. The stored cases keep their acknowledged flag, so a later list
        // shows the change only if the test makes it.
        calls << QStringLiteral("ack:%1:%2:%3").arg(caseId).arg(int(role)).arg(revision);
        co_return;
    }
    QCoro::Task<supportpb::SupportCase> submitFeedback(AppFeedbackSubmission submission) override
    {
        calls << QStringLiteral("feedback");
        // Kept before the failure check, so a test can inspect what was submitted even when the
        // submission is refused.
        feedback = submission;
        if (failSubmissions)
            throw StateError(kNodeAgentUnavailableText);
        const supportpb::SupportCase created = supportCase(QStringLiteral("new"));
        co_return created;
    }
    QCoro::Task<supportpb::SupportCase> submitFileReport(QString transferId, QString providerPeerId,
                                                         supportpb::FileReportReason reason, QString details,
                                                         QString requestId) override
    {
        calls << QStringLiteral("report:%1:%2:%3:%4").arg(transferId, providerPeerId).arg(int(reason)).arg(details);
        // Request ids go into their own list, in call order and shared by both kinds of file
        // report, which leaves the logged text free of them.
        requestIds << requestId;
        if (failSubmissions)
            throw StateError(kNodeAgentUnavailableText);
        const supportpb::SupportCase created = supportCase(QStringLiteral("report"));
        co_return created;
    }
    QCoro::Task<supportpb::SupportCase> submitLANFileReport(lanpb::LANDeliveryReceipt receipt,
                                                            supportpb::FileReportReason reason, QString details,
                                                            QString requestId) override
    {
        calls << QStringLiteral("lan-report:%1:%2:%3")
                     .arg(QString::fromStdString(receipt.payload().delivery_id()))
                     .arg(int(reason))
                     .arg(details);
        requestIds << requestId;
        if (failSubmissions)
            throw StateError(kNodeAgentUnavailableText);
        const supportpb::SupportCase created = supportCase(QStringLiteral("lan"));
        co_return created;
    }

    int listCalls() const
    {
        // The colon is part of the prefix, and entries such as "lan-report:" do not match it.
        return int(std::count_if(calls.cbegin(), calls.cend(),
                                 [](const QString &call) { return call.startsWith(QLatin1String("list:")); }));
    }

    QStringList calls;
    QStringList requestIds;
    QList<supportpb::SupportCase> mine;
    QList<supportpb::SupportCase> received;
    supportpb::GetSupportCaseResponse fetched;
    std::optional<AppFeedbackSubmission> feedback;
    // Lists and submissions fail until the test clears these flags; getCase and acknowledge ignore
    // them. Filling the case lists alone therefore shows nothing.
    bool failLists = true;
    bool holdLists = false;
    bool failSubmissions = true;
    PendingReplies<supportpb::ListSupportCasesResponse> listReplies;
};

// An empty name accepts the first visible dialog in whatever order Qt returns them, so pass a name
// when several may be open. Hidden dialogs are skipped, and null means no match.
inline QDialog *openDialog(const QString &name = {})
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
            return dialog;
    }
    return nullptr;
}

inline void closeDialogs()
{
    // Deleting one dialog also deletes the pop-ups of its drop-downs.
    QList<QPointer<QWidget>> dialogs;
    // Gathers everything before deleting anything, because a deletion changes the set of top-level
    // widgets. Hidden dialogs are included, unlike in openDialog().
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(widget))
            dialogs.append(widget);
    }
    // If deleting one dialog destroys another in the list, that one's QPointer turns null and the
    // delete does nothing, so no widget is deleted twice.
    for (const QPointer<QWidget> &dialog : dialogs)
        delete dialog.data();
}

// A container in one language over the fake repository and a fake clock,
// collecting every feedback event; the support page sits at the root of a
// navigator in a window when asked for.
struct SupportHarness
{
    explicit SupportHarness(std::vector<Override> overrides = {}, const QString &tag = QStringLiteral("zh_CN"),
                            bool useFakeRepository = true)
        : root(withDefaults(std::move(overrides), useFakeRepository))
        , scope(Screens::languageOverrides(tag), &root)
    {
        // The listener captures this, so the harness must stay at one address. Empty events are
        // dropped, which leaves only real ones in the list.
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        window.resize(1000, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        // Zero durations keep page changes from taking animation time that a test would have to
        // wait out.
        navigator->setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        layout->addWidget(navigator);
        QObject::connect(navigator, &Navigator::locationRequested, navigator,
                         [this](const QString &location) { locations << location; });
    }
    // The body runs before any member is destroyed, so dialogs go while the containers and the
    // repository still exist. It deletes every top-level dialog in the application, including
    // those opened outside this harness.
    ~SupportHarness() { closeDialogs(); }

    // The window is first shown here; until then widgets in it are not visible.
    SupportPage *openPage()
    {
        page = new SupportPage(scope);
        navigator->setRoot(page);
        window.show();
        return page;
    }

    // Gives the expected text in the harness language, so tests can compare by key. The cast is
    // needed because this method is const while tr() is handed a non-const container.
    QString t(const char *key) const { return i18n::tr(const_cast<ProviderContainer *>(&scope), QLatin1String(key)); }

    template <typename W = QWidget>
    W *find(const QString &name) const
    {
        return window.findChild<W *>(name);
    }

    std::optional<AppFeedbackEvent> last(AppFeedbackSeverity severity) const
    {
        // Walks from the newest event back: after an error, a success and another error, asking
        // for errors returns the second one.
        for (auto it = feedback.rbegin(); it != feedback.rend(); ++it) {
            if (it->severity == severity)
                return *it;
        }
        return std::nullopt;
    }

    // Declaration order matters. The repository and clock come before root, whose overrides hold
    // their addresses, and root comes before scope, its child. Destruction runs in reverse, so the
    // window goes before the containers, and the subscription before the list it fills.
    FakeSupportRepository repository;
    FakeClock clock;
    ProviderContainer root;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;
    QWidget window;
    Navigator *navigator = nullptr;
    QPointer<SupportPage> page;
    QStringList locations;

private:
    // Called while root is being initialised, so it may use only members declared above root.
    // Without the fake repository the log stays empty, but the fake clock is installed either way.
    std::vector<Override> withDefaults(std::vector<Override> overrides, bool useFakeRepository)
    {
        if (useFakeRepository)
            overrides.push_back(
                supportRepositoryProvider.overrideWithValue(static_cast<SupportRepository *>(&repository)));
        overrides.push_back(timerFactoryProvider.overrideWithValue(static_cast<TimerFactory *>(&clock)));
        return overrides;
    }
};
