/*
 * Starts a private X display, session bus and window manager, runs a program on them and operates
 * its user interface through the accessibility tree. Desktop has to be started first, because
 * WindowManager and Program build their environments from its display and bus address. Program
 * then finds its own entry in the tree by process id, and lookups walk down from there, testing
 * each showing object with a Match. Waits poll the tree again until a condition holds or time runs
 * out, so a lookup may return nothing. Actions go through AT-SPI where an object offers it and
 * through xdotool otherwise.
 */
#include "journey_driver.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <atspi/atspi.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace Journey {

namespace {

// The pointer is borrowed: the node keeps its reference, so the result must not be unreferenced or
// outlive the node.
AtspiAccessible *acc(const Node &node)
{
    return static_cast<AtspiAccessible *>(node.raw());
}

// Takes ownership of a string libatspi allocated and frees it after copying. Null, which is what a
// failed call gives, becomes an empty QString, so callers need no check of their own.
QString takeString(gchar *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

// Errors are released without being reported; callers see a failed call only through its empty,
// null or false result.
void dropError(GError *error)
{
    if (error)
        g_error_free(error);
}

// Reads one line from fd within the deadline; empty when none came.
QString readLine(int fd, int timeoutMs)
{
    QByteArray line;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd pfd{fd, POLLIN, 0};
        // The time left can reach 0 between the loop's check and this call, so at least 1 ms is
        // passed. A timeout or an interrupted poll gives 0 or less and leads back to the deadline
        // check.
        const int ready = ::poll(&pfd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        if (ready <= 0)
            continue;
        char c = 0;
        // One byte at a time, so nothing after the newline is taken from the pipe.
        const ssize_t got = ::read(fd, &c, 1);
        // End of file means every writer has closed the pipe. A line cut off before its newline is
        // dropped and the result is empty.
        if (got <= 0)
            break;
        if (c == '\n')
            return QString::fromUtf8(line);
        line.append(c);
    }
    return {};
}

// Ends a process group this program started, then the process itself.
void endProcess(QProcess &process, bool group)
{
    // Makes a second call harmless, which lets both stop() and the destructors end the same
    // process.
    if (process.state() == QProcess::NotRunning)
        return;
    // Kept in advance, since QProcess forgets the id once the process has finished and the group
    // still has to be signalled after that.
    const qint64 pid = process.processId();
    // A negative pid addresses the whole process group, so pid 4200 is signalled as -4200. This
    // works only if the child made itself a group leader, as the bus does in Desktop::start(). The
    // check for a positive pid matters because kill(0) would hit this program's own group.
    if (group && pid > 0)
        ::kill(-pid_t(pid), SIGTERM);
    process.terminate();
    // Five seconds for an orderly end, then SIGKILL, which cannot be ignored.
    if (!process.waitForFinished(5000)) {
        if (group && pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(3000);
    } else if (group && pid > 0) {
        // Whatever the bus activated (the accessibility bus and registry) goes too.
        ::kill(-pid_t(pid), SIGKILL);
    }
}

// Shared by every Desktop in this process: atspi_init() runs for the first successful start and is
// skipped afterwards.
bool atspiReady = false;

} // namespace

Desktop::Desktop() = default;

// Ends both servers, so a Desktop has to outlive the programs and window managers that use its
// display.
Desktop::~Desktop()
{
    stop();
}

// Brings up the X server, then the bus, then libatspi, each needing what the one before produced.
// On failure it fills in error and returns false; servers already running stay up until stop() or
// the destructor.
bool Desktop::start(QString *error)
{
    // Carries the display number from Xvfb back to this process.
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe failed");
        return false;
    }
    const int writeEnd = fds[1];
    // The pipe is created close-on-exec so that other children do not inherit it. This clears the
    // flag for the write end in the Xvfb child alone, between fork and exec; without it the server
    // would be handed a descriptor number that is already closed.
    m_xvfb.setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
    m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -displayfd: the server takes the first free display and writes its number.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ::close(writeEnd);
    // The parent's copy of the write end is closed by now, so a server that dies early shows up in
    // readLine() as end of file instead of using up the whole wait.
    if (!m_xvfb.waitForStarted(5000)) {
        ::close(fds[0]);
        *error = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
        return false;
    }
    // The number arrives once the server has picked a display, so it also marks the server as
    // ready to be used.
    const QString number = readLine(fds[0], 15000).trimmed();
    ::close(fds[0]);
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb gave no display");
        return false;
    }
    // A server that wrote 5 is reached as ":5".
    m_display = QStringLiteral(":") + number;

    QProcessEnvironment busEnv = QProcessEnvironment::systemEnvironment();
    // Services activated by the bus inherit this environment, so they too open the private
    // display.
    busEnv.insert(QStringLiteral("DISPLAY"), m_display);
    // The address of the session this test runs in must not leak to the new bus or its services.
    busEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_bus.setProcessEnvironment(busEnv);
    // Its own process group, so the services it activates end with it.
    m_bus.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000)) {
        *error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QDeadlineTimer deadline(10000);
    // The address is printed on standard output as one line. Waiting for a full line avoids
    // reading half an address.
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_busAddress.isEmpty()) {
        *error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    // This process reads the tree over the same private bus.
    qputenv("DISPLAY", m_display.toUtf8());
    // Both variables have to be set before atspi_init(), which connects by way of the environment.
    // They stay changed for the rest of this process, and children started with the system
    // environment see them as well.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    if (!atspiReady) {
        // The call gives 0 on success and 1 when the library was already initialised, so only
        // larger values are failures.
        if (atspi_init() > 1) {
            *error = QStringLiteral("atspi_init failed");
            return false;
        }
        atspiReady = true;
    }
    return true;
}

// The environment for everything that runs on this desktop. It holds usable values only after
// start(), since the display and the bus address are empty before that.
QProcessEnvironment Desktop::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Makes Qt publish its accessibility tree without waiting for an assistive tool to ask for it.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Settings of the surrounding session that would change the outcome. Without the XDG
    // directories, the standard locations fall back to paths below HOME, which WindowManager and
    // Program replace. LC_ALL would override the LANG that Program sets.
    for (const char *name : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "XDG_STATE_HOME", "LD_LIBRARY_PATH", "LC_ALL", "QT_LOGGING_RULES"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The bus goes first, with its whole group, while the display its services are connected to still
// exists.
void Desktop::stop()
{
    endProcess(m_bus, true);
    endProcess(m_xvfb, false);
}

WindowManager::WindowManager(const Desktop &desktop)
    : m_desktop(desktop)
{
}

WindowManager::~WindowManager()
{
    endProcess(m_process, false);
}

// Succeeds only when openbox is running and has taken over the screen; windows mapped earlier
// would not be managed yet.
bool WindowManager::start(QString *error)
{
    QProcessEnvironment env = m_desktop.environment();
    // Its settings and cache stay out of the user's home.
    env.insert(QStringLiteral("HOME"), m_home.path());
    m_process.setProcessEnvironment(env);
    // Standard error is merged in, so the failure message below can quote what openbox printed.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("openbox did not start: ") + m_process.errorString();
        return false;
    }
    // Ready once it names itself on the root window.
    const bool managing = QTest::qWaitFor(
        [&] {
            // Stops the wait early when the process has died. The wait then reports success, which
            // is why the state is tested again afterwards.
            if (m_process.state() == QProcess::NotRunning)
                return true;
            QProcess check;
            check.setProcessEnvironment(env);
            check.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            // xprop prints the words "window id" only when the property exists and refers to a
            // window; before that it reports that there is no such property.
            return check.waitForFinished(5000) && check.readAll().contains("window id");
        },
        15000);
    if (!managing || m_process.state() == QProcess::NotRunning) {
        *error = QStringLiteral("openbox never managed the screen: ") + QString::fromUtf8(m_process.readAll());
        return false;
    }
    return true;
}

// Adopts the reference it is given and adds none, which suits libatspi calls that hand their
// caller a new reference. A borrowed pointer needs g_object_ref() first.
Node::Node(void *accessible)
    : m_ptr(accessible)
{
}

// Each copy holds a reference of its own, so nodes can be kept in lists and captured by lambdas
// independently of one another.
Node::Node(const Node &other)
    : m_ptr(other.m_ptr)
{
    if (m_ptr)
        g_object_ref(m_ptr);
}

Node &Node::operator=(const Node &other)
{
    // The new object is referenced before the old one is released, and self-assignment is skipped,
    // so every node ends up with exactly one reference.
    if (this != &other) {
        if (other.m_ptr)
            g_object_ref(other.m_ptr);
        if (m_ptr)
            g_object_unref(m_ptr);
        m_ptr = other.m_ptr;
    }
    return *this;
}

Node::~Node()
{
    if (m_ptr)
        g_object_unref(m_ptr);
}

// Asks the program at the time of the call instead of remembering a value. A null node and a
// failed call both give an empty string.
QString Node::name() const
{
    if (!m_ptr)
        return {};
    GError *error = nullptr;
    const QString name = takeString(atspi_accessible_get_name(acc(*this), &error));
    dropError(error);
    return name;
}

QString Node::description() const
{
    if (!m_ptr)
        return {};
    GError *error = nullptr;
    const QString text = takeString(atspi_accessible_get_description(acc(*this), &error));
    dropError(error);
    return text;
}

int Node::role() const
{
    // A null node reports -1, a value no AT-SPI role has.
    if (!m_ptr)
        return -1;
    GError *error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(acc(*this), &error);
    dropError(error);
    return int(role);
}

QString Node::roleName() const
{
    if (!m_ptr)
        return {};
    GError *error = nullptr;
    const QString name = takeString(atspi_accessible_get_role_name(acc(*this), &error));
    dropError(error);
    return name;
}

namespace {
// The state set is a new reference and is released here. A null node has no state at all, so each
// question built on this answers false.
bool hasState(const Node &node, AtspiStateType state)
{
    if (node.isNull())
        return false;
    AtspiStateSet *set = atspi_accessible_get_state_set(acc(node));
    if (!set)
        return false;
    const bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}
} // namespace

bool Node::isShowing() const
{
    if (isNull())
        return false;
    AtspiStateSet *set = atspi_accessible_get_state_set(acc(*this));
    if (!set)
        return false;
    // Either state is enough, so an object that is visible but scrolled out of view counts as
    // showing. The tree walks skip whatever fails this test, together with everything below it.
    const bool showing = atspi_state_set_contains(set, ATSPI_STATE_SHOWING)
                         || atspi_state_set_contains(set, ATSPI_STATE_VISIBLE);
    g_object_unref(set);
    return showing;
}

bool Node::isEnabled() const
{
    return hasState(*this, ATSPI_STATE_ENABLED);
}

bool Node::isChecked() const
{
    // Pressed counts too, so a button that is held down reads as checked.
    return hasState(*this, ATSPI_STATE_CHECKED) || hasState(*this, ATSPI_STATE_PRESSED);
}

bool Node::isSelected() const
{
    return hasState(*this, ATSPI_STATE_SELECTED);
}

bool Node::isFocused() const
{
    return hasState(*this, ATSPI_STATE_FOCUSED);
}

int Node::childCount() const
{
    if (!m_ptr)
        return 0;
    GError *error = nullptr;
    const int count = atspi_accessible_get_child_count(acc(*this), &error);
    dropError(error);
    // A failed call can give a negative count; as 0 it makes loops over the children end at once.
    return std::max(0, count);
}

// The result owns the reference libatspi returns. It is null when the child has vanished since it
// was counted, so callers have to test it.
Node Node::child(int index) const
{
    if (!m_ptr)
        return {};
    GError *error = nullptr;
    AtspiAccessible *child = atspi_accessible_get_child_at_index(acc(*this), index, &error);
    dropError(error);
    return Node(child);
}

Node Node::parent() const
{
    if (!m_ptr)
        return {};
    GError *error = nullptr;
    AtspiAccessible *parent = atspi_accessible_get_parent(acc(*this), &error);
    dropError(error);
    return Node(parent);
}

// An object without the action interface gives an empty list, just as a null node does.
QStringList Node::actions() const
{
    QStringList names;
    if (!m_ptr)
        return names;
    AtspiAction *action = atspi_accessible_get_action_iface(acc(*this));
    if (!action)
        return names;
    GError *error = nullptr;
    const int count = atspi_action_get_n_actions(action, &error);
    dropError(error);
    for (int i = 0; i < count; ++i) {
        // GLib requires the error pointer to be null on entry, so it is reset after the previous
        // one has been freed.
        error = nullptr;
        names << takeString(atspi_action_get_action_name(action, i, &error));
        dropError(error);
    }
    g_object_unref(action);
    return names;
}

QString Node::text() const
{
    if (!m_ptr)
        return {};
    AtspiText *text = atspi_accessible_get_text_iface(acc(*this));
    // Labels and buttons may offer no text interface; their name stands in for their content.
    if (!text)
        return name();
    GError *error = nullptr;
    // An end offset of -1 means up to the end of the text.
    const QString content = takeString(atspi_text_get_text(text, 0, -1, &error));
    dropError(error);
    g_object_unref(text);
    return content;
}

// An object without a position, or one that cannot be asked any more, gives an empty rectangle,
// which click() refuses.
QRect Node::screenExtents() const
{
    if (!m_ptr)
        return {};
    AtspiComponent *component = atspi_accessible_get_component_iface(acc(*this));
    if (!component)
        return {};
    GError *error = nullptr;
    AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    dropError(error);
    g_object_unref(component);
    if (!rect)
        return {};
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

// The D-Bus object path, which tells apart objects that share a name and a role.
QString Node::path() const
{
    return m_ptr ? QString::fromUtf8(ATSPI_OBJECT(acc(*this))->path) : QString();
}

Match named(const QString &name, int role)
{
    // A negative role accepts any role. The role is compared first, so the name is requested only
    // from objects that pass. The values are captured by copy, since the matcher may outlive the
    // arguments.
    return [name, role](const Node &node) { return (role < 0 || node.role() == role) && node.name() == name; };
}

Match nameContains(const QString &part, int role)
{
    return [part, role](const Node &node) { return (role < 0 || node.role() == role) && node.name().contains(part); };
}

Match nameStartsWith(const QStringList &prefixes, int role)
{
    return [prefixes, role](const Node &node) {
        if (role >= 0 && node.role() != role)
            return false;
        const QString name = node.name();
        // One fitting prefix is enough, and an empty list matches nothing.
        for (const QString &prefix : prefixes) {
            if (name.startsWith(prefix))
                return true;
        }
        return false;
    };
}

Match withRole(int role)
{
    return [role](const Node &node) { return node.role() == role; };
}

// Prepares the environment without starting anything. The Desktop must already be running, because
// its display and bus address are copied here.
Program::Program(Desktop &desktop, const QString &executable, const QString &home, const QString &workDir)
    : m_desktop(desktop)
    , m_executable(executable)
    , m_home(home)
    , m_workDir(workDir)
    , m_env(desktop.environment())
{
    m_env.insert(QStringLiteral("HOME"), home);
    const QString runtime = QDir(home).filePath(QStringLiteral(".runtime"));
    QDir().mkpath(runtime);
    // A runtime directory is expected to be accessible to its owner alone, and Qt warns about
    // other permissions. Such a warning would end up in the captured output.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The edition's first language, as a Chinese desktop gives it.
    m_env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    m_env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
}

Program::~Program()
{
    // The process is ended before the callback runs, so the output handed over includes what was
    // printed while shutting down.
    endProcess(m_process, false);
    if (m_ended)
        m_ended(output());
}

void Program::setEnvironment(const QString &name, const QString &value)
{
    // Call this before start(), which copies the environment to the process. A later change
    // reaches only the helper tools such as xdotool.
    m_env.insert(name, value);
}

qint64 Program::pid() const
{
    return m_process.processId();
}

QString Program::output() const
{
    // readAll() empties the process buffer, so each piece is added to m_output and every call
    // returns the complete text so far.
    m_output += QString::fromUtf8(const_cast<QProcess &>(m_process).readAll());
    return m_output;
}

QStringList painterWarnings(const QString &output)
{
    static const QStringList marks = {QStringLiteral("QPainter::"), QStringLiteral("Painter not active"),
                                      QStringLiteral("A paint device can only be painted by one painter"),
                                      QStringLiteral("QWidget::paintEngine")};
    // A line is listed once however many marks it contains: "QPainter::begin: A paint device can
    // only be painted by one painter at a time." contains two of them and still gives one entry.
    QStringList found;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        for (const QString &mark : marks) {
            if (line.contains(mark)) {
                found << line;
                break;
            }
        }
    }
    return found;
}

// Success means that the program is in the accessibility tree with a showing window, not merely
// that its process exists.
bool Program::start(QString *error)
{
    m_process.setProcessEnvironment(m_env);
    m_process.setWorkingDirectory(m_workDir);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(m_executable, {});
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("did not start: ") + m_process.errorString();
        return false;
    }
    m_app = application(30000);
    if (m_app.isNull()) {
        *error = QStringLiteral("never appeared in the accessibility tree; output:\n") + output();
        return false;
    }
    return true;
}

// Looks through the applications on the accessibility desktop for the one with our process id. The
// executable itself must own the windows: one that forks another process to show them would not
// match. The result is null when time runs out or the program exits.
Node Program::application(int timeoutMs)
{
    Node found;
    const guint pid = guint(m_process.processId());
    (void)QTest::qWaitFor(
        [&] {
            // Ends the wait at once after a crash; found is still null then, and start() reports
            // the failure with the output.
            if (m_process.state() == QProcess::NotRunning)
                return true;
            AtspiAccessible *desktop = atspi_get_desktop(0);
            if (!desktop)
                return false;
            GError *error = nullptr;
            const int count = atspi_accessible_get_child_count(desktop, &error);
            dropError(error);
            for (int i = 0; i < count && found.isNull(); ++i) {
                error = nullptr;
                AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
                dropError(error);
                if (!app)
                    continue;
                error = nullptr;
                const guint appPid = atspi_accessible_get_process_id(app, &error);
                dropError(error);
                if (appPid == pid) {
                    // Every question goes to the program: events are not followed here.
                    atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
                    // Takes over the reference to app, which is why only the other branch releases
                    // it by hand. If no window shows yet, the candidate is dropped and the next
                    // poll looks again.
                    Node candidate(app);
                    // Ready once its main window shows.
                    for (int w = 0; w < candidate.childCount(); ++w) {
                        if (candidate.child(w).isShowing())
                            found = candidate;
                    }
                    if (found.isNull())
                        continue;
                } else {
                    g_object_unref(app);
                }
            }
            g_object_unref(desktop);
            return !found.isNull();
        },
        timeoutMs);
    return found;
}

// Asked afresh on each call, in the order the application lists its windows. Before a successful
// start() the list is empty.
QList<Node> Program::windows() const
{
    QList<Node> result;
    for (int i = 0; i < m_app.childCount(); ++i) {
        Node window = m_app.child(i);
        if (window.isShowing())
            result << window;
    }
    return result;
}

namespace {

// Walks depth first and adds matches in that order, a parent before its children. The starting
// node itself is not tested, so callers that care about a window match it separately. With
// firstOnly the walk ends at the first hit. lastFirst visits siblings from the end but still tests
// a parent before what it contains.
void collect(const Node &node, const Match &match, QList<Node> &found, bool firstOnly, int depth = 0,
             bool lastFirst = false)
{
    // The depth limit ends the walk even if the tree changes underneath it or refers back to
    // itself.
    if (node.isNull() || depth > 60 || (firstOnly && !found.isEmpty()))
        return;
    const int count = node.childCount();
    for (int n = 0; n < count; ++n) {
        // With three children, lastFirst visits 2, 1, 0 instead of 0, 1, 2.
        Node child = node.child(lastFirst ? count - 1 - n : n);
        // A hidden child takes its whole subtree with it, so pages and panels that are not shown
        // yield no matches.
        if (child.isNull() || !child.isShowing())
            continue;
        if (match(child)) {
            found << child;
            if (firstOnly)
                return;
        }
        collect(child, match, found, firstOnly, depth + 1, lastFirst);
        if (firstOnly && !found.isEmpty())
            return;
    }
}

// Writes one line per showing object, for example: [label] "Name" @10,20 80x30. Two spaces of
// indentation per level show the nesting.
void dumpNode(const Node &node, int depth, QString &out)
{
    if (node.isNull() || depth > 60)
        return;
    const int count = node.childCount();
    for (int i = 0; i < count; ++i) {
        Node child = node.child(i);
        if (child.isNull() || !child.isShowing())
            continue;
        const QRect r = child.screenExtents();
        // Both texts go into a single arg() call, so a "%2" inside a role or name is not taken for
        // a placeholder.
        out += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("[%1] \"%2\"").arg(child.roleName(), child.name());
        const QString description = child.description();
        if (!description.isEmpty())
            out += QStringLiteral(" (%1)").arg(description);
        out += QStringLiteral(" @%1,%2 %3x%4\n").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        dumpNode(child, depth + 1, out);
    }
}

// Gathers the names below the node in tree order, repeated ones included. The node's own name is
// left out.
void names(const Node &node, QStringList &out, int depth = 0)
{
    if (node.isNull() || depth > 60)
        return;
    for (int i = 0; i < node.childCount(); ++i) {
        Node child = node.child(i);
        if (child.isNull() || !child.isShowing())
            continue;
        const QString name = child.name();
        if (!name.isEmpty())
            out << name;
        names(child, out, depth + 1);
    }
}

} // namespace

// Gives the first match in window order, waiting for one to appear. With a timeout of 0 the tree
// is still searched once, and other methods use that as an immediate check.
std::optional<Node> Program::find(const Match &match, int timeoutMs)
{
    std::optional<Node> result;
    (void)QTest::qWaitFor(
        [&] {
            QList<Node> found;
            for (const Node &window : windows()) {
                // collect() starts below the window, so the window itself has to be tested here.
                if (match(window)) {
                    found << window;
                    break;
                }
                collect(window, match, found, true);
                if (!found.isEmpty())
                    break;
            }
            if (!found.isEmpty())
                result = found.constFirst();
            return result.has_value();
        },
        timeoutMs);
    return result;
}

std::optional<Node> Program::focused(int timeoutMs)
{
    // A tab bar marks its current tab focused too, a list its current item
    // and an editor the area inside it: the first focused object that is
    // none of these holds the focus.
    const Match focusedOne = [](const Node &node) { return node.isFocused(); };
    std::optional<Node> result;
    (void)QTest::qWaitFor(
        [&] {
            QList<Node> found;
            for (const Node &window : windows())
                collect(window, focusedOne, found, false);
            for (const Node &node : std::as_const(found)) {
                const int role = node.role();
                if (role != ATSPI_ROLE_PAGE_TAB && role != ATSPI_ROLE_LIST_ITEM && role != ATSPI_ROLE_TABLE_CELL) {
                    result = node;
                    break;
                }
            }
            // If every focused object is a tab, list item or table cell, the first one is better
            // than no answer.
            if (!result && !found.isEmpty())
                result = found.constFirst();
            return result.has_value();
        },
        timeoutMs);
    return result;
}

// Unlike focused(), this looks once without waiting, includes the windows themselves and filters
// nothing out.
QList<Node> Program::focusedObjects() const
{
    QList<Node> found;
    for (const Node &window : windows()) {
        if (window.isFocused())
            found << window;
        collect(
            window, [](const Node &node) { return node.isFocused(); }, found, false);
    }
    return found;
}

// Searches windows and siblings from the last to the first, for when several objects match and the
// one listed last is wanted.
std::optional<Node> Program::findLatest(const Match &match, int timeoutMs)
{
    std::optional<Node> result;
    (void)QTest::qWaitFor(
        [&] {
            QList<Node> found;
            const QList<Node> shown = windows();
            for (auto window = shown.crbegin(); window != shown.crend() && found.isEmpty(); ++window) {
                if (match(*window))
                    found << *window;
                else
                    collect(*window, match, found, true, 0, true);
            }
            if (!found.isEmpty())
                result = found.constFirst();
            return result.has_value();
        },
        timeoutMs);
    return result;
}

// Searches only below root, which is itself not tested. The subtree is walked anew on each poll,
// so children added in the meantime are found.
std::optional<Node> Program::findIn(const Node &root, const Match &match, int timeoutMs)
{
    std::optional<Node> result;
    (void)QTest::qWaitFor(
        [&] {
            QList<Node> found;
            collect(root, match, found, true);
            if (!found.isEmpty())
                result = found.constFirst();
            return result.has_value();
        },
        timeoutMs);
    return result;
}

// A single pass without waiting: the caller first has to make sure that the content has appeared.
QList<Node> Program::findAll(const Node &root, const Match &match)
{
    QList<Node> found;
    collect(root, match, found, false);
    return found;
}

// Finds a field by the label near it. From the label it climbs up to four ancestors and takes the
// first object of the role below each. The nearest ancestor is tried first, so a field in the
// label's own group wins over one further out.
std::optional<Node> Program::findBeside(const QString &label, int role, int timeoutMs)
{
    std::optional<Node> result;
    (void)QTest::qWaitFor(
        [&] {
            // Looks once per poll, since the surrounding wait does the repeating. With several
            // equal labels, the first one shown is the starting point.
            const std::optional<Node> title = find(named(label), 0);
            if (!title)
                return false;
            Node up = title->parent();
            for (int level = 0; level < 4 && !up.isNull(); ++level, up = up.parent()) {
                QList<Node> found;
                collect(up, withRole(role), found, true);
                if (!found.isEmpty()) {
                    result = found.constFirst();
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return result;
}

bool Program::waitGone(const Match &match, int timeoutMs)
{
    // True at once if nothing matches, even if the object never appeared. To prove that something
    // closed, find it first.
    return QTest::qWaitFor([&] { return !find(match, 0).has_value(); }, timeoutMs);
}

// Prefers the object's own press, toggle or click action, which needs no pointer and works when
// the object is covered. The mouse is used only when there is no such action; an action that fails
// is reported as false and not retried with a click.
bool Program::activate(const Node &node)
{
    if (node.isNull())
        return false;
    AtspiAction *action = atspi_accessible_get_action_iface(acc(node));
    if (action) {
        GError *error = nullptr;
        const int count = atspi_action_get_n_actions(action, &error);
        dropError(error);
        for (int i = 0; i < count; ++i) {
            error = nullptr;
            const QString name = takeString(atspi_action_get_action_name(action, i, &error));
            dropError(error);
            if (name == QLatin1String("Press") || name == QLatin1String("Toggle") || name == QLatin1String("Click")
                || name == QLatin1String("press") || name == QLatin1String("click")) {
                error = nullptr;
                const bool done = atspi_action_do_action(action, i, &error);
                dropError(error);
                g_object_unref(action);
                return done;
            }
        }
        g_object_unref(action);
    }
    return click(node);
}

bool Program::click(const Node &node)
{
    const QRect r = node.screenExtents();
    // Without an area there is no point to aim at, and the click would land on something else.
    if (r.width() <= 0 || r.height() <= 0)
        return false;
    // A button at 10,20 of size 100x30 is clicked at 59,34, since QRect's right and bottom edges
    // are 109 and 49 and the halves are rounded down.
    const QPoint c = r.center();
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(c.x()),
                    QString::number(c.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Replaces the whole content through the accessibility interface, without key events. Use
// typeText() where the program has to see the typing itself.
bool Program::setText(const Node &node, const QString &text)
{
    if (node.isNull())
        return false;
    AtspiEditableText *editable = atspi_accessible_get_editable_text_iface(acc(node));
    if (!editable)
        return false;
    GError *error = nullptr;
    const bool done = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), &error);
    dropError(error);
    g_object_unref(editable);
    return done;
}

bool Program::key(const QString &keys)
{
    // Held modifiers are lifted for the key press, so they cannot turn it into another shortcut.
    // The key goes to whichever window has the X focus.
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

bool Program::typeText(const QString &text)
{
    // The 20 ms between keys count against the ten seconds xdotool() allows: about 500 characters
    // use them up, and the call then fails partway through the text.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Moves the X focus to the root window, so that the program loses it without another window being
// needed.
bool Program::leaveWindow()
{
    QProcess info;
    info.setProcessEnvironment(m_env);
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    if (!info.waitForFinished(10000))
        return false;
    const QRegularExpressionMatch root =
        QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(QString::fromUtf8(info.readAll()));
    if (!root.hasMatch() || !xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), root.captured(1)}))
        return false;
    // Done once the program has seen its window go inactive.
    return QTest::qWaitFor([this] { return !focused(0); }, 10000);
}

bool Program::returnToWindow()
{
    QProcess search;
    search.setProcessEnvironment(m_env);
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid())});
    // The process id comes from what the program set on its windows; no visible window gives empty
    // output and so false.
    if (!search.waitForFinished(10000))
        return false;
    // Its main window is the first it mapped.
    const QString window = QString::fromUtf8(search.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
    return !window.isEmpty() && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

// Runs one command on the private display and waits for it to end, which keeps successive inputs
// in order.
bool Program::xdotool(const QStringList &args)
{
    QProcess tool;
    tool.setProcessEnvironment(m_env);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(10000)) {
        // Killed and waited for, so the QProcess is not destroyed while its process still runs. A
        // tool that could not be started comes through here as well.
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Fills in and accepts the first dialog shown. Each step needs the one before: the accepting
// button may become enabled only after the field has its text.
bool Program::answerFileDialog(const QStringList &paths, int timeoutMs)
{
    const std::optional<Node> dialog = find(withRole(ATSPI_ROLE_DIALOG), timeoutMs);
    if (!dialog)
        return false;
    // The file name field is the dialog's one editable line.
    const std::optional<Node> field = findIn(*dialog, withRole(ATSPI_ROLE_TEXT), 5000);
    if (!field)
        return false;
    QString text;
    // One path is entered as it is. Several are quoted and separated by spaces, such as "/a/x.txt"
    // "/a/y.txt", the form in which Qt's file dialog takes more than one name.
    if (paths.size() == 1) {
        text = paths.constFirst();
    } else {
        QStringList quoted;
        for (const QString &path : paths)
            quoted << QLatin1Char('"') + path + QLatin1Char('"');
        text = quoted.join(QLatin1Char(' '));
    }
    if (!setText(*field, text))
        return false;
    // The accepting button, in any of the languages the program speaks.
    const QStringList accept{QStringLiteral("Open"), QStringLiteral("Choose"), QStringLiteral("Save"),
                             QStringLiteral("打开"), QStringLiteral("选择"),   QStringLiteral("保存"),
                             QStringLiteral("開啟"), QStringLiteral("選擇"),   QStringLiteral("儲存")};
    const std::optional<Node> button = findIn(*dialog, nameStartsWith(accept, ATSPI_ROLE_PUSH_BUTTON), 5000);
    if (!button)
        return false;
    // The program handles the new text in its own time, so the button is polled until it can be
    // pressed.
    if (!QTest::qWaitFor([&] { return button->isEnabled(); }, 5000))
        return false;
    if (!activate(*button))
        return false;
    // Followed by its own node, so a second dialog that opens after this one closes does not keep
    // the wait going.
    const Node shown = *dialog;
    return QTest::qWaitFor([&] { return !shown.isShowing() || !find(withRole(ATSPI_ROLE_DIALOG), 0); }, timeoutMs);
}

// A null node when no window is showing, so test it before use.
Node Program::mainWindow() const
{
    const QList<Node> shown = windows();
    return shown.isEmpty() ? Node() : shown.constFirst();
}

// A picture of the whole shown tree as text, useful in a failure message when a lookup found
// nothing.
QString Program::dump() const
{
    QString out;
    for (const Node &window : windows()) {
        out += QStringLiteral("window [%1] \"%2\"\n").arg(window.roleName(), window.name());
        dumpNode(window, 1, out);
    }
    return out;
}

// Window titles are not included, because names() reports only what lies below each window.
QStringList Program::shownTexts() const
{
    QStringList out;
    for (const Node &window : windows())
        names(window, out);
    return out;
}

} // namespace Journey
