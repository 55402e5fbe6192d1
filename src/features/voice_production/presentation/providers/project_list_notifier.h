#pragma once

#include "core/state/providers.h"
#include "features/voice_production/data/voice_production_project_service.h"
#include "features/voice_production/domain/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <cstdint>

// The service the list and the dialog call; tests put one over a fake client here.
extern const Provider<VoiceProductionGrpcService *> voiceProductionServiceProvider;

// In a namespace of its own: the assistant has a project list of the same names.
namespace voice_production {

// The voice production project list. Loads may overlap; only the newest
// one's outcome is taken, so an older answer arriving last changes nothing.
class ProjectListNotifier final : public Notifier<ProjectListState>
{
public:
    ProjectListState build() override { return {}; }

    // Never throws: a failure becomes the state's error, the projects stay.
    QCoro::Task<> load();

private:
    std::uint64_t m_ticket = 0;
};

extern const NotifierProvider<ProjectListNotifier> projectListProvider;

} // namespace voice_production

class SelectedProjectIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void select(std::optional<QString> projectId) { setState(std::move(projectId)); }
};

extern const NotifierProvider<SelectedProjectIdNotifier> selectedProjectIdProvider;
