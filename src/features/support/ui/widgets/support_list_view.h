#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

#include "core/widgets/cards/tappable_card.h"

#include <functional>

class ElidingLabel;
class ProgressRing;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The four faces of a support list, first match wins: a ring while loading
// with nothing to show, the error with a retry while there is nothing,
// the empty text, or the rows separated by thin dividers.
class SupportListView final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportListView)

public:
    enum class Face { loading, error, empty, rows };

    explicit SupportListView(const QString &keyPrefix, QWidget *parent = nullptr);
    ~SupportListView() override;

    void setTexts(const QString &retry, const QString &empty);
    // Takes over the rows; an empty list shows the state the flags give.
    void present(bool loading, const QString &error, const QList<QWidget *> &rows);

    Face face() const;
    QString errorText() const;
    // Where a header above the rows (such as a refresh button) goes.
    QVBoxLayout *rowsHeader() const { return m_header; }

Q_SIGNALS:
    void retryRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    ProgressRing *m_ring = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_header = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// One list row: a leading icon, the title, a subtitle of at most two lines
// cut with an ellipsis, and a trailing widget; a tappable row reports each tap by tapped().
class SupportListRow final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportListRow)

public:
    SupportListRow(const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                   QWidget *trailing, bool tappable, QWidget *parent = nullptr);
    ~SupportListRow() override;

    QString title() const;
    QString subtitle() const { return m_subtitleText; }
    QString iconName() const { return m_iconName; }

Q_SIGNALS:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();
    void elideSubtitle();

    QString m_iconName;
    QString m_subtitleText;
    QLabel *m_icon = nullptr;
    ElidingLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
};

// One selectable line, "label: value"; a blank value shows "—".
class SupportIdentityRow final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SupportIdentityRow)

public:
    SupportIdentityRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    ~SupportIdentityRow() override;
};
