#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/domain/models/goal/goal_models.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Defines a new goal (no goal) or changes the given one. Gives the edited
// definition, or nothing when the user cancels or dismisses the dialog; it
// calls no service itself.
QCoro::Task<std::optional<GoalEditorResult>> showGoalEditorDialog(QWidget *context, ProviderContainer &container,
                                                                  std::optional<GoalRuntime> goal = std::nullopt);
