// Times process start to the first painted frame of the shell: the bench
// starts itself as a child that runs the real entry (offscreen by default)
// and reports the shell's first paint; the parent takes the median.
#include "app/bootstrap_app.h"
#include "core/async/uncaught_error.h"
#include "platform/platform.h"
#include "platform/qt/install_qt_platform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Installed on the application object, so it sees the events of every object in the main thread
// and picks the shell out by its object name. It returns false throughout, so the events still
// reach their targets.
class FirstShellFrame final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("shell_page")) {
            m_seen = true;
            std::fputs("first-frame\n", stdout);
            // The parent reads through a pipe, where stdout is normally buffered until exit;
            // without the flush the measured time would include the child's shutdown.
            std::fflush(stdout);
            // The zero timer fires from the event loop, so the current paint event is finished
            // before the loop is told to quit.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

// The filter goes in before the bootstrap starts, so an early first paint is not missed. After the
// loop ends, the window is deleted while the application object still exists, as widgets need it,
// and the platform is reset after that.
int runChild(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setOrganizationName(QStringLiteral("tessaramundelion"));
    Platform &platform = Platform::instance();
    installQtPlatform(platform);
    FirstShellFrame probe;
    application.installEventFilter(&probe);
    fireAndForget(bootstrapApp());
    const int code = QApplication::exec();
    delete appMainWindow();
    platform.reset();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    // Checked before the application object below is made, because a process may hold only one and
    // the child creates its own QApplication.
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A fresh home for each run keeps settings saved by the user or an earlier run from
        // changing the startup being timed.
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        // A platform already chosen in the caller's environment is kept.
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        double elapsed = -1;
        // Other output just leads to another wait; the loop gives up when the child exits or stays
        // silent for 30 s, leaving elapsed at -1.
        while (child.waitForReadyRead(30000)) {
            if (child.readAll().contains("first-frame")) {
                elapsed = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
        }
        // The time is already taken, so the child's shutdown is not counted.
        child.waitForFinished(30000);
        if (elapsed < 0) {
            std::fprintf(stderr, "run %d: no shell frame (exit %d)\n", i + 1, child.exitCode());
            return 1;
        }
        std::printf("run %d: %.1f ms\n", i + 1, elapsed);
        times.push_back(elapsed);
    }
    std::sort(times.begin(), times.end());
    // With an even count this takes the upper of the two middle values: 4 runs give index 2, the
    // third smallest.
    std::printf("startup to first shell frame: median %.1f ms over %d runs (min %.1f, max %.1f)\n",
                times[times.size() / 2], runs, times.front(), times.back());
    return 0;
}
