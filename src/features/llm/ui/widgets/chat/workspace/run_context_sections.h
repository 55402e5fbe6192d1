#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/run_workspace_records.h"

#include <QtWidgets/QWidget>

class QLabel;
class QProgressBar;

namespace run_workspace {
class ExpandableEntry;

// How full the run's context window is and how it was compacted.
class RunWorkspaceContextWindow final : public QWidget
{
    Q_OBJECT

public:
    RunWorkspaceContextWindow(const I18nService &i18n, const RunContextWindowInfo &info, QWidget *parent = nullptr);

    ExpandableEntry *entry() const { return m_entry; }
    QString summary() const { return m_summary; }
    QString facts() const { return m_facts; }
    QProgressBar *bar() const { return m_bar; }

private:
    ExpandableEntry *m_entry = nullptr;
    QString m_summary;
    QString m_facts;
    QProgressBar *m_bar = nullptr;
};

// One phase: its label, its duration at the right and a bar of its share.
class TimingPhaseRow final : public QWidget
{
    Q_OBJECT

public:
    TimingPhaseRow(const QString &label, qint64 phaseMs, qint64 totalMs, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString duration() const { return m_duration; }
    QProgressBar *bar() const { return m_bar; }

private:
    QString m_label;
    QString m_duration;
    QProgressBar *m_bar = nullptr;
};

// Where the run's time went.
class RunWorkspaceExecutionTiming final : public QWidget
{
    Q_OBJECT

public:
    RunWorkspaceExecutionTiming(const I18nService &i18n, const RunExecutionTiming &timing, QWidget *parent = nullptr);

    ExpandableEntry *entry() const { return m_entry; }
    QString summary() const { return m_summary; }
    QList<TimingPhaseRow *> rows() const;
    QStringList lines() const { return m_lines; }

private:
    ExpandableEntry *m_entry = nullptr;
    QString m_summary;
    QStringList m_lines;
};

// One instruction source: kind, trust, size and digest, never its content.
class InstructionSourceTile final : public QWidget
{
    Q_OBJECT

public:
    InstructionSourceTile(const I18nService &i18n, const RunInstructionSource &source, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

private:
    QString m_title;
    QString m_subtitle;
};

class RunWorkspaceInstructionSources final : public QWidget
{
    Q_OBJECT

public:
    RunWorkspaceInstructionSources(const I18nService &i18n, const QList<RunInstructionSource> &sources,
                                   QWidget *parent = nullptr);

    ExpandableEntry *entry() const { return m_entry; }
    QList<InstructionSourceTile *> tiles() const;

private:
    ExpandableEntry *m_entry = nullptr;
};

// A thin bar of a 0..1 share (shown in thousandths).
QProgressBar *shareBar(QWidget *parent, double fraction);
double barFraction(const QProgressBar *bar);

} // namespace run_workspace
