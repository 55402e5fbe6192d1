#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class LLMGrpcService;
class QVBoxLayout;

// The memory operations the review calls; tests override the provider with a
// service bound to fake clients.
extern const Provider<LLMGrpcService *> projectMemoryReviewServiceProvider;

// The current project's memory candidates, each to confirm, revoke or
// correct. Busy marks are kept per memory id, so two memories can be busy at
// once and one ending never frees the other.
class ProjectMemoryReviewSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectMemoryReviewSection)

public:
    ProjectMemoryReviewSection(ProviderContainer &container, QList<ProjectMemory> memories, QWidget *parent = nullptr);
    ~ProjectMemoryReviewSection() override;

    void setMemories(QList<ProjectMemory> memories);
    bool isBusy(const QString &memoryId) const { return m_busy.contains(memoryId); }

private:
    using Operation = std::function<QCoro::Task<>(LLMGrpcService &service, const QString &projectId)>;

    void rebuild();
    QCoro::Task<> mutate(ProjectMemory memory, Operation operation);
    QCoro::Task<> correct(ProjectMemory memory);

    ProviderContainer &m_container;
    QList<ProjectMemory> m_memories;
    QSet<QString> m_busy;
    QVBoxLayout *m_layout = nullptr;
};

// The correction dialog: the trimmed new text, or none when cancelled.
QCoro::Task<std::optional<QString>> showProjectMemoryCorrectionDialog(QWidget *context, ProviderContainer &container,
                                                                      QString memoryText);
