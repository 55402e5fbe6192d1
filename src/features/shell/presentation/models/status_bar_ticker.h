#pragma once

#include "features/task_monitor/domain/models/task_projections.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class I18nService;

// The colour role a ticker line is drawn in; the widget maps it to the theme.
enum class TickerTone { primary, tertiary, warning, success };

struct TransferStatusLine
{
    QString icon;
    TickerTone tone = TickerTone::primary;
    QString label;
    std::optional<double> progress;
    QString trailing;
    std::optional<QString> subtitle;
    bool terminal = false;
    std::optional<QString> terminalKey;

    QString identityKey() const { return terminalKey.value_or(label); }
    bool operator==(const TransferStatusLine &) const = default;
};

// Lines of the LAN groups first, then the knowledge-base groups, in the
// providers' order. tables may be null (fallback texts).
QList<TransferStatusLine> buildTransferStatusLines(const QList<LanTransferGroup> &lan, const QList<KBImportGroup> &kb,
                                                   const I18nService *tables);

// "lan:<id>:<task:status,...>" over the finished tasks, sorted.
QString transferTerminalKey(const QString &kind, const QString &groupId, const QList<TaskSnapshotInfo> &tasks);
QString formatClockTime(const QDateTime &time);
// "12.5 KB/s"-style speed text.
QString formatTransferSpeed(qint64 bytesPerSecond);

// Finished groups are shown on at most three ticks, then dropped.
class StatusBarTerminalDisplayLimiter final
{
public:
    static constexpr int kMaxDisplays = 3;

    int displayCountFor(const QString &key) const { return m_counts.value(key, 0); }
    bool canDisplay(const QString &key) const { return displayCountFor(key) < kMaxDisplays; }
    void markDisplayed(const QString &key, int tick);
    void retainKeys(const QStringList &keys);

private:
    QHash<QString, int> m_counts;
    QHash<QString, int> m_lastTick;
};

// The lines the ticker may show now: every active line, and finished lines
// still under their display limit (forgetting groups that disappeared).
QList<TransferStatusLine> visibleTransferLines(const QList<TransferStatusLine> &lines,
                                               StatusBarTerminalDisplayLimiter &limiter);
