#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <QtCore/QList>

#include <algorithm>

class QVBoxLayout;

// The MIME type of a card being dragged inside its list: the entry id as text.
inline constexpr char kReorderEntryMime[] = "application/x-orvane-list-entry";

// The handle at the start of a card: dragging it moves the card.
class ReorderDragHandle final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReorderDragHandle)

public:
    ReorderDragHandle(int entryId, const QColor &color, QWidget *parent = nullptr);
    ~ReorderDragHandle() override;

    int entryId() const { return m_entryId; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_entryId;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// A column of cards, each known by an entry id of its own (two entries of
// one file stay apart). Dropping a dragged card signals reordered(old index, new
// index) with the new index counted before the move, so moving the first of
// three to the end reports (0, 3).
class ReorderableCardList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReorderableCardList)

public:
    explicit ReorderableCardList(QWidget *parent = nullptr);
    ~ReorderableCardList() override;

    // Replaces the cards; takes them over. ids[i] belongs to cards[i].
    void setCards(const QList<int> &ids, const QList<QWidget *> &cards);
    QList<QWidget *> cards() const { return m_cards; }
    // The drop position for a point in this widget: the index of the first
    // card whose middle lies below it, else the card count.
    int dropIndexAt(const QPoint &position) const;

Q_SIGNALS:
    void reordered(int oldIndex, int newIndex);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
    QList<int> m_ids;
    QList<QWidget *> m_cards;
};

// Moves an entry as a drop reported it: the new index counts the dragged
// entry, so it is lowered by one when the entry moves down.
template <typename T>
void moveDroppedEntry(QList<T> &entries, int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= entries.size())
        return;
    if (oldIndex < newIndex)
        --newIndex;
    entries.move(oldIndex, std::clamp(newIndex, 0, int(entries.size()) - 1));
}
