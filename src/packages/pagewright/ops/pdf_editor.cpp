/*
 * Saves and merges through an editor handle, refusing both once disposed. The encryption algorithm
 * and permissions given at construction decide how a save treats encryption. Disposal releases the
 * handle first and the accompanying document second.
 */
#include "packages/pagewright/ops/pdf_editor.h"

#include "base/errors.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ops/pdf_doc.h"

PdfEditor::PdfEditor(std::shared_ptr<SharedEditorHandle> handle, std::optional<PdfEncryptionAlgorithm> algorithm,
                     std::optional<PdfPermissions> permissions, std::shared_ptr<PdfDoc> doc)
    : m_handle(std::move(handle))
    , m_algorithm(algorithm)
    , m_permissions(permissions)
    , m_doc(std::move(doc))
{
}

void PdfEditor::checkOpen() const
{
    if (m_disposed)
        throw StateError(QStringLiteral("This PdfEditor has been disposed"));
}

// Without a known algorithm the save asks to keep the encryption as it is; otherwise it names that
// algorithm, with default permissions if none were given.
PdfSaveFullRewrite PdfEditor::saveOptions() const
{
    if (!m_algorithm)
        return PdfSaveFullRewrite{true, true, PdfEncryptionKeep{}};
    return PdfSaveFullRewrite{
        true, true, PdfEncryptionConfig{QString(), QString(), *m_algorithm, m_permissions.value_or(PdfPermissions{})}};
}

PdfTask<void> PdfEditor::save(std::shared_ptr<DataSink> sink)
{
    checkOpen();
    return m_handle->save(std::move(sink), saveOptions());
}

PdfTask<void> PdfEditor::mergeFrom(std::shared_ptr<DataSource> source)
{
    checkOpen();
    // The handle's merge yields an int, which is dropped to give a plain task.
    return m_handle->mergeFrom(std::move(source)).map([](int) {});
}

PdfTask<void> PdfEditor::dispose()
{
    if (m_disposed)
        return PdfTask<void>::completed();
    m_disposed = true;
    // Copies let the disposal finish even if the editor is destroyed meanwhile.
    auto handle = m_handle;
    auto doc = m_doc;
    return PdfTask<void>::group([handle, doc](std::shared_ptr<CancelHook>) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const auto disposing = handle->dispose();
            co_await disposing;
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs even when the handle failed, so the document is not left open; the first error is
        // the one rethrown.
        try {
            const auto disposing = doc->dispose();
            co_await disposing;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    });
}
