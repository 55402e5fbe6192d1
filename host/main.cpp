#include "app/bootstrap_app.h"
#include "core/async/uncaught_error.h"
#include "host/clipboard_image_channel.h"
#include "host/host_lifecycle.h"
#include "host/security_scoped_bookmark_channel.h"
#include "platform/platform.h"
#include "platform/qt/accessible_name_changes.h"
#include "platform/qt/install_qt_platform.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setOrganizationName(QStringLiteral("tessaramundelion"));
    // First, so that a signal during start-up also ends through the loop.
    const TerminationSignals terminationSignals;

    Platform &platform = Platform::instance();
    installQtPlatform(platform);
    followAccessibleNameChanges(&application);
    registerClipboardImageChannel(platform.methodChannels, *platform.clipboard, clipboardImageBaseDirectory());
    SecurityScopedBookmarkHandler bookmarkHandler;
    // Answers only once launching has finished: on the loop's first pass.
    bookmarkHandler.registerWhenLaunched(platform);

    fireAndForget(bootstrapApp());
    const int exitCode = runHostEventLoop(bookmarkHandler);

    // The window and its pages go while the platform seams they use still exist.
    delete appMainWindow();
    // The Qt implementations are QObjects and widgets' helpers: drop them
    // while the application object still exists.
    platform.reset();
    return exitCode;
}
