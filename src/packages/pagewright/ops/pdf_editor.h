#pragma once

#include "packages/pagewright/types/pdf_params.h"
#include "packages/pagewright/types/pdf_task.h"

#include <memory>
#include <optional>

class DataSink;
class DataSource;
class PdfDoc;
class SharedEditorHandle;

// An open editor on a document; owns its handle and the document opened
// together with it.
class PdfEditor final
{
public:
    PdfEditor(std::shared_ptr<SharedEditorHandle> handle, std::optional<PdfEncryptionAlgorithm> algorithm,
              std::optional<PdfPermissions> permissions, std::shared_ptr<PdfDoc> doc);

    const std::shared_ptr<PdfDoc> &doc() const { return m_doc; }
    // The full rewrite the editor's save uses for its source's encryption.
    PdfSaveFullRewrite saveOptions() const;

    // Both raise StateError "This PdfEditor has been disposed" after dispose.
    PdfTask<void> save(std::shared_ptr<DataSink> sink);
    PdfTask<void> mergeFrom(std::shared_ptr<DataSource> source);
    // Only the first call disposes the handle, then the document.
    PdfTask<void> dispose();

private:
    void checkOpen() const;

    std::shared_ptr<SharedEditorHandle> m_handle;
    std::optional<PdfEncryptionAlgorithm> m_algorithm;
    std::optional<PdfPermissions> m_permissions;
    std::shared_ptr<PdfDoc> m_doc;
    bool m_disposed = false;
};
