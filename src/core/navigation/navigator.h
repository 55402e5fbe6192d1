#pragma once

#include <QtWidgets/QStackedWidget>

// One page stack: a branch of the shell keeps its own, so moving between
// branches never loses the pages opened inside one. Pages are owned by the
// stack; pop deletes the top page.
class Navigator final : public QStackedWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(Navigator)

    // Replaces the whole stack with one page.
    void setRoot(QWidget *page);
    void push(QWidget *page);
    // Removes the top page; false (and nothing changes) at the root.
    bool pop();
    void popToRoot();
    bool canPop() const;
    int depth() const;
    QWidget *top() const;

    // The navigator that shows `widget`, or null.
    static Navigator *of(const QWidget *widget);
    // Pushes onto the navigator that shows `from`; false when there is none
    // (the page is then deleted, never leaked).
    static bool pushFrom(const QWidget *from, QWidget *page);
    // Asks the application to move to another location (a path with an
    // optional query); the shell answers through locationRequested.
    static bool go(const QWidget *from, const QString &location);

Q_SIGNALS:
    void stackChanged();
    void locationRequested(const QString &location);
};
