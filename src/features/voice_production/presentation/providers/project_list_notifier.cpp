/*
 * Loads the project list into the notifier's state and defines the providers through which the
 * pages reach it. A load publishes twice: the busy state at once, then either the projects or the
 * error text.
 */
#include "features/voice_production/presentation/providers/project_list_notifier.h"

#include "core/connection/diagnostics/public_error_message.h"

QCoro::Task<> voice_production::ProjectListNotifier::load()
{
    auto self = retain();
    // With two loads running the tickets are 1 and 2. When load 1 answers, m_ticket is already 2,
    // so its projects or its error are dropped.
    const std::uint64_t ticket = ++m_ticket;
    ProjectListState busy = state();
    busy.isLoading = true;
    busy.error.reset();
    setState(std::move(busy));
    VoiceProductionGrpcService *service = ref().read(voiceProductionServiceProvider);
    try {
        auto call = service->listProjects();
        const VoiceProjectPage page = co_await call;
        if (!mounted() || ticket != m_ticket)
            co_return;
        ProjectListState next = state();
        next.isLoading = false;
        next.projects = page.projects;
        next.total = page.total;
        next.error.reset();
        setState(std::move(next));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!mounted() || ticket != m_ticket)
            co_return;
        // The copied state still holds the last projects and total; only the flag and the error
        // change.
        ProjectListState failed = state();
        failed.isLoading = false;
        failed.error = publicErrorMessage(error);
        setState(std::move(failed));
    }
}

const Provider<VoiceProductionGrpcService *> voiceProductionServiceProvider{
    [](Ref &) { return &VoiceProductionGrpcService::instance(); }};
const NotifierProvider<SelectedProjectIdNotifier> selectedProjectIdProvider;

namespace voice_production {
const NotifierProvider<ProjectListNotifier> projectListProvider;
} // namespace voice_production
