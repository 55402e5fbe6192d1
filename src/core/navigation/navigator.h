#pragma once

#include <QtWidgets/QStackedWidget>

#include <chrono>

// How long a page fades: in when it opens (forward), out when it is popped
// (reverse).
struct PageTransitionDurations
{
    std::chrono::milliseconds forward{150};
    std::chrono::milliseconds reverse{300};

    bool operator==(const PageTransitionDurations &) const = default;
};

// One page stack: a branch of the shell keeps its own, so moving between
// branches never loses the pages opened inside one. Pages are owned by the
// stack; pop deletes the top page. A page replacing or covering another
// fades in; a popped page fades out over the one below, then goes. The
// opacity effect is removed when a fade ends, so later painting (and
// grabbing) sees the page as it is.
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

    PageTransitionDurations transitionDurations() const { return m_durations; }
    // Zero durations switch pages at once.
    void setTransitionDurations(PageTransitionDurations durations) { m_durations = durations; }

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

private:
    void fadeIn(QWidget *page);
    void fadeOutAndDelete(QWidget *page);

    PageTransitionDurations m_durations;
};
