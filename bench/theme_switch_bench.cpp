// A live theme switch with pages open: the real entry (offscreen by default)
// opens the image catalogue and ten tool pages in three branches as the shell
// opens them, then switches light -> dark -> light. Each switch is the UI
// thread's step that sets the mode, then the passes of the event loop until
// it is idle; after it each open page is shown once (as going back to it
// does) and checked for the new background. Prints the widget count, the
// worst block and the totals per switch, and how often Qt polished a widget
// (style change events); --pages also each page's share of the showing.
// Run: theme_switch_bench [cycles] [--pages]
#include "bench_support.h"

#include "app/app_startup_gate.h"
#include "app/bootstrap_app.h"
#include "app/orvane_app.h"
#include "core/async/uncaught_error.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_providers.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/shell/ui/router/app_router.h"
#include "platform/platform.h"
#include "platform/qt/install_qt_platform.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <algorithm>
#include <cstdio>

namespace {

// Style change events: one per widget Qt polishes.
class SwitchBenchPolishCount final : public QObject
{
public:
    // Counts since the last reset. Whoever measures sets it to zero first: main before a switch,
    // revealPages before each page.
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to its widget; true would swallow the style change and alter
        // what is being measured.
        return false;
    }
};

const QStringList kSwitchBenchImageTools{QStringLiteral("resize"),          QStringLiteral("watermark"),
                                         QStringLiteral("qrcode_generate"), QStringLiteral("barcode"),
                                         QStringLiteral("stitch"),          QStringLiteral("color_analysis"),
                                         QStringLiteral("effects")};
const QStringList kSwitchBenchDocumentTools{QStringLiteral("merge_pdf"), QStringLiteral("text_diff")};
const QStringList kSwitchBenchConvertTools{QStringLiteral("convert_image")};

// Passes of the event loop until done holds (or the time is up).
bool settle(const std::function<bool()> &done, int ms = 20000)
{
    // The limit is checked between passes, so a single long pass can overrun it.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // This does not wait for events: with nothing pending it returns at once and done is asked
        // again, so the wait costs CPU but adds no sleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct SwitchBenchShell
{
    AppRouter *router = nullptr;
    ProviderContainer *scope = nullptr;
    // The branches the pages were opened in.
    QList<int> branches;
};

// The page's background at its bottom-left corner, in a picture of the window.
int switchBenchLightness(QWidget *window, QWidget *page)
{
    // The grab is in device pixels while widget positions are logical, so the point is scaled. A
    // window 1000 wide that grabs as 2000 gives a scale of 2, and a page corner at (8, 592) is
    // read at (16, 1184). The 8 pixel inset keeps the sample off the page's very edge.
    const QImage shot = window->grab().toImage();
    const double scale = double(shot.width()) / window->width();
    const QPoint corner = page->mapTo(window, QPoint(8, page->height() - 8)) * scale;
    return shot.pixelColor(corner).lightness();
}

bool openPages(SwitchBenchShell &shell)
{
    AppRouter &router = *shell.router;
    const auto openIn = [&](const QString &location, const QStringList &ids, auto open) {
        router.go(location);
        if (!settle([&] { return router.currentPage() != nullptr && router.currentPage()->isVisible(); }))
            return false;
        // Kept in the order of opening; revealPages walks this list.
        shell.branches << router.currentBranch();
        Navigator *navigator = router.branchNavigator(router.currentBranch());
        // Taken before the first tool opens, so each tool is opened from the branch's own page and
        // not from whichever page is current by then.
        QWidget *root = router.currentPage();
        for (const QString &id : ids) {
            // Each tool has to add exactly one page. From depth 1 the first wait ends at 2 and the
            // next at 3, so the earlier pages stay open beneath the later ones.
            const int depth = navigator->depth();
            open(root, id);
            if (!settle([&] { return navigator->depth() == depth + 1 && router.currentPage()->isVisible(); })) {
                std::fprintf(stderr, "%s did not open\n", qPrintable(id));
                return false;
            }
        }
        return true;
    };
    // The branches open one after another, and the first failure skips the rest. Image tools come
    // last, so that branch is the one on screen when the first switch starts.
    return openIn(QStringLiteral("/convert"), kSwitchBenchConvertTools,
                  [](QWidget *root, const QString &id) { qobject_cast<ConvertPage *>(root)->openTool(id); })
           && openIn(QStringLiteral("/document-tools"), kSwitchBenchDocumentTools,
                     [](QWidget *root, const QString &id) { qobject_cast<DocumentToolsPage *>(root)->openTool(id); })
           && openIn(QStringLiteral("/image-tools"), kSwitchBenchImageTools, [](QWidget *root, const QString &id) {
                  auto *page = qobject_cast<ImageToolsPage *>(root);
                  // The branch's page may be a wrapper with the catalogue somewhere inside it.
                  if (!page)
                      page = root->findChild<ImageToolsPage *>();
                  page->navigateToTool(id);
              });
}

// Shows every open page once, each branch's from the top down, timing each
// reveal as a step; the pages whose background is not the theme's.
QStringList revealPages(SwitchBenchShell &shell, QWidget *window, bool dark, BenchSupport::StallMeter &meter,
                        SwitchBenchPolishCount &polishes, bool perPage)
{
    QStringList wrong;
    AppRouter &router = *shell.router;
    // Remembered so that each switch is measured with the same branch on screen.
    const int shownBranch = router.currentBranch();
    for (const int branch : std::as_const(shell.branches)) {
        Navigator *navigator = router.branchNavigator(branch);
        // Changing branch is a step of its own, taken before the page's starting values are read.
        // Its cost is in the meter's total but in no page's line.
        meter.step([&] { router.goBranch(branch); });
        meter.drainUntilIdle(5000);
        const int top = navigator->currentIndex();
        for (int i = navigator->count() - 1; i >= 0; --i) {
            QWidget *page = navigator->widget(i);
            // The meter only adds up, so a page's share is the difference: 120 ms before and 150
            // ms after make 30 ms.
            const double before = meter.totalCpuMs();
            polishes.count = 0;
            meter.step([&] { navigator->setCurrentIndex(i); });
            meter.drainUntilIdle(5000);
            if (perPage)
                std::printf("    %s (%lld widgets): %.1f ms, %d polished\n", qPrintable(page->objectName()),
                            qlonglong(page->findChildren<QWidget *>().size()), meter.totalCpuMs() - before,
                            polishes.count);
            // The picture is taken after the page's line is printed, so neither its time nor any
            // polishing it causes shows there.
            const int lightness = switchBenchLightness(window, page);
            // Lightness runs from 0 to 255. Dark needs less than 80 and light more than 200, so a
            // value between, such as 120, is wrong in both modes.
            if (dark ? lightness >= 80 : lightness <= 200)
                wrong << QStringLiteral("%1 (%2)").arg(page->objectName()).arg(lightness);
        }
        // Puts the branch's top page back, so the next switch finds the pages as this one did.
        navigator->setCurrentIndex(top);
    }
    router.goBranch(shownBranch);
    QCoreApplication::processEvents();
    return wrong;
}

} // namespace

// Ends with 0 when each page took the new colours, 1 when the start or a switch failed, and 2 when
// pages kept a wrong background.
int main(int argc, char *argv[])
{
    // A throwaway home keeps the run away from the user's own settings. These variables must be
    // set before QApplication is made, which reads the platform name in its constructor; a
    // platform already chosen by the caller is kept.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text that is not a number reads as 0 and is raised to one cycle. A count of 3 makes six
    // switches, two in each cycle.
    const int cycles = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 2;
    const bool perPage = argc > 2 && QByteArray(argv[2]) == "--pages";

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setOrganizationName(QStringLiteral("tessaramundelion"));
    Platform &platform = Platform::instance();
    installQtPlatform(platform);
    SwitchBenchPolishCount polishes;
    // A filter on the application object sees the events of all widgets, so none needs a filter of
    // its own.
    application.installEventFilter(&polishes);
    fireAndForget(bootstrapApp());

    SwitchBenchShell shell;
    AppStartupGate *gate = nullptr;
    // Start-up goes on inside these passes, so the window, gate and router are looked up afresh
    // each time until all of them exist and a page is current.
    const bool started = settle([&] {
        QMainWindow *window = appMainWindow();
        gate = window ? window->findChild<AppStartupGate *>() : nullptr;
        auto *app = window ? window->findChild<OrvaneApp *>() : nullptr;
        if (!gate || !gate->scope() || !app || !app->router().shellPage() || !app->router().currentPage())
            return false;
        shell.router = &app->router();
        shell.scope = gate->scope();
        return true;
    });
    if (!started || !openPages(shell)) {
        std::fprintf(stderr, "the shell or its pages did not open\n");
        return 1;
    }
    QWidget *window = appMainWindow();
    // The condition never holds, so this simply runs the loop for half a second and lets work left
    // over from opening the pages finish before anything is counted.
    settle([] { return false; }, 500);
    std::printf(
        "widgets: %lld (catalogue, %lld tool pages in %lld branches)\n", qlonglong(QApplication::allWidgets().size()),
        qlonglong(kSwitchBenchImageTools.size() + kSwitchBenchDocumentTools.size() + kSwitchBenchConvertTools.size()),
        qlonglong(shell.branches.size()));

    int failures = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Dark comes first and light last, so the next cycle again begins with a real change.
        for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            const bool dark = mode == ThemeMode::dark;
            const char *name = dark ? "light -> dark" : "dark -> light";
            BenchSupport::StallMeter meter;
            QElapsedTimer wall;
            wall.start();
            // Declared outside the step so that the task lives through the drain instead of ending
            // with the lambda.
            QCoro::Task<> set;
            polishes.count = 0;
            meter.step([&] { set = shell.scope->notifier(themeModeProvider).set(mode); });
            // Read before the drain to tell the two apart: 40 here and 100 at the end mean that 60
            // were polished in later passes.
            const int stepPolishes = polishes.count;
            meter.drainUntilIdle(20000);
            const double switchWall = double(wall.nsecsElapsed()) / 1e6;
            // Without this check a mode that did not take effect would be reported as a very fast
            // switch.
            if (ThemeContextX::of().colorScheme.isDark() != dark) {
                std::fprintf(stderr, "%s: the theme did not change\n", name);
                return 1;
            }
            meter.print(QStringLiteral("%1, switch").arg(QString::fromLatin1(name)).toUtf8().constData());
            std::printf("  switch until idle: %.0f ms wall; widgets polished: %d in the step, %d in all\n", switchWall,
                        stepPolishes, polishes.count);
            // A second meter keeps the worst block of the showing apart from that of the switch;
            // the two CPU totals are added below.
            BenchSupport::StallMeter reveals;
            const QStringList wrong = revealPages(shell, window, dark, reveals, polishes, perPage);
            reveals.print("  showing each open page once");
            std::printf("  switch and every page shown: %.0f ms CPU on the UI thread\n",
                        meter.totalCpuMs() + reveals.totalCpuMs());
            if (!wrong.isEmpty()) {
                // Counts switches with wrong pages, not the pages themselves.
                ++failures;
                std::printf("  pages not in the new colours: %s\n", qPrintable(wrong.join(QStringLiteral(", "))));
            }
            std::fflush(stdout);
        }
    }
    // The window goes first, while the platform objects its pages use still exist; those in turn
    // go before the application object.
    delete appMainWindow();
    platform.reset();
    return failures ? 2 : 0;
}
