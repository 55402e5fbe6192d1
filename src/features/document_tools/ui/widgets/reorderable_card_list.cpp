/*
 * Lets the user reorder a column of cards by dragging. A handle starts a drag that carries its
 * entry id as text, and the list turns that id back into an index in its own id array and works
 * out the target from the drop height. The list does not move the cards itself: it emits the old
 * and new index, and the listener changes its data and calls setCards again.
 */
#include "features/document_tools/ui/widgets/reorderable_card_list.h"

#include "core/debug/keys/document_tools.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

ReorderDragHandle::ReorderDragHandle(int entryId, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_entryId(entryId)
{
    setObjectName(MCPDebugKeys::reorderDragHandle());
    setPixmap(AppIcons::pixmap(QStringLiteral("drag_indicator"), color, 22));
    setCursor(Qt::OpenHandCursor);
    setFixedWidth(24);
}

ReorderDragHandle::~ReorderDragHandle() = default;

void ReorderDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QLabel::mousePressEvent(event);
}

void ReorderDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which blocks until the drag ends, so another drag needs a fresh press.
    m_pressed = false;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kReorderEntryMime), QByteArray::number(m_entryId));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The handle must be a direct child of its card, as the parent is what gets grabbed for the
    // drag picture. A 500 px card is shrunk to 320, a 200 px one keeps its width.
    if (QWidget *card = parentWidget())
        drag->setPixmap(card->grab().scaledToWidth(std::min(card->width(), 320), Qt::SmoothTransformation));
    drag->exec(Qt::MoveAction);
}

ReorderableCardList::ReorderableCardList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::reorderableCardList());
    setAcceptDrops(true);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    m_column->addStretch();
}

ReorderableCardList::~ReorderableCardList() = default;

void ReorderableCardList::setCards(const QList<int> &ids, const QList<QWidget *> &cards)
{
    for (QWidget *card : std::as_const(m_cards)) {
        m_column->removeWidget(card);
        // Deletion is deferred so that a card is not destroyed inside a call that came from it;
        // hiding it covers the time until then. A card already in the list must therefore not be
        // passed in again.
        card->deleteLater();
        card->hide();
    }
    m_ids = ids;
    m_cards = cards;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // Inserting at i keeps the stretch from the constructor last, so the cards stay packed at
        // the top.
        m_column->insertWidget(int(i), m_cards[i]);
        m_cards[i]->show();
    }
}

int ReorderableCardList::dropIndexAt(const QPoint &position) const
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        // With 40 px cards and 8 px gaps the middles lie at 19, 67 and 115: y = 60 gives 1, y = 67
        // gives 2 and y = 200 gives 3.
        if (position.y() < m_cards[i]->geometry().center().y())
            return int(i);
    }
    return int(m_cards.size());
}

void ReorderableCardList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kReorderEntryMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReorderableCardList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kReorderEntryMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReorderableCardList::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime->hasFormat(QString::fromLatin1(kReorderEntryMime))) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int id = mime->data(QString::fromLatin1(kReorderEntryMime)).toInt(&ok);
    // Text that is no number, or an id this list does not hold, gives -1 and no signal. Ids must
    // be unique, since indexOf stops at the first match.
    const qsizetype oldIndex = ok ? m_ids.indexOf(id) : -1;
    event->acceptProposedAction();
    if (oldIndex < 0)
        return;
    Q_EMIT reordered(int(oldIndex), dropIndexAt(event->position().toPoint()));
}
