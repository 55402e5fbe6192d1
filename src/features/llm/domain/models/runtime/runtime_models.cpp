/*
 * Gives the run, plan, memory and skill enums their text and answers small questions about the
 * structs that carry them. Each enumName pairs a list of texts with the enumerator's integer
 * value, so the lists and the header's enums have to change together. The struct methods are const
 * and work on the fields alone: paths are chosen by a fixed preference, bindings and route ids are
 * checked for shape, and the hasActivity methods tell a filled value from an empty one.
 * withResolvedPath hands back a changed copy and leaves its source as it was.
 */
#include "features/llm/domain/models/runtime/runtime_models.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(LLMRunLifecycle value)
{
    // The texts stand in the enumerators' declared order, and the cast gives the position:
    // toolRunning is 3 and its text is the fourth entry. An enumerator inserted in the middle
    // needs its text at the same place, or later values get the wrong name.
    return qualifiedEnumText("LLMRunLifecycle",
                             {"userSubmitted", "assistantStreaming", "agentPlanning", "toolRunning", "subAgentRunning",
                              "waitingUserApproval", "waitingUserInput", "finalizing", "completed", "failed",
                              "cancelled", "connectionInterrupted"},
                             static_cast<int>(value));
}

QString enumName(ArtifactStorageKind value)
{
    return qualifiedEnumText("ArtifactStorageKind", {"unspecified", "workspaceFile", "nodeManagedToolOutput"},
                             static_cast<int>(value));
}

QString enumName(RunCostSettlementState value)
{
    // Here unspecified closes the list, while ArtifactStorageKind, RunPlanAttemptOutcome and
    // RunSubAgentStatus start with it, so its integer differs from enum to enum.
    return qualifiedEnumText(
        "RunCostSettlementState",
        {"noChargeFinal", "pending", "settled", "released", "partial", "uncollected", "unspecified"},
        static_cast<int>(value));
}

QString enumName(RunPlanRevisionSource value)
{
    return qualifiedEnumText("RunPlanRevisionSource",
                             {"initial", "userGuidance", "goalUpdate", "parentGuidance", "childReport",
                              "collaboratorReport", "permissionChange", "approval", "provider", "checkpoint", "result",
                              "recovery", "unspecified"},
                             static_cast<int>(value));
}

QString enumName(RunPlanReconciliationStatus value)
{
    return qualifiedEnumText("RunPlanReconciliationStatus",
                             {"current", "stale", "revising", "restored", "interrupted", "unspecified"},
                             static_cast<int>(value));
}

QString enumName(RunPlanNodeStatus value)
{
    return qualifiedEnumText("RunPlanNodeStatus",
                             {"pending", "ready", "running", "waitingApproval", "waitingUser", "blocked", "succeeded",
                              "failed", "cancelRequested", "cancelled", "skipped", "notApplicable", "resultStale",
                              "compensationRequired", "superseded", "unspecified"},
                             static_cast<int>(value));
}

QString enumName(RunPlanAssigneeKind value)
{
    return qualifiedEnumText("RunPlanAssigneeKind",
                             {"currentAgent", "childAgent", "collaborator", "localCapability", "lanCapability",
                              "cloudCapability", "user", "unspecified"},
                             static_cast<int>(value));
}

QString enumName(RunPlanAttemptOutcome value)
{
    return qualifiedEnumText("RunPlanAttemptOutcome",
                             {"unspecified", "running", "succeeded", "failed", "cancelled", "skipped"},
                             static_cast<int>(value));
}

QString enumName(RunSubAgentStatus value)
{
    return qualifiedEnumText("RunSubAgentStatus",
                             {"unspecified", "pending", "running", "backgrounded", "completed", "failed", "cancelled"},
                             static_cast<int>(value));
}

QString enumName(ProjectMemoryTrust value)
{
    return qualifiedEnumText("ProjectMemoryTrust", {"candidate", "userAsserted", "verified"}, static_cast<int>(value));
}

QString enumName(ProjectMemoryStatus value)
{
    return qualifiedEnumText("ProjectMemoryStatus", {"active", "revoked"}, static_cast<int>(value));
}

QString enumName(SkillCategory value)
{
    return qualifiedEnumText("SkillCategory", {"other", "role", "domain", "workflow", "coding"},
                             static_cast<int>(value));
}

QString artifactParentFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString normalized = path;
    // Works on a copy with one kind of separator, so a Windows path is cut correctly and the
    // result has forward slashes: "out\logs\a.txt" gives "out/logs".
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normalized.lastIndexOf(QLatin1Char('/'));
    // Covers both -1, no separator at all, and 0, a name directly under the root: "/a.txt" gives
    // an empty folder rather than "/".
    if (slash <= 0)
        return {};
    return normalized.left(slash);
}

QString ArtifactInfo::openPath() const
{
    // Pointers avoid copying the strings that are passed over. The order matters to
    // withResolvedPath, which relies on localPath being tried first.
    for (const QString *candidate : {&localPath, &accessPath, &path}) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    return fallbackPath;
}

QString ArtifactInfo::openDirPath() const
{
    // A stored directory wins even when it is not the parent of openPath(); the folder is derived
    // from the path when none is stored.
    return localDirectory.isEmpty() ? artifactParentFolder(openPath()) : localDirectory;
}

// Sets the directory together with the path, since a stale localDirectory would otherwise still
// win in openDirPath(). The file system is not consulted: exists becomes true on the caller's
// word.
ArtifactInfo ArtifactInfo::withResolvedPath(const QString &resolvedLocalPath) const
{
    ArtifactInfo copy = *this;
    copy.localPath = resolvedLocalPath;
    copy.localDirectory = artifactParentFolder(resolvedLocalPath);
    copy.accessPath.clear();
    copy.exists = true;
    return copy;
}

namespace {

bool isCurrentRouteId(const std::optional<ReferenceRouteId> &id)
{
    // A default-constructed id has version and epoch 0 and an empty digest, so it fails here just
    // as an absent one does.
    return id && id->algorithmVersion == 1 && id->keyEpoch == 1 && id->digest.size() == 32;
}

bool isValidBindingId(const QString &id, qsizetype limit)
{
    // The emptiness test must come first, because front() and back() need at least one character.
    // Spaces inside the id are accepted; those at either end are not.
    return !id.isEmpty() && id.size() <= limit && !id.front().isSpace() && !id.back().isSpace();
}

} // namespace

bool ReferenceFile::isRemote() const
{
    // Both route ids and at least one provider peer are required; a file with one route id missing
    // or of another version does not count as remote.
    return !providerPeerIds.isEmpty() && isCurrentRouteId(knowledgeBaseRouteId) && isCurrentRouteId(fileContentRouteId);
}

bool RunInputBinding::isValid() const
{
    // Text input must carry no media fields at all, so leftovers from a voice turn make the
    // binding invalid. Any other origin needs all three.
    if (origin == RunInputOrigin::text)
        return mediaSessionId.isEmpty() && mediaSessionGeneration.isEmpty() && inputTurnId.isEmpty();
    return isValidBindingId(mediaSessionId, 128) && isValidBindingId(inputTurnId, 128)
           && isValidBindingId(mediaSessionGeneration, 64);
}

bool RunWorkspace::hasActivity() const
{
    // A run by itself is not activity; it needs instruction sources or execution timing. The
    // optional is tested before it is dereferenced.
    const bool runActivity = run && (!run->instructionSources.isEmpty() || run->executionTiming.has_value());
    return runActivity || contextWindow.has_value() || !toolCalls.isEmpty() || !subAgents.isEmpty()
           || !artifacts.isEmpty() || !approvals.isEmpty();
}

QList<RunApproval> RunWorkspace::pendingApprovals() const
{
    // Collects copies in the order of approvals, so later changes to the workspace do not reach
    // the returned list.
    QList<RunApproval> pending;
    for (const RunApproval &approval : approvals) {
        if (approval.status == RunApprovalStatus::pending)
            pending.append(approval);
    }
    return pending;
}

bool RunPlan::hasActivity() const
{
    // Revision 0 is the default, so steps without a revision number do not count as a plan.
    return revision > 0 && !steps.isEmpty();
}

bool ProjectConceptGraph::hasActivity() const
{
    return !concepts.isEmpty() || !relations.isEmpty();
}

bool ProjectMemory::isExpired(const QDateTime &now) const
{
    if (expiresAt <= 0)
        return false;
    // Whole seconds, rounded down also before the epoch.
    const qint64 ms = now.toMSecsSinceEpoch();
    // Division truncates toward zero, so negative values need the 999 added: -1 ms gives -1, not
    // 0. For positive times 1999 ms gives 1, and a memory with expiresAt 2 expires at exactly 2000
    // ms.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return seconds >= expiresAt;
}

QString SkillInfo::shortDescription() const
{
    if (!summary.isEmpty())
        return summary;
    if (description.isEmpty())
        return {};
    QStringList kept;
    for (const QString &line : description.split(QLatin1Char('\n'))) {
        // The blank test trims the line but the heading test does not, so an indented "#" line is
        // kept as text.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        kept.append(line);
        // Two kept lines are enough: "# Logs", "", "Reads logs.", "Finds errors.", "More" gives
        // "Reads logs. Finds errors.". A description of headings alone gives an empty string.
        if (kept.size() == 2)
            break;
    }
    return kept.join(QLatin1Char(' ')).trimmed();
}
