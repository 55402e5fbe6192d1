/*
 * Prepares the provider overrides for running the knowledge index page on fakes, and checks what
 * its detail area displays. indexPageOverrides() builds the list for a container; the two shows
 * functions then look up widgets by their debug key through showsVisibleChild(). The overrides
 * keep plain pointers to the service, loader and clock, so these must outlive the container.
 */
#pragma once

#include "core/debug/keys/knowledge_base.h"
#include "core/state/timer_factory_provider.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/knowledge_base/data/knowledge_quick_setup_preferences.h"
#include "features/knowledge_base/ui/pages/knowledge_index_page.h"
#include "file_pool_test_support.h"
#include "knowledge_base_test_support.h"
#include "support/fake_clock.h"
#include "support/screens.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>

// Never offers the quick setup by itself.
class PromptShown final : public KnowledgeQuickSetupPreferences
{
public:
    QCoro::Task<bool> shouldShowPrompt() override { co_return false; }
    QCoro::Task<bool> markPromptShown() override { co_return true; }
};

// The fixed creation time keeps output that depends on the date the same from run to run.
inline KnowledgeBase sampleKnowledgeBase(const QString &id, const QString &name)
{
    KnowledgeBase knowledgeBase = knowledgeBaseNamed(id, name);
    knowledgeBase.createdAt = QDateTime(QDate(2026, 11, 9), QTime(10, 0));
    return knowledgeBase;
}

// A container for the index page: the list from the fake, the file pool
// from the loader, no prompt; extra overrides go last.
inline std::vector<Override> indexPageOverrides(FakeKnowledgeBaseService *service, FakeFileLoader *loader,
                                                FakeClock &clock, const QString &language = QStringLiteral("zh_CN"),
                                                std::vector<Override> extra = {})
{
    std::vector<Override> overrides = Screens::languageOverrides(language);
    overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
    overrides.push_back(isLoggedInProvider.overrideWithValue(false));
    overrides.push_back(knowledgeQuickSetupPreferencesProvider.overrideWithValue(std::make_shared<PromptShown>()));
    // A null service or loader adds no override here, which leaves that provider as it is unless
    // extra replaces it.
    if (service)
        overrides.push_back(knowledgeBaseServiceProvider.overrideWithValue(service));
    if (loader)
        overrides.push_back(kbFileRecordsLoaderProvider.overrideWithValue(loader->function()));
    for (Override &o : extra)
        overrides.push_back(std::move(o));
    return overrides;
}

// What the detail's file area shows: a replaced view lingers hidden until it is deleted.
template <typename W>
bool showsVisibleChild(const QWidget *detail, const QString &key)
{
    // Matches both the widget type and the object name, at any depth below detail. An old view and
    // its replacement can both be in the result under the same key, so one visible match is
    // enough; no match gives false.
    const QList<W *> found = detail->findChildren<W *>(key);
    // isVisibleTo(detail) asks whether the widget would show if detail were shown. The check
    // therefore works in a window that is not on screen, where isVisible() would be false for all
    // of them.
    return std::any_of(found.cbegin(), found.cend(), [detail](const W *w) { return w->isVisibleTo(detail); });
}

inline bool showsFileList(const QWidget *detail)
{
    return showsVisibleChild<QListWidget>(detail, MCPDebugKeys::kbDetailFileList());
}

// The error state is recognised by its retry button, not by any message text.
inline bool showsFileError(const QWidget *detail)
{
    return showsVisibleChild<QPushButton>(detail, MCPDebugKeys::kbDetailFilesRetry());
}
