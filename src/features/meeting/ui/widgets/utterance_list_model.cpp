/*
 * Turns transcript lines into list rows and keeps, by utterance id, how much of each partial line
 * shows and the draft of each line being edited. setItems compares a new list with the held one
 * and ends in a reset, or in dataChanged and row inserts when the held ids survive as one unbroken
 * run. It then starts a periodic timer if a partial line has hidden text, and revealStep moves
 * such lines on until none is left. rowOf links ids to rows through an index that is built late,
 * and shifted instead of rebuilt when rows come in front.
 */
#include "features/meeting/ui/widgets/utterance_list_model.h"

#include "core/async/clock.h"

#include <QtCore/QSet>

#include <algorithm>

UtteranceRowView utteranceRowView(const UtteranceItem &item, int shownCharacters, bool editing)
{
    UtteranceRowView view;
    view.partial = item.isPartial;
    view.edited = item.isEdited;
    view.editing = editing;
    // A partial line leaves here with no actions, speaker or translation state, whatever its
    // statuses say.
    if (item.isPartial) {
        // The count may exceed a text that has since become shorter, so it is held between 0 and
        // the text's size.
        view.text = item.text.left(std::clamp(shownCharacters, 0, int(item.text.size())));
        return view;
    }
    view.text = item.text;
    view.actions = !editing;
    switch (item.speakerProcessingStatus) {
    case SpeakerProcessingStatus::pending:
    case SpeakerProcessingStatus::processing:
        view.speaker = UtteranceRowView::Speaker::identifying;
        break;
    case SpeakerProcessingStatus::retryableFailed:
    case SpeakerProcessingStatus::lowConfidence:
    case SpeakerProcessingStatus::finalFailed:
        view.speaker = UtteranceRowView::Speaker::unidentified;
        break;
    default:
        break;
    }
    switch (item.translationStatus) {
    case TranslationStatus::pending:
    case TranslationStatus::translating:
        view.translation = UtteranceRowView::Translation::running;
        break;
    case TranslationStatus::completed:
        // A completed translation with an empty text leaves the state at none.
        if (!item.translatedText.isEmpty()) {
            view.translation = UtteranceRowView::Translation::done;
            view.translatedText = item.translatedText;
        }
        break;
    case TranslationStatus::retryableFailed:
    case TranslationStatus::finalFailed:
        view.translation = UtteranceRowView::Translation::failed;
        break;
    default:
        break;
    }
    return view;
}

UtteranceListModel::UtteranceListModel(TimerFactory &timers, QObject *parent)
    : QAbstractListModel(parent)
    , m_timers(timers)
{
}

UtteranceListModel::~UtteranceListModel() = default;

int UtteranceListModel::rowCount(const QModelIndex &parent) const
{
    // Counts m_count, not m_items.size(): during an insert m_items already holds lines whose rows
    // are not announced yet.
    return parent.isValid() ? 0 : int(m_count);
}

QVariant UtteranceListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return m_items.at(index.row()).text;
    return {};
}

int UtteranceListModel::shownCharacters(int row) const
{
    const UtteranceItem &line = m_items.at(row);
    if (!line.isPartial)
        return int(line.text.size());
    // An id without an entry counts as 0 characters shown.
    return std::clamp(m_shown.value(line.id), 0, int(line.text.size()));
}

UtteranceRowView UtteranceListModel::rowView(int row) const
{
    const UtteranceItem &line = m_items.at(row);
    return utteranceRowView(line, shownCharacters(row), !m_drafts.isEmpty() && m_drafts.contains(line.id));
}

// The speaker and translation statuses here are those utteranceRowView maps to identifying and
// running, so the two must change together.
bool utteranceSpins(const UtteranceItem &item)
{
    return item.isPartial || item.speakerProcessingStatus == SpeakerProcessingStatus::pending
           || item.speakerProcessingStatus == SpeakerProcessingStatus::processing
           || item.translationStatus == TranslationStatus::pending
           || item.translationStatus == TranslationStatus::translating;
}

void UtteranceListModel::setItems(QList<UtteranceItem> items)
{
    // The rows held stay rows when the new list holds them, in the same
    // order, between lines put before and after them.
    qsizetype front = -1;
    // Held b, c and new a, b, c, d give front 1. New a, b, d, c, a shorter list or an empty model
    // give -1 and so a reset.
    if (!m_items.isEmpty() && items.size() >= m_items.size()) {
        for (qsizetype i = 0; i + m_items.size() <= items.size(); ++i) {
            if (items.at(i).id == m_items.constFirst().id) {
                front = i;
                break;
            }
        }
        for (qsizetype i = 0; front >= 0 && i < m_items.size(); ++i) {
            if (items.at(front + i).id != m_items.at(i).id)
                front = -1;
        }
    }
    if (front < 0) {
        beginResetModel();
        // The old lines are needed below for the text length of a line that has gone from final
        // back to partial.
        const QList<UtteranceItem> previous = std::exchange(m_items, std::move(items));
        m_rows.clear();
        m_rowsStale = true;
        m_rowShift = 0;
        m_count = m_items.size();
        QSet<QString> kept; // ids of shown and drafted lines still in the list
        for (const UtteranceItem &line : std::as_const(m_items)) {
            // A draft survives the reset if its line does; the others are dropped below without an
            // editingChanged signal.
            if ((!m_shown.isEmpty() && m_shown.contains(line.id))
                || (!m_drafts.isEmpty() && m_drafts.contains(line.id)))
                kept.insert(line.id);
            if (!line.isPartial) {
                if (!m_shown.isEmpty())
                    m_shown.remove(line.id);
            } else if (!m_shown.contains(line.id)) {
                // A line that was final before keeps what it showed; a new one starts empty.
                const auto was = std::find_if(previous.crbegin(), previous.crend(),
                                              [&line](const UtteranceItem &old) { return old.id == line.id; });
                // If the old text had 40 characters, the count starts at 40 and just the text
                // beyond that is still to be revealed.
                m_shown.insert(line.id, was == previous.crend() ? 0 : int(was->text.size()));
                kept.insert(line.id);
            }
        }
        // Empty tables stay unallocated: a lookup in one then costs no hashing.
        if (!m_shown.isEmpty())
            m_shown.removeIf([&kept](QHash<QString, int>::iterator entry) { return !kept.contains(entry.key()); });
        if (!m_drafts.isEmpty())
            m_drafts.removeIf([&kept](QHash<QString, QString>::iterator entry) { return !kept.contains(entry.key()); });
        endResetModel();
    } else {
        // The new list is taken whole (it shares its storage with the
        // caller's): rows past the count are not shown until inserted.
        const qsizetype held = m_items.size();
        QList<int> changed;
        for (qsizetype i = 0; i < held; ++i) {
            const UtteranceItem &line = m_items.at(i);
            const UtteranceItem &next = items.at(front + i);
            if (line == next)
                continue;
            if (!next.isPartial)
                m_shown.remove(next.id); // turning final shows the whole text at once
            else if (!line.isPartial)
                m_shown.insert(next.id, int(line.text.size()));
            // This is the row in the old numbering, which holds until the insert in front is
            // announced.
            changed << int(i);
        }
        // Changed rows first, where they stand now.
        if (front == 0) {
            m_items = items;
        } else if (!changed.isEmpty()) {
            // Taking the whole list now would put other lines on the held rows before
            // beginInsertRows is called, so just the changed ones are copied over.
            for (const int row : std::as_const(changed))
                m_items[row] = items.at(front + row);
        }
        for (const int row : std::as_const(changed)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at);
        }
        if (front > 0) {
            beginInsertRows({}, 0, int(front) - 1);
            m_items = items;
            m_count = front + held;
            // The index stores row minus shift. From a shift of 0, three lines in front make it 3:
            // a line stored as 0 is now found at row 3, and the new first line is stored as -3.
            m_rowShift += int(front);
            for (qsizetype i = 0; i < front; ++i) {
                // A stale index is filled as a whole on its next use, so single ids are not added
                // to it.
                if (!m_rowsStale)
                    m_rows.insert(m_items.at(i).id, int(i) - m_rowShift);
                if (m_items.at(i).isPartial)
                    m_shown.insert(m_items.at(i).id, 0);
            }
            endInsertRows();
        }
        // With 1 line in front, 2 held and 4 in all, first is 3 and one row is appended.
        if (items.size() > front + held) {
            const int first = int(front + held);
            beginInsertRows({}, first, int(items.size()) - 1);
            m_items = std::move(items);
            m_count = m_items.size();
            for (qsizetype i = first; i < m_count; ++i) {
                if (!m_rowsStale)
                    m_rows.insert(m_items.at(i).id, int(i) - m_rowShift);
                if (m_items.at(i).isPartial)
                    m_shown.insert(m_items.at(i).id, 0);
            }
            endInsertRows();
        }
    }
    // Checked after both branches, since a held partial line that grew needs the timer again
    // although its count did not change.
    if (revealPending())
        startReveal();
}

// Returns -1 for an unknown id. Asking for one while the index is stale builds it, because the
// search of the last rows can't rule the id out.
int UtteranceListModel::rowOf(const QString &id) const
{
    if (m_rowsStale) {
        // Lines that are still revealed or just arrived stand at the end:
        // found there, the index waits until an older line is asked for.
        for (qsizetype row = m_count - 1; row >= 0 && row >= m_count - kTailRows; --row) {
            if (m_items.at(row).id == id)
                return int(row);
        }
        m_rowsStale = false;
        m_rows.reserve(m_items.size());
        for (qsizetype i = 0; i < m_count; ++i)
            m_rows.insert(m_items.at(i).id, int(i) - m_rowShift);
    }
    const auto found = m_rows.constFind(id);
    return found == m_rows.cend() ? -1 : *found + m_rowShift;
}

// A fully shown line keeps its entry while it is partial, so a filled table does not mean work is
// left; the lengths have to be compared.
bool UtteranceListModel::revealPending() const
{
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        const int row = rowOf(it.key());
        if (row >= 0 && it.value() < m_items.at(row).text.size())
            return true;
    }
    return false;
}

void UtteranceListModel::setEditing(const QString &id, bool editing)
{
    const int row = rowOf(id);
    // The second test also keeps a repeated start from replacing a draft with the line's text.
    if (row < 0 || editing == m_drafts.contains(id))
        return;
    if (editing)
        m_drafts.insert(id, m_items.at(row).text);
    else
        m_drafts.remove(id);
    const QModelIndex at = index(row);
    // Sent before editingChanged, so the view has already marked the row for measuring when
    // listeners react to the new state.
    Q_EMIT dataChanged(at, at);
    Q_EMIT editingChanged(id, editing);
}

void UtteranceListModel::setDraft(const QString &id, const QString &text)
{
    // An entry in m_drafts is what marks a line as being edited, so text for any other line is
    // ignored.
    if (m_drafts.contains(id))
        m_drafts.insert(id, text);
}

void UtteranceListModel::startReveal()
{
    // A running timer is left alone: a new one at each setItems would start its interval afresh,
    // and quick updates could hold the reveal back.
    if (m_reveal)
        return;
    m_reveal = m_timers.periodic(kRevealInterval, [this] { revealStep(); });
}

void UtteranceListModel::stopReveal()
{
    // A null m_reveal means no reveal is running, which is what startReveal tests.
    m_reveal.reset();
}

void UtteranceListModel::revealStep()
{
    bool left = false;
    // Slots on revealed must not add or remove entries of m_shown, for instance through setItems,
    // while this loop walks it.
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        const int row = rowOf(it.key());
        if (row < 0)
            continue;
        const QString &text = m_items.at(row).text;
        // For a text of one letter and one emoji, three UTF-16 units, the count goes 0, 1, 3 and
        // then the line is passed over.
        if (it.value() >= text.size())
            continue;
        // One character, never half of a surrogate pair.
        it.value() += text.at(it.value()).isHighSurrogate() && it.value() + 1 < text.size() ? 2 : 1;
        left = left || it.value() < text.size();
        Q_EMIT revealed(row);
    }
    // Nothing more to reveal until a partial line grows.
    if (!left)
        stopReveal();
}
