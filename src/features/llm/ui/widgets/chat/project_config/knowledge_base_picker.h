#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

#include <QtCore/QStringList>

class QWidget;
class ResponsiveDialog;

// Opens the knowledge base picker for the current project and returns at
// once; none (after a notice) without a project or while the list loads or
// failed. Confirming closes the dialog, then stores the choice for the
// project the picker was opened for.
ResponsiveDialog *showKnowledgeBasePicker(QWidget *context, ProviderContainer &container);

// Stores the chosen knowledge bases among the project's own tool ids and puts
// that project, and only it, into the list. Failures reach the caller.
QCoro::Task<> updateProjectKnowledgeBases(ProviderContainer &container, ChatProject project, QStringList chosenIds);
