#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QStackedWidget>

#include <chrono>
#include <optional>

// How long a page fades: in when it opens (forward), out when it is popped
// (reverse).
struct PageTransitionDurations
{
    std::chrono::milliseconds forward{150};
    std::chrono::milliseconds reverse{300};
    // The curve of the fade in; the fade out is linear.
    QEasingCurve::Type forwardCurve = QEasingCurve::Linear;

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
    // A page may bring its own fades, used when it opens and when it goes.
    void push(QWidget *page, std::optional<PageTransitionDurations> transition = std::nullopt);
    // Removes the top page; false (and nothing changes) at the root.
    bool pop();
    void popToRoot();
    bool canPop() const;
    int depth() const;
    QWidget *top() const;

    PageTransitionDurations transitionDurations() const { return m_durations; }
    // The fades of one page in the stack: its own, else the stack's.
    PageTransitionDurations transitionFor(const QWidget *page) const;
    // Zero durations switch pages at once.
    void setTransitionDurations(PageTransitionDurations durations) { m_durations = durations; }

    // The navigator that shows `widget`, or null.
    static Navigator *of(const QWidget *widget);
    // Pushes onto the navigator that shows `from`; false when there is none
    // (the page is then deleted, never leaked).
    static bool pushFrom(const QWidget *from, QWidget *page,
                         std::optional<PageTransitionDurations> transition = std::nullopt);
    // Asks the application to move to another location (a path with an
    // optional query); the shell answers through locationRequested.
    static bool go(const QWidget *from, const QString &location);

Q_SIGNALS:
    void stackChanged();
    void locationRequested(const QString &location);

private:
    void fadeIn(QWidget *page, const PageTransitionDurations &transition);
    void fadeOutAndDelete(QWidget *page);

    void focusBackOn(const QWidget *closed);

    PageTransitionDurations m_durations;
    // The control that had the focus when a page was pushed over it, by page.
    QHash<const QWidget *, QPointer<QWidget>> m_openers;
};
