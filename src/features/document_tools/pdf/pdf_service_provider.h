#pragma once

#include "core/state/providers.h"
#include "features/document_tools/pdf/pdf_service.h"

// The PDF tool pages reach the service here, so tests can script a slow or failing one.
extern const Provider<PdfDocumentOperations *> pdfServiceProvider;
