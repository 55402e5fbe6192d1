#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <QtWidgets/QAbstractButton>

class QLabel;
class QVBoxLayout;

// Pieces the run workspace sections share: the plain card, the status card,
// the bullet list of facts and the closed-at-first expandable entry.
namespace run_workspace {

// A bordered, rounded card in the theme's outline colour.
QFrame *workspaceCard(QWidget *parent, const QString &objectName);
QLabel *iconLabel(QWidget *parent, const QString &icon, const QColor &colour, int size);
QLabel *smallText(QWidget *parent, const QString &text);
// A margin-free column on the widget: how a section holds its one entry.
QVBoxLayout *plainColumn(QWidget *widget);

// A card with a spinner (busy) or an icon, the title and an optional detail.
// For assistive technology it is one live region named by its whole text.
class StatusCard final : public QFrame
{
    Q_OBJECT

public:
    StatusCard(const QString &icon, const QString &title, const QString &detail, bool busy, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    bool busy() const { return m_busy; }
    QString iconName() const { return m_icon; }
    void setTexts(const QString &title, const QString &detail);

private:
    void announce();

    QString m_icon;
    QString m_title;
    QString m_detail;
    bool m_busy;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
};

// Each fact on its own row after a small bullet, full width, wrapping.
class FactWrap final : public QWidget
{
    Q_OBJECT

public:
    explicit FactWrap(const QStringList &facts, QWidget *parent = nullptr);
    QStringList facts() const { return m_facts; }

private:
    QStringList m_facts;
};

// The header of an expandable entry: a checkable button sized by its layout.
class EntryHeaderButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit EntryHeaderButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Only a keyboard focus is drawn; a click or the window's first focus is not.
    bool m_keyboardFocus = false;
};

// One expandable entry: a header (icon, title, subtitle, chevron) that opens
// and closes the body. Closed at first.
class ExpandableEntry final : public QWidget
{
    Q_OBJECT

public:
    ExpandableEntry(const QString &icon, const QString &title, QWidget *subtitle, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_bodyLayout; }
    EntryHeaderButton *header() const { return m_header; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    EntryHeaderButton *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

} // namespace run_workspace
