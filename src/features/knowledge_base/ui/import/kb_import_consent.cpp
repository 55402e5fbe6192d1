/*
 * Gets the yes or no an import needs before its files are sent. The public coroutine runs the
 * exchange with the agent inside awaitOutcome, so a thrown error arrives as an outcome without a
 * value, which leads to a message box and the answer false. Dialog callbacks resolve an
 * AsyncResult, so the steps read as straight code. The provider binds all this to the gRPC service
 * and the container, and its callers pass just a dialog and two ids.
 */
#include "features/knowledge_base/ui/import/kb_import_consent.h"

#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <exception>
#include <optional>

namespace {

using State = ImportDataProcessingConsentState;

QCoro::Task<> askUser(ProviderContainer *container, QPointer<QWidget> dialog,
                      ImportDataProcessingRequirement requirement)
{
    AsyncResult<std::optional<bool>> answer;
    // A title or message sent with the requirement wins; the translated default fills in for an
    // empty one, each on its own.
    const QString title =
        requirement.title.isEmpty()
            ? i18n::tr(container, QStringLiteral("kb.import.remote_consent.title"), QStringLiteral("确认数据处理授权"))
            : requirement.title;
    const QString message =
        requirement.message.isEmpty()
            ? i18n::tr(container, QStringLiteral("kb.import.remote_consent.message"),
                       QStringLiteral("Node Agent 将读取并处理本次导入的文件内容。是否同意本次导入的数据处理？"))
            : requirement.message;
    // The callback resolves its own copy of answer while the coroutine awaits the original, so
    // this depends on copies sharing one state.
    AppDialog::confirm(
        dialog, title, message,
        i18n::tr(container, QStringLiteral("kb.import.remote_consent.approve"), QStringLiteral("同意")),
        [answer](std::optional<bool> value) mutable { answer.resolve(value); },
        i18n::tr(container, QStringLiteral("common.cancel"), QStringLiteral("取消")),
        QStringLiteral("kb-import-consent-approve"), QStringLiteral("kb-import-consent-cancel"), false);
    co_await answer;
}

QCoro::Task<> showFailure(ProviderContainer *container, QPointer<QWidget> dialog)
{
    AsyncResult<std::optional<bool>> closed;
    AppDialog::info(
        dialog,
        i18n::tr(container, QStringLiteral("kb.import.remote_consent.error_title"),
                 QStringLiteral("无法确认数据处理授权")),
        i18n::tr(container, QStringLiteral("kb.import.remote_consent.error_message"),
                 QStringLiteral("Node Agent 未能保存本次授权状态。为保护文件内容，导入尚未开始，请稍后重试。")),
        [closed](std::optional<bool> value) mutable { closed.resolve(value); },
        i18n::tr(container, QStringLiteral("common.ok"), QStringLiteral("确定")));
    co_await closed;
}

// Asks the node agent, and the user when it waits for them; then the agent again.
QCoro::Task<bool> askForConsent(KBImportOperations &service, ProviderContainer *container, QPointer<QWidget> dialog,
                                QString knowledgeBaseId, QString operationId)
{
    auto preparing = service.prepareImportDataProcessing(knowledgeBaseId, operationId);
    const ImportDataProcessingRequirement first = co_await preparing;
    // Neither state needs the user, so no dialog appears.
    if (first.state == State::notRequired || first.state == State::approved)
        co_return true;
    // Any state but pending is a final no, and so is pending once the dialog has gone, as there is
    // no window left to ask above.
    if (first.state != State::pending || !dialog)
        co_return false;
    auto asking = askUser(container, dialog, first);
    co_await asking;
    // The node agent decides, whatever the dialog answered.
    auto checking = service.prepareImportDataProcessing(knowledgeBaseId, operationId);
    const ImportDataProcessingRequirement second = co_await checking;
    // Stricter than the first check: here notRequired also gives false.
    co_return second.state == State::approved;
}

} // namespace

QCoro::Task<bool> requestImportDataProcessingConsent(KBImportOperations &service, ProviderContainer *container,
                                                     QPointer<QWidget> dialog, QString knowledgeBaseId,
                                                     QString operationId)
{
    auto asking = awaitOutcome(askForConsent(service, container, dialog, knowledgeBaseId, operationId), {});
    const Outcome<bool> consent = co_await asking;
    // A refusal is a value too: false returns here without a message, and an outcome without a
    // value goes on to the failure dialog.
    if (consent)
        co_return *consent;
    if (dialog) {
        auto telling = showFailure(container, dialog);
        co_await telling;
    }
    co_return false;
}

const Provider<KBImportConsentRequester> kbImportConsentRequesterProvider{[](Ref &ref) {
    // The requester keeps this raw pointer, so it must not be called after the container is gone.
    ProviderContainer *container = &ref.container();
    return KBImportConsentRequester(
        [container](QPointer<QWidget> dialog, QString knowledgeBaseId, QString operationId) {
            return requestImportDataProcessingConsent(KBIngestGrpcService::instance(), container, std::move(dialog),
                                                      std::move(knowledgeBaseId), std::move(operationId));
        });
}};
