#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_ingest_grpc_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

// Asks the node agent whether this import may process the files and, while
// consent is pending, asks the user in a dialog above `dialog` (not closed by
// a press outside), then asks the node agent again. True only for "not
// required" or "approved"; a failure shows an information dialog and answers
// false, so nothing is sent.
// Texts come from the container's translations.
QCoro::Task<bool> requestImportDataProcessingConsent(KBImportOperations &service, ProviderContainer *container,
                                                     QPointer<QWidget> dialog, QString knowledgeBaseId,
                                                     QString operationId);

using KBImportConsentRequester = std::function<QCoro::Task<bool>(QPointer<QWidget>, QString, QString)>;

extern const Provider<KBImportConsentRequester> kbImportConsentRequesterProvider;
