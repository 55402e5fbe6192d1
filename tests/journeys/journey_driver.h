#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// Drives the real program from outside, as a user does: a private X server
// (Xvfb), a private D-Bus session with the accessibility bus, the program's
// accessibility tree over AT-SPI, and xdotool for pointer and keys where the
// tree offers no action.
namespace Journey {

// A private display and session bus. Every process it starts is ended with it.
class Desktop final
{
public:
    Desktop();
    ~Desktop();
    Q_DISABLE_COPY_MOVE(Desktop)

    // Starts Xvfb on a free display and a session bus; false with a reason.
    bool start(QString *error);
    QString display() const { return m_display; }
    // DISPLAY, the session bus and the accessibility switch for a program run here.
    QProcessEnvironment environment() const;

private:
    void stop();

    QProcess m_xvfb;
    QProcess m_bus;
    QString m_display;
    QString m_busAddress;
};

// A window manager (openbox) on a desktop's display while it lives: windows
// get frames and the desktop's focus moves as on a user's desktop, which a
// bare X server never does.
class WindowManager final
{
public:
    explicit WindowManager(const Desktop &desktop);
    ~WindowManager();
    Q_DISABLE_COPY_MOVE(WindowManager)

    // Starts it and waits until it manages the screen; false with a reason.
    bool start(QString *error);

private:
    const Desktop &m_desktop;
    QTemporaryDir m_home;
    QProcess m_process;
};

// One accessible object of the program (a reference to it).
class Node final
{
public:
    Node() = default;
    explicit Node(void *accessible); // takes a reference
    Node(const Node &other);
    Node &operator=(const Node &other);
    ~Node();

    bool isNull() const { return !m_ptr; }
    void *raw() const { return m_ptr; }
    QString name() const;
    QString description() const;
    QString roleName() const;
    int role() const;
    bool isShowing() const;
    bool isEnabled() const;
    bool isChecked() const;
    bool isSelected() const;
    // Holds the keyboard focus.
    bool isFocused() const;
    int childCount() const;
    Node child(int index) const;
    Node parent() const;
    QStringList actions() const;
    // The text it shows or holds (text interface), else its name.
    QString text() const;
    QRect screenExtents() const;
    // Its object path on the bus: the same object for every reader.
    QString path() const;

private:
    void *m_ptr = nullptr;
};

using Match = std::function<bool(const Node &)>;
Match named(const QString &name, int role = -1);
Match nameContains(const QString &part, int role = -1);
Match nameStartsWith(const QStringList &prefixes, int role = -1);
Match withRole(int role);

// The program under test, started with a private HOME in the desktop.
class Program final
{
public:
    Program(Desktop &desktop, const QString &executable, const QString &home, const QString &workDir);
    ~Program();
    Q_DISABLE_COPY_MOVE(Program)

    void setEnvironment(const QString &name, const QString &value);
    // Starts it and waits until its main window is in the accessibility tree.
    bool start(QString *error);
    qint64 pid() const;
    // Everything it printed so far (standard output and error together).
    QString output() const;
    // Called with everything it printed once it has ended.
    void onEnded(std::function<void(const QString &output)> ended) { m_ended = std::move(ended); }

    // The first showing object under the program's windows that matches.
    std::optional<Node> find(const Match &match, int timeoutMs = 10000);
    // The same, walking the last children first: a notice shown for a few
    // seconds is among the widgets added last, and a full walk on a busy
    // machine can outlast it.
    std::optional<Node> findLatest(const Match &match, int timeoutMs = 10000);
    std::optional<Node> findIn(const Node &root, const Match &match, int timeoutMs = 10000);
    QList<Node> findAll(const Node &root, const Match &match);
    // The control of a role in the row of a label: on Linux Qt names a combo
    // box by its current text and leaves its label to a separate label.
    std::optional<Node> findBeside(const QString &label, int role, int timeoutMs = 10000);
    bool waitGone(const Match &match, int timeoutMs = 10000);
    // The object that holds the keyboard focus.
    std::optional<Node> focused(int timeoutMs = 10000);
    // Every shown object of the windows that reports the focused state: a
    // screen reader meets one, the control with the keyboard (a view with
    // it may also mark its current item).
    QList<Node> focusedObjects() const;
    // Presses a button by its action, or clicks its middle with the pointer.
    bool activate(const Node &node);
    bool click(const Node &node);
    bool setText(const Node &node, const QString &text);
    // xdotool key names, e.g. "ctrl+7".
    bool key(const QString &keys);
    bool typeText(const QString &text);
    // Moves the keyboard focus off the program's windows (to the root window,
    // there being no window manager) until none holds a focused object; and
    // back to its main window.
    bool leaveWindow();
    bool returnToWindow();
    // Answers the open file dialog with these paths (one, or several files).
    bool answerFileDialog(const QStringList &paths, int timeoutMs = 15000);
    // The first window that shows (the main window until a dialog opens).
    Node mainWindow() const;
    // The whole tree, one line per object, for a failure message.
    QString dump() const;
    // Every text the windows show (names of showing objects).
    QStringList shownTexts() const;

private:
    Node application(int timeoutMs);
    QList<Node> windows() const;
    bool xdotool(const QStringList &args);

    Desktop &m_desktop;
    QProcess m_process;
    QString m_executable;
    QString m_home;
    QString m_workDir;
    QProcessEnvironment m_env;
    Node m_app;
    mutable QString m_output;
    std::function<void(const QString &)> m_ended;
};

// The lines of a program's output where Qt complained about painting (two
// painters on one device, a painter that never began): each is a widget
// that draws wrongly.
QStringList painterWarnings(const QString &output);

// Milliseconds since construction; for the journeys' run times.
class Stopwatch final
{
public:
    Stopwatch() { m_timer.start(); }
    qint64 ms() const { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

} // namespace Journey
