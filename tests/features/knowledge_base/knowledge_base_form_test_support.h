/*
 * Opens the knowledge base form in a real window and lets a test decide what the form loads and
 * how saving ends. FormHarness joins a provider container, a recording save callback and the
 * parent window; the fakes for provider lists and document types can be brought in through its
 * extra overrides. Where a fake has a hold flag, its coroutine stops at a gate until release() is
 * called.
 */
#pragma once

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/connection/node_agent_connection.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/knowledge_base/presentation/providers/document_type_providers.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "support/screens.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <vector>

// The provider comes out enabled; a test that needs a disabled one clears the flag on the result.
inline ProviderDetail providerDetail(const QString &id, const QString &name, const QString &model,
                                     bool isDefault = false)
{
    ProviderDetail provider;
    provider.id = id;
    provider.name = name;
    provider.model = model;
    provider.enabled = true;
    provider.isDefault = isDefault;
    return provider;
}

// One provider list: answers its providers, fails, or waits for release().
class FakeProviderList final
{
public:
    QList<ProviderDetail> providers;
    bool fail = false;
    bool hold = false;
    // Goes up as a build starts, so held and failing builds count as well.
    int builds = 0;

    Override overrideFor(const FutureProvider<QList<ProviderDetail>> &list)
    {
        // Captures this, so the fake must outlive the container using the override.
        return list.overrideWith([this](Ref &) { return build(); });
    }
    void release() { m_gate.resolve(); }

private:
    QCoro::Task<QList<ProviderDetail>> build()
    {
        ++builds;
        // Only hold is read before the gate; fail and providers are read after it. A test can thus
        // start a held build, set fail to true and call release(), and that same build throws.
        if (hold) {
            // release() resolves m_gate, so this relies on copies of AsyncResult sharing one
            // state. The local copy stays alive in the coroutine frame during the wait.
            AsyncResult<void> gate = m_gate;
            co_await gate;
        }
        if (fail)
            throw StateError(kGrpcServiceUnavailableText);
        const QList<ProviderDetail> answer = providers;
        co_return answer;
    }

    AsyncResult<void> m_gate;
};

// A document type catalogue from a script.
class FakeConstantsService final : public KBConstantsOperations
{
public:
    QList<DocumentDomainGroup> groups;

    QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() override
    {
        const QList<DocumentDomainGroup> answer = groups;
        co_return answer;
    }
};

// The opener's callback: records what it receives, may wait and may fail.
class RecordingSave final
{
public:
    std::vector<KnowledgeBaseFormValues> values;
    std::optional<QString> failure;
    bool hold = false;

    KnowledgeBaseFormDialog::OnSave function()
    {
        return [this](KnowledgeBaseFormValues received) { return save(std::move(received)); };
    }
    void release() { m_gate.resolve(); }

private:
    QCoro::Task<> save(KnowledgeBaseFormValues received)
    {
        // Recorded before the gate and the failure check, so held and rejected saves appear in
        // values too.
        values.push_back(std::move(received));
        if (hold) {
            AsyncResult<void> gate = m_gate;
            co_await gate;
        }
        // Read after the gate, so the outcome of a held save can still be changed before
        // release().
        if (failure)
            throw StateError(*failure);
    }

    AsyncResult<void> m_gate;
};

// A window with a container; the three lists are empty (logged out) unless
// the test's overrides say otherwise.
class FormHarness final
{
public:
    explicit FormHarness(std::vector<Override> extra = {}, const QString &language = QStringLiteral("zh_CN"),
                         QSize size = QSize(1280, 850))
        : container(overridesWith(std::move(extra), language))
    {
        window.resize(size);
        window.show();
    }

    // Dialogs opened from one harness share the same save recorder, so values gathers their
    // submissions in order.
    KnowledgeBaseFormDialog *open(std::optional<KnowledgeBase> knowledgeBase = std::nullopt)
    {
        return KnowledgeBaseFormDialog::open(&window, container, std::move(knowledgeBase), save.function());
    }

    // Declared first, so the window and its dialogs go before it.
    ProviderContainer container;
    // Declared before window and so destroyed after it, because the dialogs' save callbacks hold
    // this object's address.
    RecordingSave save;
    QWidget window;

private:
    // Static because it runs in the constructor's initializer list, before the members exist.
    static std::vector<Override> overridesWith(std::vector<Override> extra, const QString &language)
    {
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(isLoggedInProvider.overrideWithValue(false));
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        return overrides;
    }
};
