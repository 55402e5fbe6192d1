#pragma once

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QMenu;

struct ContextMenuEntry
{
    QString label;
    QVariant value;
    QString icon; // Material icon name, optional
};

// A right click on the child opens a menu of the entries at the pointer;
// choosing one calls onSelected with its value. Without entries, right
// clicks pass through untouched.
class ContextMenuRegion final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContextMenuRegion)

public:
    ContextMenuRegion(QWidget *child, std::vector<ContextMenuEntry> entries,
                      std::function<void(const QVariant &)> onSelected, QWidget *parent = nullptr);
    ~ContextMenuRegion() override;

    // The menu opened by the last right click, while it is open.
    QMenu *openMenu() const { return m_menu; }
    // Opens the menu with its top-left corner at globalPos.
    void openAt(const QPoint &globalPos);

    // A menu of the entries owned by owner, popped up at globalPos without a
    // nested event loop; it deletes itself when it closes.
    static QMenu *popup(QWidget *owner, const std::vector<ContextMenuEntry> &entries,
                        std::function<void(const QVariant &)> onSelected, const QPoint &globalPos, int iconSize = 18);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<ContextMenuEntry> m_entries;
    std::function<void(const QVariant &)> m_onSelected;
    QMenu *m_menu = nullptr;
};
