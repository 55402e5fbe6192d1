#pragma once

#include "core/state/providers.h"

#include <QtCore/QString>

#include <optional>

// The node agent's setting for the folder the assistant's tools work in.
inline constexpr auto kLlmWorkspaceRootKey = "llm_workspace_root";

// The configured workspace root, read once and kept until invalidated. Nothing
// means the node agent's default workspace.
extern const FutureProvider<std::optional<QString>> llmWorkspaceRootProvider;
