/*
 * Holds the one list that ties a path to a page name, a branch number and the function that builds
 * the page. AppRouter takes its copy of the list, picks an entry by exact path and calls the
 * builder with a null parent, so a page gets its owner later. Entries with the same branch number
 * share one page stack, where opening one replaces the root page of another. Query arguments reach
 * a page through its builder on the first visit and, where an updater is given, through that on
 * repeat visits.
 */
#include "features/shell/ui/router/app_route_table.h"

#include "features/auth/ui/pages/auth_required_page.h"
#include "features/auth/ui/pages/profile_edit_page.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/environment/ui/gpu/gpu_environment_cards.h"
#include "features/environment/ui/pages/environment_page.h"
#include "features/environment/ui/pages/hardware_section_pages.h"
#include "features/identity/ui/pages/persona_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/knowledge_base/ui/pages/knowledge_index_page.h"
#include "features/knowledge_base/ui/search/search_page.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page.h"
#include "features/llm/ui/pages/llm_chat_page.h"
#include "features/meeting/ui/pages/meeting_page.h"
#include "features/settings/ui/pages/settings_page/settings_page.h"
#include "features/shell/ui/pages/home_page.h"
#include "features/space_management/ui/pages/space_management_page.h"
#include "features/support/ui/pages/support_page.h"
#include "features/task_monitor/ui/pages/task_monitor_page.h"
#include "features/text_analysis/ui/pages/text_analysis_page.h"
#include "features/translation/ui/pages/translation_page.h"
#include "features/video_tools/ui/pages/video_tools_page.h"
#include "features/voice_production/ui/pages/voice_production_page.h"

namespace {

// Returns nullopt only when the query has no prompt at all; a prompt that is present but empty
// still gives a set optional, so the page can tell the two apart. Both the builder and the updater
// of /llm call it, so first and repeat visits read the query by the same rule.
std::optional<QString> chatPrompt(const RouteLocation &l)
{
    const QString prompt = QStringLiteral("prompt");
    return l.hasQuery(prompt) ? std::optional<QString>(l.queryValue(prompt)) : std::nullopt;
}

// Same rule as chatPrompt: no reviewId gives nullopt, a present one gives its value, even when
// empty. The builder and the updater of the classifier route share it.
std::optional<QString> classifierReviewId(const RouteLocation &l)
{
    const QString id = QStringLiteral("reviewId");
    return l.hasQuery(id) ? std::optional<QString>(l.queryValue(id)) : std::nullopt;
}

// Reads the query at build time only. That is enough because the /task-monitor entry sets keepPage
// to false, so each visit builds a new page with the arguments of that visit and no updater is
// needed.
QWidget *taskMonitorPage(ProviderContainer &c, const RouteLocation &l, QWidget *p)
{
    // The match is exact and case-sensitive: view=terminal gives tab 1, while view=Terminal or any
    // other text gives tab 0.
    const int tab = l.queryValue(QStringLiteral("view")) == QLatin1String("terminal") ? 1 : 0;
    const QString id = QStringLiteral("knowledgeBaseId");
    return new TaskMonitorPage(c, l.hasQuery(id) ? std::optional<QString>(l.queryValue(id)) : std::nullopt, tab, p);
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Branch numbers must stay within 0 to 15, because AppRouter uses them unchecked as
// indexes into arrays of 16. Names must differ within a branch, because the router compares names
// to decide whether the page already there can be kept.
const QList<RouteDefinition> &appRouteTable()
{
    // Fields run in the order path, name, branch, build, keepPage, update. An entry that stops
    // after the builder keeps its page and has no updater, so opening it again only returns the
    // branch to its root page. To give an updater, keepPage has to be written out before it.
    static const QList<RouteDefinition> table{
        {"/", "home", 0, [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new HomePage(c, p); }},
        {"/file-index", "file-index", 1,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new SearchPage(c, p); }},
        {"/image-tools", "image-tools", 2,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new ImageToolsPage(c, p); }},
        {"/document-tools", "document-tools", 3,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new DocumentToolsPage(c, p); }},
        {"/video-tools", "video-tools", 4,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new VideoToolsPage(c, p); }},
        {"/convert", "convert", 5,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new ConvertPage(c, p); }},
        {"/llm", "llm", 6,
         [](ProviderContainer &c, const RouteLocation &l, QWidget *p) { return new LLMChatPage(c, chatPrompt(l), p); },
         true,
         [](QWidget *page, const RouteLocation &l) {
             // Runs when /llm is opened while its page is still the root of branch 6, so a new
             // prompt arrives without a rebuild. A visit without a prompt passes nullopt.
             static_cast<LLMChatPage *>(page)->setInitialPrompt(chatPrompt(l));
         }},
        {"/knowledge-base", "knowledge-base", 7,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new KnowledgeIndexPage(c, p); }},
        {"/task-monitor", "task-monitor", 8, &taskMonitorPage, false},
        {"/file-processor", "file-processor", 8,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) {
             // Ignores the query and starts on tab 0 with no knowledge base id. This route shares
             // branch 8 with /task-monitor, so opening either one replaces the page of the other.
             return new TaskMonitorPage(c, std::nullopt, 0, p);
         },
         false},
        {"/lan-sharing", "lan-sharing", 9,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new LanPeersPage(c, p); }},
        {"/meeting", "meeting", 10,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new MeetingPage(c, p); }},
        {"/voice-production", "voice-production", 11,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new VoiceProductionPage(c, p); }},
        {"/translation", "translation", 12,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new TranslationPage(c, p); }},
        {"/text-analysis", "text-analysis", 13,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) {
             // This route and the classifier route have different names in branch 13, so going
             // from one to the other builds a new page rather than switching the tab of the old
             // one.
             return new TextAnalysisPage(c, TextAnalysisInitialTab::resources, std::nullopt, p);
         }},
        {"/text-analysis/classifier", "classifier", 13,
         [](ProviderContainer &c, const RouteLocation &l, QWidget *p) {
             return new TextAnalysisPage(c, TextAnalysisInitialTab::classifier, classifierReviewId(l), p);
         },
         true,
         [](QWidget *page, const RouteLocation &l) {
             // Opening the classifier route twice in a row lands here: the page stays and gets
             // only the review id of the new location, or nullopt when there is none.
             static_cast<TextAnalysisPage *>(page)->showClassifier(classifierReviewId(l));
         }},
        {"/environment", "environment", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new EnvironmentPage(c, p); }},
        {"/environment/gpu", "env-gpu", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return createGpuEnvPage(c, p); }},
        {"/environment/cpu", "env-cpu", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return createCpuEnvPage(c, p); }},
        {"/environment/memory", "env-memory", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return createMemoryEnvPage(c, p); }},
        {"/environment/disk", "env-disk", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return createDiskEnvPage(c, p); }},
        {"/environment/os", "env-os", 14,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return createOsEnvPage(c, p); }},
        {"/settings", "settings", 15,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new SettingsPage(c, p); }},
        {"/settings/support", "support", 15,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) {
             return new SupportPage(c, SupportPage::kPollInterval, p);
         }},
        {"/settings/profile", "profile-edit", 15,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new ProfileEditPage(c, p); }},
        {"/settings/spaces", "space-management", 15,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new SpaceManagementPage(c, p); }},
        {"/settings/persona", "persona", 15,
         [](ProviderContainer &c, const RouteLocation &, QWidget *p) { return new PersonaPage(c, p); }},
        {"/auth/required", "auth-required", 15,
         [](ProviderContainer &c, const RouteLocation &l, QWidget *p) {
             // Both texts are fixed when the page is built, so keepPage is false and a request for
             // another feature gets a page of its own. The route sits in branch 15, so it takes
             // the place of whichever settings page was the root there.
             return new AuthRequiredPage(c, l.queryValue(QStringLiteral("returnTo")),
                                         l.queryValue(QStringLiteral("featureName")), p);
         },
         false},
    };
    return table;
}
