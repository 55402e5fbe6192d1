#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"
#include "features/llm/data/services/approval_resolution.h"
#include "features/llm/domain/models/runtime/run_approval.h"

#include <QCoro/QCoroTask>

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QBoxLayout;
class RunWorkspaceTile;

// One pending approval of the current run: title, risk, what is bound, a
// countdown for questions that continue without an answer, and its controls.
// The content keeps one tile per approval place; a tile that receives an
// approval of another id starts with empty answers.
class RunWorkspaceApprovalTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceApprovalTile)

public:
    RunWorkspaceApprovalTile(ProviderContainer &container, RunApproval approval, QWidget *parent = nullptr);
    ~RunWorkspaceApprovalTile() override;

    void setApproval(RunApproval approval);
    const RunApproval &approval() const { return m_approval; }

    bool isBusy() const { return m_busy; }
    bool isResolved() const { return m_resolved; }
    bool hasCountdown() const { return m_timer != nullptr; }
    QDateTime now() const { return m_now; }
    RunWorkspaceTile *tile() const { return m_tile; }
    // The typed text of a question's field (empty without one).
    QString answerText(const QString &questionId) const;

private:
    void resetCountdown();
    void tick();
    void rebuild();
    void refreshDetail();
    void watchAutoApproval();
    void maybeScheduleAutoApproval();
    void clearAnswers();
    void wipeSecretFields();
    QWidget *questionsBody();
    QWidget *questionField(const class UserQuestionItem &question, QWidget *parent);
    QWidget *textFieldFor(const UserQuestionItem &question);
    QCoro::Task<> resolve(RunApprovalDecision decision);
    QCoro::Task<> answer();
    QCoro::Task<> openAuthenticationUrl();
    void enableAutoApproval();

    ProviderContainer &m_container;
    RunApproval m_approval;
    QDateTime m_now;
    bool m_busy = false;
    bool m_resolved = false;
    bool m_autoScheduled = false;
    QHash<QString, QSet<QString>> m_selections;
    QHash<QString, bool> m_booleans;
    // One field per question, kept across rebuilds so typing survives a tick.
    QHash<QString, QPointer<QWidget>> m_fields;
    std::unique_ptr<Timer> m_timer;
    std::shared_ptr<bool> m_alive;
    QBoxLayout *m_layout = nullptr;
    RunWorkspaceTile *m_tile = nullptr;
    std::optional<Subscription> m_autoWatch;
    QString m_autoWatchRun;
};
