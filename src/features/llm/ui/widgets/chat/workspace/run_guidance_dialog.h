#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

class QWidget;

// Lets the user steer a run in progress: a text, attachments and the moment
// the run takes the guidance in. Sends after the dialog closes accepted; the
// outcome is a notice. Completes when everything is done.
QCoro::Task<> showRunGuidanceDialog(QWidget *context, ProviderContainer &container, QString runId);
