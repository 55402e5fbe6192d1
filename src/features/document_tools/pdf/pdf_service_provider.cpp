/*
 * Binds pdfServiceProvider to PdfService::instance(), ignoring the Ref passed in.
 */
#include "features/document_tools/pdf/pdf_service_provider.h"

const Provider<PdfDocumentOperations *> pdfServiceProvider{
    [](Ref &) -> PdfDocumentOperations * { return &PdfService::instance(); }};
