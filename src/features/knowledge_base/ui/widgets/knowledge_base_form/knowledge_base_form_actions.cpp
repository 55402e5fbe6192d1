// Saving and the sharing switch of the knowledge base form.
#include "features/knowledge_base/ui/widgets/knowledge_base_form_dialog.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/ui/widgets/dialogs/network_sharing_declaration_dialog.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_chunk_config_tab.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

// Runs the form's two asynchronous jobs as coroutines: storing the entered values through the
// caller's callback, and turning network sharing on once a declaration has come back. The dialog
// may be destroyed while either is suspended, so each takes a QPointer first and tests it after
// the wait, before touching a member. m_isSaving turns away a second save during the first and is
// cleared again when the dialog stays open after a failure.
QCoro::Task<> KnowledgeBaseFormDialog::handleSave()
{
    QPointer<KnowledgeBaseFormDialog> self(this);
    if (m_isSaving || !alive())
        co_return;
    // Both tabs are validated, whichever is shown; the first invalid field's tab comes forward.
    const std::optional<FormMessage> nameError = knowledge_base_form::validateName(m_name->text());
    m_name->setError(nameError ? text(nameError->key, nameError->fallback) : QString());
    // Called outside the condition below, where || would skip it after a name error. With both
    // tabs wrong, tab 0 wins and the name input gets the focus.
    const bool chunkValid = m_chunkTab->validate();
    if (nameError || !chunkValid) {
        m_tabs->setCurrentIndex(nameError ? 0 : 1);
        if (nameError)
            m_name->lineEdit()->setFocus();
        Q_EMIT changed();
        co_return;
    }
    m_isSaving = true;
    refresh();
    // The callback is held here: the dialog may go away while it runs.
    const OnSave onSave = m_onSave;
    // Carries the failure out of the handler, so that the liveness test comes before any member is
    // used to report it.
    std::exception_ptr failure;
    try {
        const KnowledgeBaseFormValues values =
            assembleFormValues(m_fields, m_name->text(), m_description->text(), m_knowledgeBase);
        auto saving = onSave(values);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !alive())
        co_return;
    if (!failure) {
        m_isSaving = false;
        m_frame->accept();
        co_return;
    }
    // If the report itself throws, m_isSaving must still be cleared, or later calls would return
    // at the first check.
    try {
        m_container.notifier(appFeedbackProvider)
            .error(text(QStringLiteral("kb.operation_failed"), {},
                        {{QStringLiteral("error"), publicErrorMessage(failure)}}));
    } catch (...) {
        m_isSaving = false;
        refresh();
        throw;
    }
    m_isSaving = false;
    refresh();
}

// Turning off drops the declaration along with the flag, so turning on again asks anew. Declining
// leaves the fields untouched.
QCoro::Task<> KnowledgeBaseFormDialog::handleNetworkSharingChanged(bool value)
{
    QPointer<KnowledgeBaseFormDialog> self(this);
    if (!value) {
        setFormState([](KnowledgeBaseFormFields &fields) {
            fields.enableNetworkSharing = false;
            fields.networkSharingDeclaration.reset();
        });
        co_return;
    }
    // Off until the declaration is approved.
    refresh();
    auto asking = showNetworkSharingDeclarationDialog(m_frame, m_container);
    const std::optional<NetworkSharingDeclaration> declaration = co_await std::move(asking);
    if (!self || !declaration)
        co_return;
    setFormState([&declaration](KnowledgeBaseFormFields &fields) {
        fields.networkSharingDeclaration = declaration;
        fields.enableNetworkSharing = true;
    });
}
