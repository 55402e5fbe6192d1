/*
 * Turns the file changes of a run into what the screens show: labels, tones and icons for an
 * action, a diff text, and rows cut to a limit. When a fallback diff is wanted,
 * buildFallbackDiff() picks between a deletion listing, a line-by-line comparison and a plain
 * listing of the new text. The comparison in unifiedDiff() first aligns the lines, then flattens
 * them into one list of edits, then cuts that list into hunks. The remaining functions parse a Git
 * log, filter changes and find a pending approval; nothing is kept between calls.
 */
#include "features/llm/presentation/screens/file_change_rules.h"

#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "core/log/log.h"
#include "core/utils/line_lcs.h"

#include <algorithm>
#include <vector>

namespace file_changes {

QString actionLabel(const I18nService &i18n, FileChangeAction action)
{
    // The switch has no default, so a compiler can warn when an action is added. Values without a
    // case of their own leave the switch and get the fallback below; the tone and icon functions
    // work the same way.
    switch (action) {
    case FileChangeAction::write:
        return i18n.tr(QStringLiteral("llm.file_action.write"), QStringLiteral("修改"));
    case FileChangeAction::append:
        return i18n.tr(QStringLiteral("llm.file_action.append"), QStringLiteral("追加"));
    case FileChangeAction::delete_:
        return i18n.tr(QStringLiteral("llm.file_action.delete"), QStringLiteral("删除"));
    case FileChangeAction::move:
        return i18n.tr(QStringLiteral("llm.file_action.move"), QStringLiteral("移动"));
    case FileChangeAction::copy:
        return i18n.tr(QStringLiteral("llm.file_action.copy"), QStringLiteral("复制"));
    case FileChangeAction::mkdir:
        return i18n.tr(QStringLiteral("llm.file_action.mkdir"), QStringLiteral("创建"));
    case FileChangeAction::unspecified:
        break;
    }
    return i18n.tr(QStringLiteral("common.unknown"), QStringLiteral("未知"));
}

ActionTone actionTone(FileChangeAction action)
{
    switch (action) {
    case FileChangeAction::write:
    case FileChangeAction::append:
        return ActionTone::warning;
    case FileChangeAction::delete_:
        return ActionTone::danger;
    case FileChangeAction::move:
        return ActionTone::info;
    case FileChangeAction::copy:
        return ActionTone::tertiary;
    case FileChangeAction::mkdir:
        return ActionTone::secondary;
    case FileChangeAction::unspecified:
        break;
    }
    return ActionTone::neutral;
}

QString actionIconName(FileChangeAction action)
{
    switch (action) {
    case FileChangeAction::write:
    case FileChangeAction::append:
        return QStringLiteral("edit_note");
    case FileChangeAction::delete_:
        return QStringLiteral("delete_outline");
    case FileChangeAction::move:
        return QStringLiteral("drive_file_move_outline");
    case FileChangeAction::copy:
        return QStringLiteral("file_copy");
    case FileChangeAction::mkdir:
        return QStringLiteral("create_new_folder");
    case FileChangeAction::unspecified:
        break;
    }
    return QStringLiteral("insert_drive_file");
}

QString cardRowPath(const FileChangeItem &change)
{
    // Only a move shows its destination; a copy is listed under its source path.
    if (change.action == FileChangeAction::move)
        return change.path + QStringLiteral(" → ") + change.destinationPath;
    return change.path;
}

QString fileName(const QString &path)
{
    // Only "/" separates here, and a path ending in it gives an empty name.
    return path.section(QLatin1Char('/'), -1);
}

QStringList safeSplit(const QString &text)
{
    return splitLines(text);
}

namespace {

QStringList prefixed(const QStringList &lines, QChar mark)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out.append(mark + line);
    return out;
}

// "start,count" of a hunk side; a one-line side drops its count, an empty
// side names the line before it.
QString hunkRange(qsizetype start, qsizetype count)
{
    // The start is zero-based and printed one-based: start 4 gives "5,3" for three lines, "5" for
    // one and "4,0" for none. An empty file gives "0,0".
    if (count == 1)
        return QString::number(start + 1);
    return QStringLiteral("%1,%2").arg(count == 0 ? start : start + 1).arg(count);
}

enum class Op { same, removed, added };

// Holds the zero-based positions in both texts at the moment of the edit. A removal also records
// where the new text stands, and an addition where the old one does, so a hunk header can be taken
// from whichever edit comes first.
struct Edit
{
    Op op;
    qsizetype left;
    qsizetype right;
};

} // namespace

QString unifiedDiff(const QStringList &before, const QStringList &after, const QString &oldName, const QString &newName,
                    qint64 maxTableCells)
{
    // An ArgumentError from the comparison is not caught here; buildFallbackDiff() handles it.
    const std::vector<LineMatch> matches = longestCommonLineSubsequence(before, after, maxTableCells);
    std::vector<Edit> edits;
    edits.reserve(size_t(before.size() + after.size()));
    qsizetype l = 0;
    qsizetype r = 0;
    // Emits the unmatched lines before a match, removals first, and moves the shared l and r
    // along. For a, b, c against a, x, c the edits are same a, removed b, added x, same c, and the
    // header becomes "@@ -1,3 +1,3 @@".
    const auto gap = [&](qsizetype leftTo, qsizetype rightTo) {
        for (; l < leftTo; ++l)
            edits.push_back({Op::removed, l, r});
        for (; r < rightTo; ++r)
            edits.push_back({Op::added, l, r});
    };
    for (const LineMatch &m : matches) {
        gap(m.left, m.right);
        edits.push_back({Op::same, l++, r++});
    }
    // Covers the lines after the last match, or both texts whole when nothing matched.
    gap(before.size(), after.size());

    constexpr qsizetype context = 3;
    QStringList out;
    const auto count = qsizetype(edits.size());
    qsizetype i = 0;
    while (i < count) {
        while (i < count && edits[size_t(i)].op == Op::same)
            ++i;
        if (i == count)
            break;
        // A hunk runs from context lines before the first change to context
        // lines after the last one that lies within twice the context.
        const qsizetype from = std::max<qsizetype>(0, i - context);
        qsizetype lastChange = i;
        qsizetype j = i;
        while (j < count) {
            if (edits[size_t(j)].op != Op::same) {
                lastChange = j;
                ++j;
                continue;
            }
            qsizetype run = j;
            while (run < count && edits[size_t(run)].op == Op::same)
                ++run;
            // Up to six unchanged lines between two changes keep them in one hunk; seven split it.
            // An unchanged run at the end closes the hunk whatever its length.
            if (run == count || run - j > 2 * context)
                break;
            j = run;
        }
        // Hunks cannot overlap: after a split the next change lies at least eight edits past the
        // last one, so its context starts at least five past it, while this end is four past it.
        const qsizetype to = std::min(count, lastChange + 1 + context);
        qsizetype leftCount = 0;
        qsizetype rightCount = 0;
        QStringList body;
        for (qsizetype k = from; k < to; ++k) {
            const Edit &e = edits[size_t(k)];
            switch (e.op) {
            case Op::same:
                body.append(QLatin1Char(' ') + before.at(e.left));
                ++leftCount;
                ++rightCount;
                break;
            case Op::removed:
                body.append(QLatin1Char('-') + before.at(e.left));
                ++leftCount;
                break;
            case Op::added:
                body.append(QLatin1Char('+') + after.at(e.right));
                ++rightCount;
                break;
            }
        }
        const Edit &first = edits[size_t(from)];
        // The file names are written with the first hunk only, so equal texts give an empty string
        // instead of a bare header.
        if (out.isEmpty()) {
            out.append(QStringLiteral("--- ") + oldName);
            out.append(QStringLiteral("+++ ") + newName);
        }
        out.append(
            QStringLiteral("@@ -%1 +%2 @@").arg(hunkRange(first.left, leftCount), hunkRange(first.right, rightCount)));
        out.append(body);
        i = to;
    }
    return out.join(QLatin1Char('\n'));
}

FallbackDiff buildFallbackDiff(const FileChangeItem &change, qint64 maxTableCells)
{
    const QString oldName = QStringLiteral("a/") + change.path;
    const QString newName = QStringLiteral("b/") + change.path;
    if (change.action == FileChangeAction::delete_ && !change.originalContent.isEmpty()) {
        QStringList lines{QStringLiteral("--- ") + oldName, QStringLiteral("+++ /dev/null"),
                          QStringLiteral("@@ -1 +0,0 @@")};
        lines.append(prefixed(splitLinesOver(change.originalContent), QLatin1Char('-')));
        return {lines.join(QLatin1Char('\n')), false};
    }
    // A deletion whose original content is empty also gets here, and with no new text the result
    // is a default one.
    if (change.modifiedContent.isEmpty())
        return {};
    // Lines into the contents: every line printed is a new text.
    const QStringList added = splitLinesOver(change.modifiedContent);
    if (!change.originalContent.isEmpty()) {
        try {
            return {unifiedDiff(splitLinesOver(change.originalContent), added, oldName, newName, maxTableCells), false};
        } catch (const ArgumentError &) {
            // Too large to compare: the new text is listed whole below.
            Log::i(QStringLiteral("文件改动过大，无法逐行比较"));
        }
    }
    QStringList lines;
    if (change.originalContent.isEmpty())
        lines << QStringLiteral("--- /dev/null") << QStringLiteral("+++ ") + newName;
    else
        lines << QStringLiteral("--- ") + oldName << QStringLiteral("+++ ") + newName;
    // Reached for a new file, or after the comparison was given up.
    lines << QStringLiteral("@@ -0,0 +1 @@");
    lines.append(prefixed(added, QLatin1Char('+')));
    // The second value is true only when there was an original text, which at this point means the
    // comparison failed and the listing does not show what was removed.
    return {lines.join(QLatin1Char('\n')), !change.originalContent.isEmpty()};
}

bool fallbackNeedsWorker(const FileChangeItem &change)
{
    // These conditions mirror the path in buildFallbackDiff() that compares line by line, the
    // costly one, and should change together with it. The sizes of both texts are added, and
    // reaching the threshold exactly is enough.
    return change.diff.isEmpty() && !change.originalContent.isEmpty() && !change.modifiedContent.isEmpty()
           && change.action != FileChangeAction::delete_
           && change.originalContent.size() + change.modifiedContent.size() >= backgroundDiffChars;
}

UnifiedRowKind classifyUnifiedRow(const QString &row)
{
    // The three-character marks must be tested first, or "+++ b/x" would count as an added line.
    if (row.startsWith(QLatin1String("+++")) || row.startsWith(QLatin1String("---")))
        return UnifiedRowKind::fileHeader;
    if (row.startsWith(QLatin1Char('+')))
        return UnifiedRowKind::added;
    if (row.startsWith(QLatin1Char('-')))
        return UnifiedRowKind::removed;
    if (row.startsWith(QLatin1String("@@")))
        return UnifiedRowKind::hunk;
    return UnifiedRowKind::context;
}

UnifiedRows unifiedRows(const QString &text)
{
    const bool truncated = text.size() > unifiedCharLimit;
    // Cutting before the split bounds the work, but the last row may then be part of a line. A
    // text of exactly the limit is shown whole, and an empty text gives one empty row.
    const QString shown = truncated ? text.left(unifiedCharLimit) : text;
    return {shown.split(QLatin1Char('\n')), truncated};
}

LineListing lineListing(qsizetype lineCount)
{
    // The limit is tested before the count is narrowed to int, so a huge count cannot overflow.
    if (lineCount > lineLimit)
        return {lineLimit, true};
    return {int(lineCount), false};
}

QList<GitLogEntry> parseGitLog(const QString &log)
{
    QList<GitLogEntry> entries;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // "a1b2c3 fix build" splits into "a1b2c3" and "fix build", since only the first space
        // counts. A line with no space, or one that starts with a space, is kept whole as the
        // first field.
        if (space <= 0)
            entries.append({line, QString()});
        else
            entries.append({line.left(space), line.mid(space + 1)});
    }
    return entries;
}

QList<int> filterChanges(const QList<FileChangeItem> &changes, const QString &query)
{
    // Holds positions in the given list, not copies, so the result must be computed again when the
    // list changes. Only the path is searched, not a move's destination.
    QList<int> shown;
    for (int i = 0; i < changes.size(); ++i) {
        if (query.isEmpty() || changes.at(i).path.contains(query, Qt::CaseInsensitive))
            shown.append(i);
    }
    return shown;
}

std::optional<RunApproval> approvalForChangeset(const QList<RunApproval> &pending, const QString &runId)
{
    // Without this test an empty run id would match an approval that has none. Otherwise the first
    // pending file-change approval of the run is returned.
    if (runId.isEmpty())
        return std::nullopt;
    for (const RunApproval &approval : pending) {
        if (approval.type == RunApprovalType::fileChanges && approval.status == RunApprovalStatus::pending
            && approval.runId == runId)
            return approval;
    }
    return std::nullopt;
}

} // namespace file_changes
