#pragma once

#include "packages/pagewright/types/pdf_params.h"
#include "packages/pagewright/types/pdf_task.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

class SharedDocHandle;
class WireMap;

// What an open reply says of a document.
struct PdfDocInfo
{
    int pageCount = 0;
    // Kids of the page tree that are no pages, left out of pageCount.
    int leftOut = 0;
    std::optional<QString> title;
    std::optional<PdfEncryptionAlgorithm> encryptionAlgorithm;
    std::optional<PdfPermissions> permissions;
};

// Reads and checks an open reply; WireTypeError for a value of a wrong kind.
PdfDocInfo readOpenReply(const WireMap &reply);

// An opened document; owns its handle.
class PdfDoc final
{
public:
    PdfDoc(std::shared_ptr<SharedDocHandle> handle, PdfDocInfo info);

    int pageCount() const { return m_info.pageCount; }
    int leftOut() const { return m_info.leftOut; }
    const std::optional<QString> &title() const { return m_info.title; }
    const std::optional<PdfEncryptionAlgorithm> &encryptionAlgorithm() const { return m_info.encryptionAlgorithm; }
    const std::optional<PdfPermissions> &permissions() const { return m_info.permissions; }
    bool isDisposed() const { return m_disposed; }

    // Only the first call disposes the handle.
    PdfTask<void> dispose();

private:
    std::shared_ptr<SharedDocHandle> m_handle;
    PdfDocInfo m_info;
    bool m_disposed = false;
};
