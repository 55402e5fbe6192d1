/*
 * Shows Qt's file dialogs and answers with the chosen paths through coroutines. A pick describes
 * its dialog in a DialogSetup and awaits runDialog, which configures and opens the dialog, waits
 * for it to finish and gives the focus back. pickFiles returns the whole list; the other picks
 * reduce it with firstOf, so a cancelled dialog becomes nullopt. Folder picks also share the last
 * chosen folder, kept in memory for the next one.
 */
#include "platform/qt/qt_file_picker.h"

#include "platform/qt/window_return.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace {

// The defaults describe opening one existing file, so a pick names only what differs. runDialog
// takes it by reference, so it must live in the awaiting coroutine's frame.
struct DialogSetup
{
    QString title{};
    QString directory{};
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QStringList extensions{};
    QString suggestedName{};
};

// The selected paths, or an empty list when the dialog was cancelled.
QCoro::Task<QStringList> runDialog(const DialogSetup &setup)
{
    // Both are QPointers because either widget may be destroyed while the dialog is open.
    QPointer<QWidget> opener = QApplication::focusWidget();
    QPointer<QWidget> host = QApplication::activeWindow();
    // Setting the dialog up moves its side bar's current place, which Qt
    // tells a screen reader as a focus before the dialog even shows (and on
    // a place replaced at once, an object without a name): nothing is told
    // until it shows, where its name field takes the focus.
    const QAccessible::UpdateHandler told = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
    QPointer<QFileDialog> dialog = new QFileDialog(host, setup.title, setup.directory);
    dialog->setFileMode(setup.fileMode);
    dialog->setAcceptMode(setup.acceptMode);
    if (setup.fileMode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const QString filter = fileDialogNameFilter(setup.extensions);
    if (!filter.isEmpty())
        dialog->setNameFilter(filter);
    if (setup.acceptMode == QFileDialog::AcceptSave) {
        // The first extension completes a name typed without one: with "pdf" first, "report"
        // becomes "report.pdf".
        if (!setup.extensions.isEmpty())
            dialog->setDefaultSuffix(setup.extensions.constFirst());
        if (!setup.suggestedName.isEmpty())
            dialog->selectFile(setup.suggestedName);
    }
    // The handler is global to the process. Nothing suspends between the two installs, so other
    // code's events are not lost, and restoring it before open() lets the dialog's own focus be
    // told.
    QAccessible::installUpdateHandler(told);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // Back to the window and the control that asked, so its keys work at once.
    returnToWindow(host, opener);
    // The dialog is a child of host, so it goes with that window if the window is destroyed during
    // the wait.
    if (!dialog)
        co_return QStringList{};
    const QStringList selected = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{};
    // Deferred because the coroutine may be resuming from within the dialog's own finished signal.
    dialog->deleteLater();
    co_return selected;
}

QString &lastChosenFolder()
{
    static QString folder;
    return folder;
}

std::optional<QString> firstOf(const QStringList &paths)
{
    if (paths.isEmpty() || paths.constFirst().isEmpty())
        return std::nullopt;
    return paths.constFirst();
}

} // namespace

QString fileDialogNameFilter(const QStringList &extensions)
{
    QStringList labels;
    QStringList patterns;
    for (const QString &raw : extensions) {
        QString ext = raw.trimmed();
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (ext.isEmpty())
            continue;
        const QString lower = ext.toLower();
        const QString upper = ext.toUpper();
        labels << upper;
        patterns << QStringLiteral("*.") + lower;
        // Both spellings are listed for matching that respects case; an extension such as "001"
        // has only one.
        if (upper != lower)
            patterns << QStringLiteral("*.") + upper;
    }
    if (patterns.isEmpty())
        return {};
    return QStringLiteral("%1 (%2)").arg(labels.join(QStringLiteral(", ")), patterns.join(QLatin1Char(' ')));
}

// The setups are named locals: an aggregate temporary inside a co_await
// expression is destroyed twice by g++ 12.

QCoro::Task<QStringList> QtFilePicker::pickFiles(FilePickRequest request)
{
    const DialogSetup setup{.title = request.title,
                            .directory = request.initialDirectory,
                            .fileMode = QFileDialog::ExistingFiles,
                            .extensions = request.extensions};
    co_return co_await runDialog(setup);
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFile(FilePickRequest request)
{
    const DialogSetup setup{.title = request.title,
                            .directory = request.initialDirectory,
                            .fileMode = QFileDialog::ExistingFile,
                            .extensions = request.extensions};
    co_return firstOf(co_await runDialog(setup));
}

// Prefers the requested folder, then the last chosen one, each only if it still exists as a
// directory. An empty result leaves the starting place to Qt.
QString QtFilePicker::folderPickStart(const QString &requested)
{
    if (!requested.isEmpty() && QFileInfo(requested).isDir())
        return requested;
    const QString last = lastChosenFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFolder(FolderPickRequest request)
{
    const DialogSetup setup{.title = request.title,
                            .directory = folderPickStart(request.initialDirectory),
                            .fileMode = QFileDialog::Directory};
    std::optional<QString> chosen = firstOf(co_await runDialog(setup));
    // A cancelled dialog leaves the remembered folder unchanged.
    if (chosen)
        lastChosenFolder() = *chosen;
    co_return chosen;
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickSavePath(SavePathRequest request)
{
    // AnyFile lets the user name a file that does not exist yet.
    const DialogSetup setup{.title = request.title,
                            .directory = request.initialDirectory,
                            .fileMode = QFileDialog::AnyFile,
                            .acceptMode = QFileDialog::AcceptSave,
                            .extensions = request.extensions,
                            .suggestedName = request.suggestedName};
    co_return firstOf(co_await runDialog(setup));
}
