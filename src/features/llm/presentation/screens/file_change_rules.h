#pragma once

#include "features/llm/domain/models/runtime/run_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class I18nService;

// What the file-change card and review dialog decide, without widgets.
namespace file_changes {

inline constexpr qsizetype unifiedCharLimit = 80000;
inline constexpr int lineLimit = 2000;
inline constexpr int rowHeight = 18;
inline constexpr int cardRows = 5;
inline constexpr int filterThreshold = 50;
// The bound of the line search behind a changed file's diff (16 Mi positions,
// about 8,000 edits among the lines both texts hold, whatever the line counts).
inline constexpr qint64 diffTableCells = qint64(16) * 1024 * 1024;
// Texts from this many characters on are compared on a worker.
inline constexpr qsizetype backgroundDiffChars = 20000;

// The colour role of a change kind; the widgets resolve it in the theme.
enum class ActionTone { warning, danger, info, tertiary, secondary, neutral };

QString actionLabel(const I18nService &i18n, FileChangeAction action);
ActionTone actionTone(FileChangeAction action);
QString actionIconName(FileChangeAction action);

// The card's row text: a move reads "path → destination".
QString cardRowPath(const FileChangeItem &change);
// The last "/"-separated segment of the path.
QString fileName(const QString &path);

QStringList safeSplit(const QString &text);

// The unified diff made from a change's contents when it carries none. A
// changed file gets real hunks from a bounded line comparison; past the
// bound (or when it is not asked for) the new text is listed whole.
struct FallbackDiff
{
    QString text;
    // The text lists the whole new content of a changed file, not its differences.
    bool wholeNewContent = false;

    bool operator==(const FallbackDiff &) const = default;
};
FallbackDiff buildFallbackDiff(const FileChangeItem &change, qint64 maxTableCells = diffTableCells);
// Whether the fallback of this change compares two texts large enough for a worker.
bool fallbackNeedsWorker(const FileChangeItem &change);

// A unified diff of two line lists with three lines of context and hunk
// ranges; empty when the lists are equal. Throws ArgumentError past the bound.
QString unifiedDiff(const QStringList &before, const QStringList &after, const QString &oldName, const QString &newName,
                    qint64 maxTableCells = diffTableCells);

enum class UnifiedRowKind { fileHeader, added, removed, hunk, context };
UnifiedRowKind classifyUnifiedRow(const QString &row);

struct UnifiedRows
{
    QStringList rows;
    bool truncated = false;
};
// The text cut to its first 80,000 characters, then split into rows.
UnifiedRows unifiedRows(const QString &text);

// Lines shown of a listing: at most 2,000.
struct LineListing
{
    int rowCount = 0;
    bool truncated = false;
};
LineListing lineListing(qsizetype lineCount);

struct GitLogEntry
{
    QString hash;
    QString message;

    bool operator==(const GitLogEntry &) const = default;
};
// Lines that are blank after trimming are dropped; a line splits at its first space.
QList<GitLogEntry> parseGitLog(const QString &log);

// Positions in the full list of the changes whose path contains the query,
// case-insensitively; all of them for an empty query.
QList<int> filterChanges(const QList<FileChangeItem> &changes, const QString &query);

// The approval the decision resolves: the first pending file-changes approval
// of the run that staged the changeset; none when it has none pending.
std::optional<RunApproval> approvalForChangeset(const QList<RunApproval> &pending, const QString &runId);

} // namespace file_changes
