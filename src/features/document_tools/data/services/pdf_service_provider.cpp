/*
 * Provides PdfService::instance() as a PdfDocumentOperations pointer, which callers must not
 * delete.
 */
#include "features/document_tools/data/services/pdf_service_provider.h"

const Provider<PdfDocumentOperations *> pdfServiceProvider{
    [](Ref &) -> PdfDocumentOperations * { return &PdfService::instance(); }};
