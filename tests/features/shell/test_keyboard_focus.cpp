#include "app/orvane_app.h"
#include "core/debug/keys/convert.h"
#include "core/debug/keys/document_tools.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/keys/llm.h"
#include "core/debug/keys/settings.h"
#include "core/debug/keys/shell.h"
#include "core/debug/keys/support.h"
#include "core/debug/keys/translation.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/focus_return.h"
#include "features/convert/ui/pages/batch_image_convert/pages/batch_image_convert_page.h"
#include "features/convert/ui/pages/convert_page.h"
#include "features/document_tools/ui/pages/document_tools_page.h"
#include "features/document_tools/ui/pages/images_to_pdf/images_to_pdf_page.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_page.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/image_tools/ui/pages/image_tools_page.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "platform/qt/window_return.h"
#include "shell_harness.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QMetaEnum>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

namespace tc = tessaramundelion::common;

namespace {

struct FocusHarness
{
    FocusHarness()
        : scope(std::vector<Override>{bootstrapLanguageProvider.overrideWithValue(tc::LANGUAGE_ZH_CN),
                                      bootstrapI18nProvider.overrideWithValue(
                                          std::optional<I18nService>(I18nService::load(tc::LANGUAGE_ZH_CN)))},
                &root)
    {
        app = std::make_unique<OrvaneApp>(scope);
        app->resize(1280, 850);
        app->show();
        QApplication::setActiveWindow(app.get());
    }

    ProviderContainer root;
    ProviderContainer scope;
    std::unique_ptr<OrvaneApp> app;
};

QString focusNameOf(const QWidget *focus)
{
    return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                 : QStringLiteral("none");
}

// Goes to a route of the window and gives its page, once it shows there.
QWidget *openRoute(FocusHarness &h, const QString &path)
{
    h.app->router().go(path);
    if (!QTest::qWaitFor([&] { return h.app->router().location().path == path; }))
        return nullptr;
    return h.app->router().currentPage();
}

// Opens a tool page on its catalogue's stack (the image tools' unless the
// document tools' is named), shown.
QWidget *openImageTool(FocusHarness &h, const QString &tool, const QString &catalogue = QStringLiteral("/image-tools"))
{
    h.app->router().go(catalogue);
    Navigator *navigator = Navigator::of(h.app->router().currentPage());
    QWidget *page = catalogue == QLatin1String("/document-tools") ? DocumentToolsPage::createToolPage(h.scope, tool)
                                                                  : ImageToolsPage::createToolPage(h.scope, tool);
    if (!navigator || !page)
        return nullptr;
    navigator->push(page);
    return QTest::qWaitFor([page] { return page->isVisible(); }) ? page : nullptr;
}

// Space on the button, given the focus, then the notice its run ends with.
bool pressAndAwaitNotice(FocusHarness &h, QPushButton *button)
{
    button->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != button)
        return false;
    const std::optional<AppFeedbackEvent> before = h.scope.read(appFeedbackProvider);
    QTest::keyClick(button, Qt::Key_Space);
    return QTest::qWaitFor(
        [&] {
            const std::optional<AppFeedbackEvent> now = h.scope.read(appFeedbackProvider);
            return now && (!before || now->id != before->id);
        },
        20000);
}

// The controls Tab stops at in `window`, in the order of its tab chain.
QList<QWidget *> tabStopsOf(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops << w;
    }
    return stops;
}

// The dialog a desktop's picker shows, as the picker runs it: it takes the
// focus while it is open, and as it closes the window is given back to the
// control that asked.
QCoro::Task<> showPickerDialog()
{
    QPointer<QWidget> opener = QApplication::focusWidget();
    QPointer<QWidget> host = QApplication::activeWindow();
    QPointer<QDialog> dialog = new QDialog(host);
    dialog->setWindowTitle(QStringLiteral("picker"));
    auto *name = new QLineEdit(dialog);
    name->setAccessibleName(QStringLiteral("name"));
    dialog->open();
    QTimer pass;
    pass.setSingleShot(true);
    for (int i = 0; dialog && i < 200 && !dialog->isAncestorOf(QApplication::focusWidget()); ++i) {
        pass.start(10);
        co_await pass;
    }
    if (!dialog)
        co_return;
    dialog->accept();
    returnToWindow(host, opener);
    dialog->deleteLater();
}

// Every focus a run gives out, as Qt hands it on: to a widget a reader is
// then told of, or to none, when the one that had it is told of again (a
// widget going away is an object with no name by the time it is read).
class FocusTrail final
{
public:
    explicit FocusTrail(const QWidget *window)
    {
        m_watch = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this, window](QWidget *old, QWidget *now) {
            QWidget *told = now ? now : old;
            if (told)
                m_stops << Stop{told, focusNameOf(told), accessibleNameOf(told), told->window() != window, !now};
        });
    }
    ~FocusTrail() { QObject::disconnect(m_watch); }
    Q_DISABLE_COPY_MOVE(FocusTrail)

    // The stops in the window that are none of `allowed`, were told without a
    // name, or went away while they had the focus.
    QStringList strays(const QList<const QWidget *> &allowed) const
    {
        QStringList wrong;
        for (const Stop &stop : m_stops) {
            if (stop.elsewhere)
                continue;
            const bool gone = !stop.widget;
            const bool mine = !gone && allowed.contains(stop.widget.data());
            if (gone || stop.name.isEmpty() || !mine)
                wrong << QStringLiteral("%1 %2 \"%3\"%4")
                             .arg(stop.dropped ? QStringLiteral("left") : QStringLiteral("moved to"), stop.what,
                                  stop.name, gone ? QStringLiteral(" (gone)") : QString());
        }
        return wrong;
    }

private:
    struct Stop
    {
        QPointer<QWidget> widget;
        QString what;
        QString name;
        bool elsewhere = false;
        bool dropped = false;
    };

    QMetaObject::Connection m_watch;
    QList<Stop> m_stops;
};

} // namespace

class TestKeyboardFocus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pages here read their PDFs with the real engine, loaded once.
    void initTestCase() { PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH)); }
    void closedDialogGivesFocusBack_data();
    void closedDialogGivesFocusBack();
    void returnAndSpacePressTheFocusedButton_data();
    void returnAndSpacePressTheFocusedButton();
    void homeTabAfterSettingsTileShowsFocus();
    void homeCardHandsTheFocusToTheOpenedPage_data();
    void homeCardHandsTheFocusToTheOpenedPage();
    void shortcutKeepsFocusOnThePage_data();
    void shortcutKeepsFocusOnThePage();
    void busyButtonKeepsFocusOnThePage();
    void lockedButtonHoldsTheFocusUntilTabMovesOn_data();
    void lockedButtonHoldsTheFocusUntilTabMovesOn();
    void finishedWorkGivesFocusBack_data();
    void finishedWorkGivesFocusBack();
    void runGoesStraightToWhereTheFocusLands_data();
    void runGoesStraightToWhereTheFocusLands();
    void toolPageTakesTheFocusFromItsCardAndGivesItBack_data();
    void toolPageTakesTheFocusFromItsCardAndGivesItBack();
    void tabIntoSidePanelShowsTheControl_data();
    void tabIntoSidePanelShowsTheControl();
    void loadedPictureLeavesFocusOnAControl_data();
    void loadedPictureLeavesFocusOnAControl();
    void runLeavesOneFocusedObject_data();
    void runLeavesOneFocusedObject();
    void ctrlTabLeavesEveryMultiLineEditor_data();
    void ctrlTabLeavesEveryMultiLineEditor();
};

void TestKeyboardFocus::closedDialogGivesFocusBack_data()
{
    QTest::addColumn<bool>("openerStays");
    QTest::newRow("opener") << true;
    QTest::newRow("opener gone") << false;
}

void TestKeyboardFocus::closedDialogGivesFocusBack()
{
    QFETCH(bool, openerStays);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    h.app->router().go(QStringLiteral("/settings"));
    QPointer<QPushButton> opener = new QPushButton(QStringLiteral("open"), h.app->router().currentPage());
    opener->show();
    opener->setFocus();
    QCOMPARE(QApplication::focusWidget(), opener.data());
    // Parented to the page: the opener may go while the dialog is open.
    QPointer<ResponsiveDialog> dialog =
        AppDialog::info(h.app->router().currentPage(), QStringLiteral("t"), QStringLiteral("m"));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QApplication::setActiveWindow(dialog);
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    if (!openerStays)
        delete opener.data();
    dialog->accept();
    QTRY_VERIFY(!dialog);
    QCOMPARE(QApplication::activeWindow(), h.app.get());
    if (openerStays)
        QCOMPARE(QApplication::focusWidget(), opener.data());
    else
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == h.app.get());
    // The window's shortcuts work at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(h.app->router().location().path, QStringLiteral("/"));
}

void TestKeyboardFocus::returnAndSpacePressTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const char *button : {"merge_add_files", "sidebar_toggle"}) {
        QTest::addRow("%s return", button) << button << int(Qt::Key_Return);
        QTest::addRow("%s enter", button) << button << int(Qt::Key_Enter);
        QTest::addRow("%s space", button) << button << int(Qt::Key_Space);
    }
}

// Return, Enter and Space each press the focused button, a push button on a
// tool page (the merge's add button, files listed) as a tool button of the
// shell (the sidebar's collapse tab).
void TestKeyboardFocus::returnAndSpacePressTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    FakePlatform platform;
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QAbstractButton *focused = nullptr;
    std::function<bool()> pressed;
    if (button == QLatin1String("merge_add_files")) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("one.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(QPointF(100, 100), QStringLiteral("one"));
        }
        h.app->router().go(QStringLiteral("/document-tools"));
        QTRY_VERIFY(h.app->router().currentPage());
        Navigator *navigator = Navigator::of(h.app->router().currentPage());
        QVERIFY(navigator);
        navigator->push(DocumentToolsPage::createToolPage(h.scope, QStringLiteral("merge_pdf")));
        QTRY_COMPARE(navigator->depth(), 2);
        auto *merge = qobject_cast<PdfMergePage *>(navigator->top());
        QVERIFY(merge);
        waitForTask(merge->addFilesFromPaths({pdf}));
        QTRY_COMPARE(merge->files().size(), 1);
        focused = merge->findChild<QPushButton *>(MCPDebugKeys::pdfMergeAddFiles());
        const qsizetype asked = platform.filePicker->fileRequests.size();
        pressed = [&platform, asked] { return platform.filePicker->fileRequests.size() == asked + 1; };
    } else {
        focused = h.app->findChild<QToolButton *>(MCPDebugKeys::sidebarCollapseToggle());
        const std::optional<bool> expanded = h.scope.read(navExpandedProvider);
        pressed = [&h, expanded] { return h.scope.read(navExpandedProvider) != expanded; };
    }
    QVERIFY(focused);
    QTRY_VERIFY(focused->isVisible() && focused->isEnabled());
    focused->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key(key));
    QTRY_VERIFY(pressed());
}

void TestKeyboardFocus::homeTabAfterSettingsTileShowsFocus()
{
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *home = h.app->router().currentPage();
    QWidget *settingsTile = nullptr;
    for (QWidget *w : home->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("home_feature_"))
            && w->objectName().contains(QLatin1String("settings")))
            settingsTile = w;
    }
    QVERIFY(settingsTile);
    settingsTile->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), settingsTile);
    QTest::keyClick(settingsTile, Qt::Key_Tab);
    // The next stop is a control that draws its ring, never a bare scrolling frame.
    QWidget *next = QApplication::focusWidget();
    QVERIFY(next);
    const QString name = QString::fromLatin1(next->metaObject()->className()) + QLatin1Char(' ') + next->objectName();
    QVERIFY2(next->isVisible(), qPrintable(name));
    QVERIFY2(!qobject_cast<QAbstractScrollArea *>(next), qPrintable(name));
    QVERIFY2(next != settingsTile, qPrintable(name));
}

void TestKeyboardFocus::homeCardHandsTheFocusToTheOpenedPage_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("path");
    QTest::newRow("image tools") << MCPDebugKeys::homeFeatureImageTools() << "/image-tools";
    QTest::newRow("document tools") << MCPDebugKeys::homeFeatureDocumentTools() << "/document-tools";
    QTest::newRow("conversion") << MCPDebugKeys::homeFeatureConvert() << "/convert";
    QTest::newRow("settings") << MCPDebugKeys::homeFeatureSettings() << "/settings";
}

// Return on a quick-action card hides the card with the home page: the page
// it opens takes the focus on a control, never on itself, where it reads as
// a nameless frame with no ring.
void TestKeyboardFocus::homeCardHandsTheFocusToTheOpenedPage()
{
    QFETCH(QString, card);
    QFETCH(QString, path);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    auto *opener = h.app->findChild<QWidget *>(card);
    QVERIFY(opener);
    QTRY_VERIFY(opener->isVisible());
    opener->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), opener);
    QTest::keyClick(opener, Qt::Key_Return);
    QTRY_COMPARE(h.app->router().location().path, path);
    QWidget *page = h.app->router().currentPage();
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != opener);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus != page && page->isAncestorOf(focus), qPrintable(focusNameOf(focus)));
    QVERIFY2(focus->isVisible() && (focus->focusPolicy() & Qt::TabFocus), qPrintable(focusNameOf(focus)));
}

void TestKeyboardFocus::shortcutKeepsFocusOnThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fromSidebar");
    for (const bool fromSidebar : {false, true}) {
        const char *where = fromSidebar ? "from the sidebar" : "from a page";
        QTest::addRow("image tools %s", where) << int(Qt::Key_3) << "/image-tools" << fromSidebar;
        QTest::addRow("assistant %s", where) << int(Qt::Key_7) << "/llm" << fromSidebar;
        QTest::addRow("knowledge bases %s", where) << int(Qt::Key_8) << "/knowledge-base" << fromSidebar;
        QTest::addRow("task monitor %s", where) << int(Qt::Key_9) << "/task-monitor" << fromSidebar;
    }
}

void TestKeyboardFocus::shortcutKeepsFocusOnThePage()
{
    QFETCH(int, key);
    QFETCH(QString, path);
    QFETCH(bool, fromSidebar);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    h.app->router().go(QStringLiteral("/document-tools"));
    QPointer<QWidget> control = new QPushButton(QStringLiteral("x"), h.app->router().currentPage());
    control->show();
    // A new window puts the focus on the sidebar's first item.
    if (fromSidebar)
        control = h.app->findChild<QWidget *>(MCPDebugKeys::navRoot());
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control.data());
    QTest::keyClick(control, Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(h.app->router().location().path, path);
    // A control of the shown page has the focus, never the bare page; the
    // sidebar draws no ring on its first item.
    QWidget *page = h.app->router().currentPage();
    QTRY_VERIFY(QApplication::focusWidget());
    QWidget *focus = QApplication::focusWidget();
    const QString name = QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
    QVERIFY2(focus != page && page->isAncestorOf(focus), qPrintable(name));
}

void TestKeyboardFocus::busyButtonKeepsFocusOnThePage()
{
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    h.app->router().go(QStringLiteral("/image-tools"));
    QWidget *page = h.app->router().currentPage();
    // A run button locks itself while its work runs.
    auto *run = new QPushButton(QStringLiteral("run"), page);
    run->show();
    run->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), run);
    run->setEnabled(false);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    const QString name = QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
    // On a control of the page, which reads and draws as one: not the bare page.
    QVERIFY2(focus != page && page->isAncestorOf(focus), qPrintable(name));
}

void TestKeyboardFocus::lockedButtonHoldsTheFocusUntilTabMovesOn_data()
{
    QTest::addColumn<bool>("hides");
    QTest::newRow("disabled") << false;
    QTest::newRow("hidden") << true;
}

// A button that locks itself keeps the focus, no control on the way getting
// it; a hidden one takes no key meanwhile. Tab moves on from it as from any
// control, and the button does not take the focus back once usable again.
void TestKeyboardFocus::lockedButtonHoldsTheFocusUntilTabMovesOn()
{
    QFETCH(bool, hides);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = openImageTool(h, QStringLiteral("resize"));
    QVERIFY(page);
    auto *run = new QPushButton(QStringLiteral("run"), page);
    run->show();
    QSignalSpy pressed(run, &QPushButton::clicked);
    const QList<QWidget *> stops = tabStopsOf(h.app.get());
    const qsizetype at = stops.indexOf(run);
    QVERIFY(at >= 0);
    run->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), run);
    QSignalSpy moves(qApp, &QApplication::focusChanged);
    if (hides)
        run->hide();
    else
        run->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), run);
    QCOMPARE(moves.size(), 0);
    QTest::keyClick(run, Qt::Key_Space);
    QCOMPARE(pressed.size(), 0);
    QCOMPARE(QApplication::focusWidget(), run);
    QTest::keyClick(run, Qt::Key_Tab);
    QWidget *next = stops.at((at + 1) % stops.size());
    QCOMPARE(QApplication::focusWidget(), next);
    if (hides)
        run->show();
    else
        run->setEnabled(true);
    QTest::qWait(50);
    QVERIFY2(QApplication::focusWidget() == next, qPrintable(focusNameOf(QApplication::focusWidget())));
}

void TestKeyboardFocus::finishedWorkGivesFocusBack_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("keepsButton");
    QTest::newRow("compress run") << "compress" << MCPDebugKeys::actionBottomBarPrimary() << false;
    QTest::newRow("QR code save") << "qrcode_generate" << MCPDebugKeys::qrcodeSave() << true;
}

// A run or save started from the keyboard locks its button while it works;
// when it is done the focus is back on that button where the page still
// shows it, else on the page; never in the sidebar.
void TestKeyboardFocus::finishedWorkGivesFocusBack()
{
    QFETCH(QString, tool);
    QFETCH(QString, button);
    QFETCH(bool, keepsButton);
    FakePlatform platform;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x80, 0xc0));
    QVERIFY(picture.save(photo, "JPG"));
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    h.app->router().go(QStringLiteral("/image-tools"));
    QTRY_VERIFY(h.app->router().currentPage());
    Navigator *navigator = Navigator::of(h.app->router().currentPage());
    QVERIFY(navigator);
    QWidget *created = ImageToolsPage::createToolPage(h.scope, tool);
    QVERIFY(created);
    navigator->push(created);
    QTRY_COMPARE(navigator->depth(), 2);
    QWidget *page = navigator->top();
    QTRY_VERIFY(page->isVisible());
    if (tool == QLatin1String("compress")) {
        QStringList photos{photo};
        for (int i = 0; i < 3; ++i) {
            photos << dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QVERIFY(picture.save(photos.last(), "JPG"));
        }
        platform.filePicker->answers.push_back(photos);
        page->findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage())->click();
    } else {
        platform.filePicker->answers.push_back({dir.path()});
        page->findChild<QPlainTextEdit *>(MCPDebugKeys::qrcodeContentField())->setPlainText(QStringLiteral("x"));
    }
    auto *start = page->findChild<QPushButton *>(button);
    QVERIFY(start);
    QTRY_VERIFY(start->isVisible() && start->isEnabled());
    // The run's last step is its notice.
    QVERIFY(pressAndAwaitNotice(h, start));
    const auto focusName = [] {
        QWidget *focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
                     : QStringLiteral("none");
    };
    if (keepsButton) {
        QTRY_VERIFY(start->isEnabled());
        QTRY_VERIFY2(QApplication::focusWidget() == start, qPrintable(focusName()));
    } else {
        // The results take the place of the bar with the button: the focus
        // is on their first control, never on the bare page.
        QTRY_VERIFY(!start->isVisible());
        auto *openFolder = page->findChild<QPushButton *>(MCPDebugKeys::processResultOpenFolder());
        QVERIFY(openFolder);
        QTRY_VERIFY2(QApplication::focusWidget() == openFolder, qPrintable(focusName()));
    }
}

void TestKeyboardFocus::runGoesStraightToWhereTheFocusLands_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("landing");
    QTest::addColumn<bool>("asksFolder");
    const QString images = QStringLiteral("/image-tools");
    const QString bar = MCPDebugKeys::actionBottomBarPrimary();
    QTest::newRow("compress") << images << "compress" << bar << MCPDebugKeys::processResultOpenFolder() << false;
    QTest::newRow("resize") << images << "resize" << bar << bar << false;
    const QString convert = MCPDebugKeys::documentToolAction(QStringLiteral("images_to_pdf"), QStringLiteral("start"));
    QTest::newRow("images to PDF") << "/document-tools"
                                   << "images_to_pdf" << convert << convert << true;
    QTest::newRow("QR code save") << images << "qrcode_generate" << MCPDebugKeys::qrcodeSave()
                                  << MCPDebugKeys::qrcodeSave() << true;
}

// A run started with Space locks its control, may ask for a folder in a
// dialog, and ends on its result or its control again: on the way the focus
// is on no other control of the window (the back button, the sidebar, a row
// rebuilt meanwhile) and a reader is never told of an object without a name.
void TestKeyboardFocus::runGoesStraightToWhereTheFocusLands()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, tool);
    QFETCH(QString, start);
    QFETCH(QString, landing);
    QFETCH(bool, asksFolder);
    FakePlatform platform;
    QTemporaryDir dir;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x80, 0xc0));
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
        QVERIFY(picture.save(photos.last(), "JPG"));
    }
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = openImageTool(h, tool, catalogue);
    QVERIFY(page);
    if (tool == QLatin1String("images_to_pdf")) {
        qobject_cast<ImagesToPdfPage *>(page)->addFiles(photos);
    } else if (tool == QLatin1String("qrcode_generate")) {
        page->findChild<QPlainTextEdit *>(MCPDebugKeys::qrcodeContentField())->setPlainText(QStringLiteral("x"));
    } else {
        platform.filePicker->answers.push_back(tool == QLatin1String("resize") ? photos.mid(0, 1) : photos);
        page->findChild<QPushButton *>(MCPDebugKeys::imageDropZoneSelectImage())->click();
    }
    QPointer<QPushButton> run = page->findChild<QPushButton *>(start);
    QVERIFY(run);
    QTRY_VERIFY(run->isVisible() && run->isEnabled());
    run->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), run.data());
    if (asksFolder) {
        platform.filePicker->answers.push_back({dir.path()});
        platform.filePicker->showsDialog = &showPickerDialog;
    }
    const std::optional<AppFeedbackEvent> before = h.scope.read(appFeedbackProvider);
    std::optional<FocusTrail> trail(std::in_place, h.app.get());
    QTest::keyClick(run, Qt::Key_Space);
    // The run's last step is its notice.
    QTRY_VERIFY_WITH_TIMEOUT(
        h.scope.read(appFeedbackProvider) && (!before || h.scope.read(appFeedbackProvider)->id != before->id), 20000);
    QPointer<QPushButton> result = page->findChild<QPushButton *>(landing);
    QVERIFY(result);
    QTRY_VERIFY2(QApplication::focusWidget() == result && result->isVisible(),
                 qPrintable(focusNameOf(QApplication::focusWidget())));
    // Nothing moves it on a moment later.
    QTest::qWait(100);
    QCOMPARE(QApplication::focusWidget(), result.data());
    const QStringList strays = trail->strays({run.data(), result.data()});
    trail.reset();
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral("; "))));
}

void TestKeyboardFocus::toolPageTakesTheFocusFromItsCardAndGivesItBack_data()
{
    QTest::addColumn<QString>("catalogue");
    for (const char *path : {"/image-tools", "/document-tools", "/convert", "/video-tools"})
        QTest::newRow(path) << path;
}

// Every tool page a catalogue card opens by the keyboard has the focus on its
// first control, never on the bare page, which has no name and draws no ring;
// going back puts it on the card again, where the user left the catalogue.
void TestKeyboardFocus::toolPageTakesTheFocusFromItsCardAndGivesItBack()
{
    QFETCH(QString, catalogue);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = openRoute(h, catalogue);
    QVERIFY(page);
    Navigator *navigator = Navigator::of(page);
    QVERIFY(navigator);
    QList<QPointer<QWidget>> cards;
    for (QWidget *card : toolOpeners(page))
        cards << card;
    QStringList wrong;
    int opened = 0;
    for (const QPointer<QWidget> &card : std::as_const(cards)) {
        if (!card || !card->isVisibleTo(page))
            continue;
        const QString name = card->objectName();
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key_Return);
        if (!QTest::qWaitFor([navigator] { return navigator->depth() > 1; }, 2000)) {
            // A card that opens a dialog or leads to another location.
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            h.app->router().go(catalogue);
            QTRY_VERIFY(!QApplication::activeModalWidget() && page->isVisible());
            continue;
        }
        ++opened;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus != firstFocusableIn(navigator->top()))
            wrong << name + QStringLiteral(" opened: ") + focusNameOf(focus);
        navigator->pop();
        QTRY_COMPARE(navigator->depth(), 1);
        if (!QTest::qWaitFor([&card] { return QApplication::focusWidget() == card; }, 1000))
            wrong << name + QStringLiteral(" closed: ") + focusNameOf(QApplication::focusWidget());
    }
    QVERIFY(opened > 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestKeyboardFocus::tabIntoSidePanelShowsTheControl_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab from before") << false;
    QTest::newRow("Shift+Tab from after") << true;
}

// Tab into a tool page's side panel from the control before it, or Shift+Tab
// from the one after it, while the panel is scrolled the other way: the
// control that takes the focus is scrolled into view.
void TestKeyboardFocus::tabIntoSidePanelShowsTheControl()
{
    QFETCH(bool, backwards);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *tool = openImageTool(h, QStringLiteral("resize"));
    QVERIFY(tool);
    auto *content = tool->findChild<QWidget *>(MCPDebugKeys::settingsPanelContent());
    QVERIFY(content);
    auto *area = qobject_cast<QScrollArea *>(content->parentWidget()->parentWidget());
    QVERIFY(area);
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const QList<QWidget *> stops = tabStopsOf(h.app.get());
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (content->isAncestorOf(stops.at(i))) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    QVERIFY(first > 0);
    // After the panel the chain wraps round to the sidebar.
    QWidget *from = stops.at(backwards ? (last + 1) % stops.size() : first - 1);
    QWidget *entered = stops.at(backwards ? last : first);
    bar->setValue(backwards ? bar->minimum() : bar->maximum());
    from->setFocus(Qt::TabFocusReason);
    QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), entered);
    const QRect at(entered->mapTo(area->viewport(), QPoint(0, 0)), entered->size());
    QVERIFY2(area->viewport()->rect().contains(at),
             qPrintable(focusNameOf(entered) + QStringLiteral(" at y %1").arg(at.y())));
}

void TestKeyboardFocus::loadedPictureLeavesFocusOnAControl_data()
{
    // The tool, its picker button, and where the focus goes straight to from
    // it (any named control where empty).
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("landing");
    for (const char *tool :
         {"crop", "rotate", "watermark", "image_watermark", "effects", "resize", "compress", "stitch", "overlay"})
        QTest::newRow(tool) << tool << MCPDebugKeys::imageDropZoneSelectImage() << QString();
    // A busy view without controls shows while these read the picture.
    QTest::newRow("image_info") << "image_info" << MCPDebugKeys::imageDropZoneSelectImage()
                                << MCPDebugKeys::infoReplaceImage();
    QTest::newRow("exif_info") << "exif_info" << MCPDebugKeys::imageDropZoneSelectImage()
                               << MCPDebugKeys::exifReplaceImage();
    QTest::newRow("color_analysis") << "color_analysis" << MCPDebugKeys::imageDropZoneSelectImage()
                                    << MCPDebugKeys::colorChangeImage();
    QTest::newRow("metadata_remove") << "metadata_remove" << MCPDebugKeys::metadataSelectImage() << QString();
}

// The picture chosen from the keyboard takes the place of the drop zone and
// its button: the focus is on a control of the page that a reader names,
// never on a bare frame. Where the page names it, the focus goes there from
// the picker straight: a reader is told of no busy view or frame on the way.
void TestKeyboardFocus::loadedPictureLeavesFocusOnAControl()
{
    QFETCH(QString, tool);
    QFETCH(QString, select);
    QFETCH(QString, landing);
    FakePlatform platform;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x80, 0xc0));
    QVERIFY(picture.save(photo, "PNG"));
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = openImageTool(h, tool);
    QVERIFY(page);
    QPointer<QPushButton> button = page->findChild<QPushButton *>(select);
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    platform.filePicker->answers.push_back({photo});
    platform.filePicker->showsDialog = &showPickerDialog;
    button->setFocus(Qt::TabFocusReason);
    std::optional<FocusTrail> trail(std::in_place, h.app.get());
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!button || !button->isVisible(), 10000);
    const auto onANamedControl = [page, &landing] {
        QWidget *focus = QApplication::focusWidget();
        return focus && focus != page && page->isAncestorOf(focus) && unnamedControls(focus).isEmpty()
               && (landing.isEmpty() || focus->objectName() == landing);
    };
    QTRY_VERIFY2(onANamedControl(), qPrintable(focusNameOf(QApplication::focusWidget())));
    if (!landing.isEmpty()) {
        QTest::qWait(100);
        const QStringList strays = trail->strays({button.data(), QApplication::focusWidget()});
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QStringLiteral("; "))));
    }
    trail.reset();
    // Nor does Tab reach a bare frame anywhere on the page now.
    const QStringList unnamed = unnamedControls(page);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
}

void TestKeyboardFocus::runLeavesOneFocusedObject_data()
{
    // The tool, its grid or tab bar, and the control that starts its run.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("run");
    QTest::newRow("extract pages") << "extract_pdf_pages" << MCPDebugKeys::pdfPageGrid()
                                   << MCPDebugKeys::documentToolExtractPdfPagesActionStart();
    QTest::newRow("batch convert") << "batch_convert_image" << MCPDebugKeys::batchImageGridView()
                                   << MCPDebugKeys::convertLiteBatchStartConvert();
    QTest::newRow("QR code generate") << "qrcode_generate" << MCPDebugKeys::qrcodeTabs() << MCPDebugKeys::qrcodeSave();
}

// A grid or tab bar keeps its current tile or tab when the focus moves on to
// the run and the run ends: a screen reader then finds one focused object in
// the window, the control that has the keyboard.
void TestKeyboardFocus::runLeavesOneFocusedObject()
{
    QFETCH(QString, tool);
    QFETCH(QString, view);
    QFETCH(QString, run);
    FakePlatform platform;
    QTemporaryDir dir;
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = nullptr;
    if (tool == QLatin1String("extract_pdf_pages")) {
        const QString pdf = dir.filePath(QStringLiteral("three.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            for (int n = 1; n <= 3; ++n) {
                painter.drawText(QPointF(100, 100), QString::number(n));
                if (n < 3)
                    writer.newPage();
            }
        }
        h.app->router().go(QStringLiteral("/document-tools"));
        QTRY_VERIFY(h.app->router().currentPage());
        Navigator *navigator = Navigator::of(h.app->router().currentPage());
        QVERIFY(navigator);
        auto *extract = static_cast<PdfExtractPage *>(DocumentToolsPage::createToolPage(h.scope, tool));
        navigator->push(extract);
        QSignalSpy rendered(extract, &PdfExtractPage::thumbnailsFinished);
        auto loading = extract->loadFile(pdf);
        QTRY_VERIFY_WITH_TIMEOUT(rendered.count() == 1, 20000);
        platform.filePicker->answers.push_back({dir.filePath(QStringLiteral("pages.pdf"))});
        page = extract;
    } else if (tool == QLatin1String("batch_convert_image")) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(0x40, 0x80, 0xc0));
        QStringList pictures;
        for (const char *name : {"a.png", "b.png"}) {
            pictures << dir.filePath(QString::fromLatin1(name));
            QVERIFY(picture.save(pictures.last(), "PNG"));
        }
        h.app->router().go(QStringLiteral("/convert"));
        QTRY_VERIFY(qobject_cast<ConvertPage *>(h.app->router().currentPage()));
        qobject_cast<ConvertPage *>(h.app->router().currentPage())->openTool(tool);
        auto *batch = qobject_cast<BatchImageConvertPage *>(h.app->router().currentPage());
        QVERIFY(batch);
        batch->dropFiles(pictures);
        platform.filePicker->answers.push_back({dir.path()});
        waitForTask(batch->pickOutputFolder());
        page = batch;
    } else {
        page = openImageTool(h, tool);
        QVERIFY(page);
        page->findChild<QPlainTextEdit *>(MCPDebugKeys::qrcodeContentField())->setPlainText(QStringLiteral("x"));
        platform.filePicker->answers.push_back({dir.path()});
    }
    QWidget *keeper = page->findChild<QWidget *>(view);
    auto *start = page->findChild<QPushButton *>(run);
    QVERIFY(keeper && start);
    QTRY_VERIFY(keeper->isVisible() && start->isVisible());
    keeper->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), keeper);
    // The pages to extract are chosen on the grid.
    if (tool == QLatin1String("extract_pdf_pages"))
        QTest::keyClick(keeper, Qt::Key_Space);
    QTRY_VERIFY(start->isEnabled());
    QVERIFY(pressAndAwaitNotice(h, start));
    QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()));
    QAccessibleInterface *focus = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QVERIFY(focus);
    const QString expected = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(focus->role()))
                             + QStringLiteral(": ") + focus->text(QAccessible::Name);
    QCOMPARE(Screens::focusedObjects(h.app.get()), QStringList{expected});
}

void TestKeyboardFocus::ctrlTabLeavesEveryMultiLineEditor_data()
{
    QTest::addColumn<QString>("route");
    // A tool page of the route's catalogue, or a row of the route's page that opens one.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("editor");
    // What a plain Tab does there: types a tab, or moves on.
    QTest::addColumn<bool>("tabTypes");
    const QString documents = QStringLiteral("/document-tools");
    const QString images = QStringLiteral("/image-tools");
    const QString settings = QStringLiteral("/settings");
    QTest::newRow("markdown editor") << documents << "md_editor" << QString() << MCPDebugKeys::markdownEditorInput()
                                     << true;
    QTest::newRow("markdown preview") << documents << "md_editor" << QString() << MCPDebugKeys::markdownPreview()
                                      << false;
    QTest::newRow("text diff left") << documents << "text_diff" << QString() << MCPDebugKeys::textDiffLeftInput()
                                    << false;
    QTest::newRow("text diff right") << documents << "text_diff" << QString() << MCPDebugKeys::textDiffRightInput()
                                     << false;
    QTest::newRow("document statistics") << documents << "doc_stats" << QString() << MCPDebugKeys::documentStatsInput()
                                         << false;
    QTest::newRow("text transform input")
        << documents << "case_convert" << QString() << MCPDebugKeys::textTransformInput() << false;
    QTest::newRow("text transform result")
        << documents << "case_convert" << QString() << MCPDebugKeys::textTransformOutput() << false;
    QTest::newRow("QR code content") << images << "qrcode_generate" << QString() << MCPDebugKeys::qrcodeContentField()
                                     << false;
    QTest::newRow("batch barcode content")
        << images << "batch_barcode" << QString() << MCPDebugKeys::batchCodeContentField() << false;
    QTest::newRow("licence text") << settings << QString() << MCPDebugKeys::settingsLicensesEntry()
                                  << MCPDebugKeys::licensesText() << false;
    QTest::newRow("feedback content") << "/settings/support" << QString() << QString()
                                      << MCPDebugKeys::supportFeedbackContent() << false;
    QTest::newRow("translation text") << "/translation" << QString() << QString()
                                      << MCPDebugKeys::translationTextInput() << false;
    QTest::newRow("assistant composer") << "/llm" << QString() << QString() << MCPDebugKeys::llmChatInput() << false;
}

// Tab may type a tab in an editor, but Ctrl+Tab and Ctrl+Shift+Tab always
// move the focus to the next and the previous stop of the window's chain, so
// the controls after an editor that keeps Tab are reached going forward.
void TestKeyboardFocus::ctrlTabLeavesEveryMultiLineEditor()
{
    QFETCH(QString, route);
    QFETCH(QString, tool);
    QFETCH(QString, entry);
    QFETCH(QString, editor);
    QFETCH(bool, tabTypes);
    FocusHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.app.get()));
    QWidget *page = openRoute(h, route);
    QVERIFY(page);
    if (!tool.isEmpty()) {
        Navigator *navigator = Navigator::of(page);
        QVERIFY(navigator);
        QWidget *toolPage = route == QLatin1String("/image-tools") ? ImageToolsPage::createToolPage(h.scope, tool)
                                                                   : DocumentToolsPage::createToolPage(h.scope, tool);
        QVERIFY(toolPage);
        navigator->push(toolPage);
    } else if (!entry.isEmpty()) {
        auto *opener = page->findChild<QWidget *>(entry);
        QVERIFY(opener);
        Screens::tap(opener);
    }
    QWidget *field = nullptr;
    const auto shownEditor = [&] {
        for (QWidget *w : h.app->findChildren<QWidget *>(editor)) {
            if ((qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) && w->isVisible() && w->isEnabled())
                field = w;
        }
        return field != nullptr;
    };
    QTRY_VERIFY(shownEditor());
    // The stops around the editor, once the chain is in the order Tab follows.
    const auto neighbours = [&] {
        const QList<QWidget *> stops = tabStopsOf(h.app.get());
        const qsizetype at = stops.indexOf(field);
        return at < 0 || stops.size() < 3
                   ? std::pair<QWidget *, QWidget *>()
                   : std::pair(stops.at((at + stops.size() - 1) % stops.size()), stops.at((at + 1) % stops.size()));
    };
    field->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
    const auto [before, after] = neighbours();
    QVERIFY2(after, qPrintable(focusNameOf(field)));
    QCOMPARE(focusNameOf(QApplication::focusWidget()), focusNameOf(after));
    field->setFocus(Qt::TabFocusReason);
    // Shift+Tab comes as Backtab from the window system.
    QTest::keyClick(field, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(focusNameOf(QApplication::focusWidget()), focusNameOf(before));
    // A plain Tab does what it did.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    if (tabTypes) {
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(qobject_cast<QPlainTextEdit *>(field)->toPlainText().contains(QLatin1Char('\t')));
    } else {
        QCOMPARE(focusNameOf(QApplication::focusWidget()), focusNameOf(neighbours().second));
    }
}

#include "test_keyboard_focus.moc"

APP_TEST(TestKeyboardFocus)
