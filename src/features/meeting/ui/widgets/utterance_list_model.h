#pragma once

#include "features/meeting/domain/models/meeting_models.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>

#include <chrono>
#include <memory>

class Timer;
class TimerFactory;

// What one transcript row shows, as its delegate paints it.
struct UtteranceRowView
{
    enum class Speaker { none, identifying, unidentified };
    enum class Translation { none, running, done, failed };

    QString text;         // a partial line: only the revealed part
    bool partial = false; // italic in the hint colour, caret and small spinner
    bool edited = false;  // pencil beside the sequence
    bool actions = false; // copy and edit
    bool editing = false;
    Speaker speaker = Speaker::none;
    Translation translation = Translation::none;
    QString translatedText;

    bool operator==(const UtteranceRowView &) const = default;
};

UtteranceRowView utteranceRowView(const UtteranceItem &item, int shownCharacters, bool editing);
// Whether the row shows a turning indicator (partial, speaker or translation running).
bool utteranceSpins(const UtteranceItem &item);

// The transcript's rows, oldest first, with the view state of each row kept
// by utterance id: the revealed length of partial lines and the draft of a
// line being edited. An older page put in front (or newer lines added at the
// end) inserts rows, so the rows on screen and their editors stay.
// Partial lines are revealed one character per tick of one shared timer.
class UtteranceListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceListModel)

public:
    static constexpr std::chrono::milliseconds kRevealInterval{25};

    explicit UtteranceListModel(TimerFactory &timers, QObject *parent = nullptr);
    ~UtteranceListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    // The display role is the line's text; what a partial line reveals of it
    // is in rowView, and each step of the reveal is announced by revealed().
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setItems(QList<UtteranceItem> items);
    const QList<UtteranceItem> &items() const { return m_items; }
    const UtteranceItem &item(int row) const { return m_items.at(row); }
    int rowOf(const QString &id) const;
    int shownCharacters(int row) const;
    UtteranceRowView rowView(int row) const;
    bool hasPartial() const { return !m_shown.isEmpty(); }

    bool isEditing(const QString &id) const { return m_drafts.contains(id); }
    QList<QString> editingIds() const { return m_drafts.keys(); }
    // Starting takes the line's text as the draft; ending drops the draft.
    void setEditing(const QString &id, bool editing);
    QString draft(const QString &id) const { return m_drafts.value(id); }
    void setDraft(const QString &id, const QString &text);

Q_SIGNALS:
    void editingChanged(const QString &id, bool editing);
    // One more character of the row shows: a repaint, never a new layout.
    void revealed(int row);

private:
    bool revealPending() const;
    void startReveal();
    void stopReveal();
    void revealStep();

    TimerFactory &m_timers;
    QList<UtteranceItem> m_items;
    qsizetype m_count = 0; // rows shown; m_items runs ahead while rows are inserted
    // Row by id, built after a reset only when a line older than the last
    // kTailRows is asked for (a long meeting published whole does not pay it
    // in the publish). Rows put in front move every row by one shift instead
    // of a rebuild.
    static constexpr qsizetype kTailRows = 64;
    mutable QHash<QString, int> m_rows;
    mutable bool m_rowsStale = false;
    int m_rowShift = 0;
    QHash<QString, int> m_shown;      // partial lines only
    QHash<QString, QString> m_drafts; // lines being edited
    std::unique_ptr<Timer> m_reveal;
};
