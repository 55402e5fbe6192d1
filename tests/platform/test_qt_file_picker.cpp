/*
 * Checks that the file picker's answers follow what is done in its dialogs. A test starts a pick,
 * finds the dialog with openDialog(), accepts or rejects it, then waits until the continuation has
 * stored the answer in a std::optional. The waits run the event loop, which lets the dialog appear
 * and the coroutine resume. The folder chosen last is remembered between picks, so the steps of
 * the folder test depend on their order.
 */
#include "platform/qt/qt_file_picker.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace {

// Returns the first visible file dialog among the top-level widgets, or null while there is none.
// The visibility check passes over a dialog that has been answered and hidden but not yet deleted.
QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A failing QVERIFY returns from this helper alone: the failure is recorded, but the calling test
// runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// The dialogs run without a nested event loop: the test drives them while
// the picker's coroutine waits.
class TestQtFilePicker final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelGivesNothing();
    void acceptedFileIsAnswered();
    void savePathGetsTheExtension();
    void folderPickerOpensWhereTheInputOrLastChoiceIs();
    void nameFilter_data();
    void nameFilter();
};

void TestQtFilePicker::cancelGivesNothing()
{
    QtFilePicker picker;
    // Stays empty until the answer comes, so a cancelled pick (an empty list) differs from one
    // still waiting.
    std::optional<QStringList> files;
    auto pending =
        picker.pickFiles(FilePickRequest({QStringLiteral("png"), QStringLiteral("jpg")})).then([&](QStringList result) {
            files = result;
        });
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    // Two extensions give four patterns, lower and upper case, so both spellings match where file
    // names are case-sensitive.
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("PNG, JPG (*.png *.PNG *.jpg *.JPG)")});
    QVERIFY(!files);
    dialog->reject();
    QTRY_VERIFY(files);
    QVERIFY(files->isEmpty());

    // The outer optional tells whether an answer came, the inner one whether a folder was chosen.
    std::optional<std::optional<QString>> folder;
    auto pendingFolder =
        picker.pickFolder(FolderPickRequest()).then([&](std::optional<QString> result) { folder = result; });
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    dialog->reject();
    QTRY_VERIFY(folder);
    QVERIFY(!*folder);
}

void TestQtFilePicker::acceptedFileIsAnswered()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    touch(path);
    QtFilePicker picker;
    std::optional<std::optional<QString>> picked;
    auto pending = picker.pickFile(FilePickRequest({QStringLiteral("png")}, QStringLiteral("选择图片"), dir.path()))
                       .then([&](std::optional<QString> result) { picked = result; });
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择图片"));
    dialog->selectFile(path);
    // The cast is needed because accept() is protected in QFileDialog. The call is virtual, so
    // QFileDialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept validates the choice
    QTRY_VERIFY(picked);
    QCOMPARE(*picked, std::optional<QString>(path));
}

void TestQtFilePicker::savePathGetsTheExtension()
{
    QTemporaryDir dir;
    QtFilePicker picker;
    std::optional<std::optional<QString>> saved;
    auto pending =
        picker.pickSavePath(SavePathRequest(QStringLiteral("untitled"), {QStringLiteral("md")}, {}, dir.path()))
            .then([&](std::optional<QString> result) { saved = result; });
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Accepts the suggested name unchanged: "untitled" has no extension, so "md" from the request
    // makes it "untitled.md". The fresh folder holds no such file, hence no question about
    // overwriting.
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept validates the choice
    QTRY_VERIFY(saved);
    QCOMPARE(*saved, std::optional<QString>(dir.filePath(QStringLiteral("untitled.md"))));
}

void TestQtFilePicker::folderPickerOpensWhereTheInputOrLastChoiceIs()
{
    QTemporaryDir chosen;
    QTemporaryDir shown;
    QtFilePicker picker;
    // Runs one whole pick, with act playing the user. Timeouts are returned as marker texts
    // because the QTRY macros expand to a bare return, which a lambda with a result cannot
    // contain.
    auto pick = [&picker](const QString &initial, const std::function<void(QFileDialog *)> &act) {
        std::optional<std::optional<QString>> folder;
        auto pending =
            picker.pickFolder(FolderPickRequest(QString(), initial)).then([&](std::optional<QString> result) {
                folder = result;
            });
        QFileDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog()) != nullptr; }))
            return std::optional<QString>(QStringLiteral("no dialog"));
        act(dialog);
        if (!QTest::qWaitFor([&] { return folder.has_value(); }))
            return std::optional<QString>(QStringLiteral("no answer"));
        return *folder;
    };
    // Paths are compared in canonical form, since a temporary folder may be reached through a
    // symbolic link.
    const QString chosenPath = QDir(chosen.path()).canonicalPath();
    // A first choice, started where the page's input points.
    const std::optional<QString> first = pick(chosen.path(), [&](QFileDialog *dialog) {
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), chosenPath);
        dialog->selectFile(chosen.path());
        static_cast<QDialog *>(dialog)->accept();
    });
    QVERIFY(first);
    QCOMPARE(QDir(*first).canonicalPath(), chosenPath);
    // No folder of the caller's, or one that is gone: the last choice.
    for (const QString &initial : {QString(), chosen.filePath(QStringLiteral("gone"))}) {
        // Rejecting must leave the remembered folder alone: the second round still expects the
        // first choice.
        pick(initial, [&](QFileDialog *dialog) {
            QCOMPARE(QDir(dialog->directory()).canonicalPath(), chosenPath);
            dialog->reject();
        });
    }
    // The caller's folder wins over the last choice.
    pick(shown.path(), [&](QFileDialog *dialog) {
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(shown.path()).canonicalPath());
        dialog->reject();
    });
    // The pick cancelled in the other folder has not replaced the first choice. The function is
    // static, so the remembered folder can be read without a picker.
    QCOMPARE(QtFilePicker::folderPickStart(QString()), first.value());
}

void TestQtFilePicker::nameFilter_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("filter");
    // clang-format off
    QTest::newRow("none") << QStringList{} << QString();
    // ".PDF" loses its dot, is shown in upper case and yields both "*.pdf" and "*.PDF".
    QTest::newRow("dot and case") << QStringList{QStringLiteral(".PDF")} << QStringLiteral("PDF (*.pdf *.PDF)");
    QTest::newRow("blank skipped") << QStringList{QStringLiteral(" "), QStringLiteral("md")}
                                   << QStringLiteral("MD (*.md *.MD)");
    // clang-format on
}

void TestQtFilePicker::nameFilter()
{
    QFETCH(QStringList, extensions);
    QFETCH(QString, filter);
    QCOMPARE(fileDialogNameFilter(extensions), filter);
}

APP_TEST(TestQtFilePicker)
#include "test_qt_file_picker.moc"
