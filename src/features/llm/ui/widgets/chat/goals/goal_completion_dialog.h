#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/llm_grpc_service.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Asks for the outcome summary and, per criterion of the goal, a confirmation
// and its evidence. Gives the completion, or nothing when cancelled or
// dismissed; it calls no service itself.
QCoro::Task<std::optional<GoalCompletion>> showGoalCompletionDialog(QWidget *context, ProviderContainer &container,
                                                                    GoalRuntime goal);
