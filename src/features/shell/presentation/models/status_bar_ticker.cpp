/*
 * Turns LAN transfer groups and knowledge-base import groups into the lines the status bar cycles
 * through, and limits how long finished ones stay. buildTransferStatusLines() makes at most one
 * line per group: a running group gives a live line, a finished one goes through finishedLine(),
 * which gives it a terminal key. visibleTransferLines() then filters these lines through the
 * limiter, whose counts per key rise only when markDisplayed() is called. The filter does not mark
 * anything itself, so whoever shows a line has to do it.
 */
#include "features/shell/presentation/models/status_bar_ticker.h"

#include "core/i18n/i18n_service.h"

#include <algorithm>
#include <cmath>

namespace {

QString text(const I18nService *tables, const QString &key, const TrArgs &args = {})
{
    // Without tables the text comes from fallbackText(), so callers need no null check.
    return tables ? tables->tr(key, {}, args) : fallbackText(key, {}, args);
}

QString percentText(double percent)
{
    // llround() has no defined result for NaN or infinity, so such values are printed as they are.
    if (!std::isfinite(percent))
        return QString::number(percent) + QLatin1Char('%');
    // Halves round away from zero: 42.5 gives "43%".
    return QString::number(std::llround(percent)) + QLatin1Char('%');
}

// The line of a group whose tasks have all finished: failures first.
struct FinishedLineTexts
{
    QString failedKey;
    QString completedKey;
    // False leaves the "completed" argument out for texts that have no use for it.
    bool completedTakesCount = true;
};

// Any failure wins over completions, so 9 completed and 1 failed gives a warning line. A group
// with neither gives no line and is left out of the ticker.
std::optional<TransferStatusLine> finishedLine(const I18nService *tables, const FinishedLineTexts &texts,
                                               const QString &title, int completed, int failed, const QString &kind,
                                               const QString &groupId, const QList<TaskSnapshotInfo> &tasks)
{
    TransferStatusLine line;
    if (failed >= 1) {
        line.label = text(tables, texts.failedKey,
                          {{QStringLiteral("title"), title},
                           {QStringLiteral("completed"), completed},
                           {QStringLiteral("failed"), failed}});
        line.icon = QStringLiteral("warning");
        line.tone = TickerTone::warning;
    } else if (completed >= 1) {
        TrArgs args{{QStringLiteral("title"), title}};
        if (texts.completedTakesCount)
            args.emplace_back(QStringLiteral("completed"), completed);
        line.label = text(tables, texts.completedKey, args);
        line.icon = QStringLiteral("check_circle");
        line.tone = TickerTone::success;
    } else {
        return std::nullopt;
    }
    line.terminal = true;
    // The key holds the finished tasks and their statuses, so a later change among them counts as
    // new news with a fresh display limit.
    line.terminalKey = transferTerminalKey(kind, groupId, tasks);
    return line;
}

// A single running task is enough for the live line; the finished texts are used only once
// activeCount is 0.
std::optional<TransferStatusLine> lanLine(const LanTransferGroup &group, const I18nService *tables)
{
    const QString name = group.peerName.value_or(group.peerKey);
    TransferStatusLine line;
    if (group.activeCount >= 1) {
        line.label = (group.isDownload ? QStringLiteral("↓ ") : QStringLiteral("↑ ")) + name;
        // The count is added from two tasks on, as one transfer needs no number.
        if (group.activeCount >= 2)
            line.label += text(tables, QStringLiteral("task_monitor.status_bar.active_count_suffix"),
                               {{QStringLiteral("count"), group.activeCount}});
        line.icon = group.isDownload ? QStringLiteral("download") : QStringLiteral("upload");
        line.tone = group.isDownload ? TickerTone::primary : TickerTone::warning;
        // The average is on a 0 to 100 scale and the progress on 0 to 1: 45 gives 0.45 here and
        // "45%" as trailing text.
        line.progress = group.averageProgress / 100.0;
        line.trailing = percentText(group.averageProgress);
        if (group.bytesPerSecond >= 1)
            line.subtitle = formatTransferSpeed(group.bytesPerSecond);
        return line;
    }
    const QString title = text(tables,
                               group.isDownload ? QStringLiteral("task_monitor.lan.download_from")
                                                : QStringLiteral("task_monitor.lan.upload_to"),
                               {{QStringLiteral("name"), name}});
    return finishedLine(tables,
                        {QStringLiteral("task_monitor.status_bar.transfer_completed_failed"),
                         QStringLiteral("task_monitor.status_bar.transfer_completed")},
                        title, group.completedCount, group.failedCount, QStringLiteral("lan"), group.groupKey,
                        group.tasks);
}

// Picks one state for the whole group: retrying tasks come first, then active ones, then the
// finished result.
std::optional<TransferStatusLine> kbLine(const KBImportGroup &group, const I18nService *tables)
{
    const QString title = group.title();
    TransferStatusLine line;
    // These pointers refer to elements of group.tasks and are valid only while the group lives,
    // which covers this call.
    QList<const TaskSnapshotInfo *> retrying;
    for (const TaskSnapshotInfo &task : group.tasks) {
        if (task.status == MonitorTaskStatus::retrying)
            retrying.append(&task);
    }
    if (!retrying.isEmpty()) {
        line.label = text(tables, QStringLiteral("task_monitor.status_bar.retrying_label"),
                          {{QStringLiteral("title"), title}, {QStringLiteral("count"), int(retrying.size())}});
        std::optional<QDateTime> earliest;
        for (const TaskSnapshotInfo *task : retrying) {
            // Tasks without a retry time are skipped; if none has one, the line simply has no
            // subtitle.
            if (task->nextRetryAt && (!earliest || *task->nextRetryAt < *earliest))
                earliest = task->nextRetryAt;
        }
        if (earliest)
            line.subtitle = text(tables, QStringLiteral("task_monitor.status_bar.next_retry"),
                                 {{QStringLiteral("time"), formatClockTime(*earliest)}});
        line.icon = QStringLiteral("schedule");
        line.tone = TickerTone::warning;
        return line;
    }
    if (group.activeCount >= 1) {
        line.label = text(tables, QStringLiteral("task_monitor.status_bar.kb_active"),
                          {{QStringLiteral("title"), title}, {QStringLiteral("count"), group.activeCount}});
        line.icon = QStringLiteral("menu_book");
        line.tone = TickerTone::tertiary;
        line.progress = group.averageProgress / 100.0;
        line.trailing = percentText(group.averageProgress);
        if (group.doneChunks >= 1)
            line.subtitle =
                text(tables, QStringLiteral("task_monitor.status_bar.chunk_progress"),
                     {{QStringLiteral("done"), group.doneChunks}, {QStringLiteral("total"), group.totalChunks}});
        return line;
    }
    return finishedLine(tables,
                        {QStringLiteral("task_monitor.status_bar.kb_failed"),
                         QStringLiteral("task_monitor.status_bar.kb_completed"), false},
                        title, group.completedCount, group.failedCount, QStringLiteral("kb"), group.rootTaskId,
                        group.tasks);
}

} // namespace

QString transferTerminalKey(const QString &kind, const QString &groupId, const QList<TaskSnapshotInfo> &tasks)
{
    QStringList entries;
    for (const TaskSnapshotInfo &task : tasks) {
        if (task.isTerminal())
            entries.append(task.id + QLatin1Char(':') + monitorTaskStatusName(task.status));
    }
    // Sorting makes the key independent of task order, so the same tasks listed differently do not
    // restart the display count.
    entries.sort();
    return kind + QLatin1Char(':') + groupId + QLatin1Char(':') + entries.join(QLatin1Char(','));
}

QString formatClockTime(const QDateTime &time)
{
    return time.toLocalTime().time().toString(QStringLiteral("HH:mm:ss"));
}

// Steps are powers of 1024: 1536 gives "1.5 KB/s". A value just under a step keeps the smaller
// unit, so 1048575 reads "1024.0 KB/s". Below 1 the text is empty.
QString formatTransferSpeed(qint64 bytesPerSecond)
{
    const qint64 n = bytesPerSecond;
    if (n < 1)
        return QString();
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B/s");
    if (n < 1048576)
        return QString::number(double(n) / 1024, 'f', 1) + QStringLiteral(" KB/s");
    if (n < 1073741824)
        return QString::number(double(n) / 1048576, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(double(n) / 1073741824, 'f', 2) + QStringLiteral(" GB/s");
}

QList<TransferStatusLine> buildTransferStatusLines(const QList<LanTransferGroup> &lan, const QList<KBImportGroup> &kb,
                                                   const I18nService *tables)
{
    QList<TransferStatusLine> lines;
    for (const LanTransferGroup &group : lan) {
        if (std::optional<TransferStatusLine> line = lanLine(group, tables))
            lines.append(*line);
    }
    for (const KBImportGroup &group : kb) {
        if (std::optional<TransferStatusLine> line = kbLine(group, tables))
            lines.append(*line);
    }
    return lines;
}

// Counts a key once per tick however often it is drawn. Calls with ticks 5, 5, 6 and 7 count 1, 1,
// 2 and 3, after which canDisplay() turns false.
void StatusBarTerminalDisplayLimiter::markDisplayed(const QString &key, int tick)
{
    if (displayCountFor(key) >= kMaxDisplays)
        return;
    const auto last = m_lastTick.constFind(key);
    if (last != m_lastTick.constEnd() && *last == tick)
        return;
    m_counts[key] = displayCountFor(key) + 1;
    m_lastTick[key] = tick;
}

// Drops both the count and the last tick of keys not listed; a key that comes back later starts
// again from zero.
void StatusBarTerminalDisplayLimiter::retainKeys(const QStringList &keys)
{
    for (auto it = m_counts.begin(); it != m_counts.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_counts.erase(it);
    for (auto it = m_lastTick.begin(); it != m_lastTick.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_lastTick.erase(it);
}

QList<TransferStatusLine> visibleTransferLines(const QList<TransferStatusLine> &lines,
                                               StatusBarTerminalDisplayLimiter &limiter)
{
    // Collected from all terminal lines, not just the visible ones. Otherwise a line that had used
    // up its displays would be forgotten and shown again.
    QStringList keep;
    for (const TransferStatusLine &line : lines) {
        if (line.terminal)
            keep.append(line.identityKey());
    }
    limiter.retainKeys(keep);
    QList<TransferStatusLine> visible;
    for (const TransferStatusLine &line : lines) {
        if (!line.terminal || limiter.canDisplay(line.identityKey()))
            visible.append(line);
    }
    return visible;
}
