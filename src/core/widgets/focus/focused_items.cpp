/*
 * Gives Qt its own accessible interfaces for list views and tab bars, so that a current row or tab
 * reports focus only while its view has the keyboard. Once install has registered the factory, a
 * query for such a widget yields a container interface, whose child() builds rows or tabs on
 * demand. Each part is registered with QAccessible, and the container keeps its id in a hash keyed
 * by row or tab index, so repeated queries get the same part. Parts hold guarded pointers and
 * check isValid() before reading their view. The containers delete their parts, since those have
 * no QObject to go with.
 */
#include "core/widgets/focus/focused_items.h"

#include <QtCore/QHash>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QKeySequence>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QListView>
#include <QtWidgets/QTabBar>

namespace {

// "&Open" is read "Open", "&&" as one "&".
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the marker so that the character after it is copied unexamined: in "A&&B" the
        // first "&" is skipped, the second copied, giving "A&B". An "&" at the very end marks
        // nothing and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

// An item its view paints (a row, a tab): no object and no children of its
// own, read through its view, with actions.
class FocusedPart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit FocusedPart(QWidget *view)
        : m_owner(view)
    {
    }

    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast has to come before the conversion to void*: the action interface is the second
        // base, at another address than the object itself, and the caller casts the pointer
        // straight back to that type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_owner;
};

// The parts a view made go with it.
void deleteParts(QHash<int, QAccessible::Id> &parts)
{
    for (const QAccessible::Id id : std::as_const(parts)) {
        // QAccessible owns the registered interfaces, the hash only their ids, so an id may
        // outlive its interface and is looked up first.
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
    }
    parts.clear();
}

// A row of a list view: its texts, place, selection and check state as the
// model gives them.
class FocusedListItem final : public FocusedPart
{
public:
    FocusedListItem(QListView *view, const QModelIndex &index)
        : FocusedPart(view)
        , m_view(view)
        , m_index(index)
    {
    }

    // A persistent index turns invalid when its row is removed, but stays valid when the view is
    // merely given another model; comparing the models catches that case.
    bool isValid() const override { return m_view && m_index.isValid() && m_index.model() == m_view->model(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            const QString name = m_index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
        }
        if (kind == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, so the viewport does the mapping: going
        // through the view would be off by its frame. A row without a place gives an empty
        // rectangle, not a point on the screen.
        const QRect tile = m_view->visualRect(m_index);
        return tile.isNull() ? QRect() : QRect(m_view->viewport()->mapToGlobal(tile.topLeft()), tile.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QWidget *viewport = m_view->viewport();
        const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        // Both rectangles are in screen coordinates. With a viewport covering y 200 to 299, a row
        // starting at 300 is scrolled out and reads as invisible; so does a row whose rect() is
        // null, as a null rectangle intersects nothing.
        if (!shown.intersects(rect()) || m_view->isRowHidden(m_index.row()))
            state.invisible = true;
        const QItemSelectionModel *selection = m_view->selectionModel();
        state.selected = selection && selection->isSelected(m_index);
        // The view keeps its current row while another control has the
        // keyboard: only then is the row where the keys go.
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        const QVariant check = m_index.data(Qt::CheckStateRole);
        // A model without check states returns an invalid variant, which converts to 0, unchecked;
        // only the validity test below tells such a row from an unchecked one. A partly checked
        // row does not count as checked.
        state.checked = check.toInt() == Qt::Checked;
        const Qt::ItemFlags flags = m_index.flags();
        state.checkable = (flags & Qt::ItemIsUserCheckable) && check.isValid();
        state.disabled = !(flags & Qt::ItemIsEnabled) || !m_view->isEnabled();
        if (flags & Qt::ItemIsSelectable) {
            state.selectable = true;
            state.focusable = true;
            state.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
            state.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        return state;
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    // Toggle selects the row, or leaves it when it is selected.
    void doAction(const QString &name) override
    {
        QItemSelectionModel *selection = isValid() ? m_view->selectionModel() : nullptr;
        if (name != toggleAction() || !selection || m_view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        // The selection model knows nothing of the view's mode, so a plain Select in single
        // selection would leave two rows selected; there the old selection is cleared along with
        // it. The current row, and with it the focused state, does not move.
        if (selection->isSelected(m_index))
            selection->select(m_index, QItemSelectionModel::Deselect);
        else if (m_view->selectionMode() == QAbstractItemView::SingleSelection)
            selection->select(m_index, QItemSelectionModel::ClearAndSelect);
        else
            selection->select(m_index, QItemSelectionModel::Select);
    }

    const QListView *view() const { return m_view.data(); }
    QModelIndex index() const { return m_index; }

private:
    QPointer<QListView> m_view;
    // Follows its row through inserts and moves: an item made for row 3 answers for row 4 once a
    // row is inserted above it.
    QPersistentModelIndex m_index;
};

// A list view: one child per row under its root.
class FocusedListView final : public QAccessibleWidget
{
public:
    explicit FocusedListView(QListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~FocusedListView() override { dropRows(); }
    Q_DISABLE_COPY_MOVE(FocusedListView)

    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }

    QAccessibleInterface *child(int row) const override
    {
        QAbstractItemModel *model = view()->model();
        if (!model || row < 0 || row >= childCount())
            return nullptr;
        const QModelIndex index = model->index(row, view()->modelColumn(), view()->rootIndex());
        // Rows kept for the former model can never match an index of the new one, so they go
        // before the lookup.
        if (model != m_model) {
            dropRows();
            m_model = model;
        }
        if (FocusedListItem *kept = rowAt(row, index))
            return kept;
        auto *item = new FocusedListItem(view(), index);
        m_rows.insert(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The cast yields null for an interface of another kind, and the view test turns away rows
        // of another list. The row comes from the persistent index, so it is the present one, not
        // the one the item was made for.
        const auto *item = dynamic_cast<const FocusedListItem *>(child);
        return item && item->view() == view() && item->isValid() ? item->index().row() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        // Points on the frame or the scroll bars lie outside the viewport and hit no row.
        const QModelIndex index = view()->viewport()->rect().contains(at) ? view()->indexAt(at) : QModelIndex();
        return index.isValid() && index.parent() == view()->rootIndex() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid() || current.parent() != view()->rootIndex())
            return nullptr;
        return child(current.row());
    }

private:
    QListView *view() const { return static_cast<QListView *>(object()); }

    // The kept interface of a row; after rows moved each goes to its new
    // row and those of rows gone are dropped.
    FocusedListItem *rowAt(int row, const QModelIndex &index) const
    {
        const auto kept = [this](int at) -> FocusedListItem * {
            const QAccessible::Id id = m_rows.value(at);
            return id ? static_cast<FocusedListItem *>(QAccessible::accessibleInterface(id)) : nullptr;
        };
        // Nothing kept for this row, or the kept item still stands for it: no need to sort the
        // others. A null result makes child() build a new item.
        if (FocusedListItem *item = kept(row); !item || item->index() == index)
            return item;
        // Filled apart from m_rows because keys shift onto each other: after an insert at the top,
        // row 0 takes key 1 while the old row 1 may not have been visited yet.
        QHash<int, QAccessible::Id> moved;
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            const auto *item = static_cast<FocusedListItem *>(QAccessible::accessibleInterface(it.value()));
            const QModelIndex at = item && item->isValid() ? item->index() : QModelIndex();
            // Two items can claim one row. Say only row 3 is kept and a row is inserted above:
            // child(4) finds nothing under 4 and makes a second item for the same index. The next
            // child(3) comes here, both items report row 4, the first one met stays and the other
            // is deleted.
            if (at.isValid() && at.parent() == view()->rootIndex() && at.column() == view()->modelColumn()
                && !moved.contains(at.row()))
                moved.insert(at.row(), it.value());
            else if (item)
                QAccessible::deleteAccessibleInterface(it.value());
        }
        m_rows = moved;
        return kept(row);
    }

    void dropRows() const { deleteParts(m_rows); }

    mutable QHash<int, QAccessible::Id> m_rows;
    // Guarded, so a new model that happens to get a deleted one's address is not taken for it.
    mutable QPointer<QAbstractItemModel> m_model;
};

// A tab of a tab bar.
class FocusedTab final : public FocusedPart
{
public:
    FocusedTab(QTabBar *bar, int index)
        : FocusedPart(bar)
        , m_bar(bar)
        , m_index(index)
    {
    }

    // A tab part stands for a position, not for a particular tab: after tabs move it reads
    // whichever tab is now at m_index. In a bar cut from three tabs to two, part 2 is invalid
    // until a third is added.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString own = m_bar->accessibleTabName(m_index);
            return own.isEmpty() ? withoutMnemonic(m_bar->tabText(m_index)) : own;
        }
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(m_bar->tabText(m_index)).toString(QKeySequence::NativeText);
        case QAccessible::Description:
            return m_bar->tabToolTip(m_index);
        case QAccessible::Help:
            return m_bar->tabWhatsThis(m_index);
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_bar->tabRect(m_index);
        return QRect(m_bar->mapToGlobal(tab.topLeft()), tab.size());
    }

    QAccessible::State state() const override
    {
        if (!isValid()) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        // Starts from the bar's state, so tabs of a disabled or hidden bar are disabled or hidden
        // too. The focus must then be set anew, or every tab of a focused bar would claim it.
        QAccessible::State state = parent()->state();
        const bool current = m_index == m_bar->currentIndex();
        // The bar keeps its current tab while another control has the keyboard.
        state.focused = current && m_bar->hasFocus();
        state.selectable = true;
        state.selected = current;
        state.disabled = state.disabled || !m_bar->isTabEnabled(m_index);
        state.invisible = state.invisible || !m_bar->isTabVisible(m_index);
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            m_bar->setCurrentIndex(m_index);
    }

    const QTabBar *bar() const { return m_bar.data(); }
    int index() const { return m_index; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// A tab bar: its tabs, then its own buttons (scroll arrows, close buttons).
// Named by the shown tab, as a reader says where the bar stands.
class FocusedTabBar final : public QAccessibleWidget
{
public:
    explicit FocusedTabBar(QTabBar *bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }
    ~FocusedTabBar() override { deleteParts(m_tabs); }
    Q_DISABLE_COPY_MOVE(FocusedTabBar)

    int childCount() const override { return bar()->count() + QAccessibleWidget::childCount(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0)
            return nullptr;
        // The bar's own children are numbered after the tabs: with three tabs, child 4 is own
        // child 1. indexOfChild() adds the same offset back, so the two must change together.
        if (index >= bar()->count())
            return QAccessibleWidget::child(index - bar()->count());
        // Parts past the end of a shrunken bar stay in the hash but are not reached, as the count
        // is tested first; they serve again when the bar grows.
        if (const QAccessible::Id id = m_tabs.value(index))
            return QAccessible::accessibleInterface(id);
        auto *tab = new FocusedTab(bar(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *tab = dynamic_cast<const FocusedTab *>(child))
            return tab->bar() == bar() && tab->isValid() ? tab->index() : -1;
        const int own = QAccessibleWidget::indexOfChild(child);
        return own < 0 ? -1 : own + bar()->count();
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int tab = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return tab >= 0 ? child(tab) : QAccessibleWidget::childAt(x, y);
    }

    QAccessibleInterface *focusChild() const override
    {
        return bar()->hasFocus() && bar()->currentIndex() >= 0 ? child(bar()->currentIndex()) : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        const int current = bar()->currentIndex();
        // An empty bar has current index -1 and keeps the widget's own texts, as do the other
        // kinds of text.
        if ((kind != QAccessible::Name && kind != QAccessible::Accelerator) || current < 0)
            return QAccessibleWidget::text(kind);
        return child(current)->text(kind);
    }

private:
    QTabBar *bar() const { return static_cast<QTabBar *>(object()); }

    mutable QHash<int, QAccessible::Id> m_tabs;
};

QAccessibleInterface *focusedItemsFactory(const QString &, QObject *object)
{
    // The casts match subclasses too, so the class name is not needed. Null leaves the object to
    // Qt's other factories.
    if (auto *view = qobject_cast<QListView *>(object))
        return new FocusedListView(view);
    if (auto *bar = qobject_cast<QTabBar *>(object))
        return new FocusedTabBar(bar);
    return nullptr;
}

} // namespace

void FocusedItems::install()
{
    // The initialiser runs on the first call alone. Qt keeps an interface once made, so a view
    // queried before this call goes on with the one it has.
    static const bool installed = [] {
        QAccessible::installFactory(focusedItemsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
