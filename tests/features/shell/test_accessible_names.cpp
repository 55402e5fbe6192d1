#include "core/async/uncaught_error.h"
#include "core/debug/keys/app.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/image_tools.h"
#include "core/debug/keys/settings.h"
#include "core/navigation/leave_guard.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/convert/ui/widgets/supported_formats_dialog.h"
#include "features/settings/ui/widgets/settings_section_builder.h"
#include "shell_harness.h"
#include "support/app_test.h"

#include <QtGui/QAccessible>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <functional>

// A screen reader reads a control by its accessible name and says what it is
// by its role: every control the keyboard reaches on a page a user can open
// from the sidebar or a shortcut must have a name, in every language, and a
// role other than a bare container's ("filler" to the reader).
class TestAccessibleNames final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFocusableControlIsNamed_data();
    void everyFocusableControlIsNamed();
    void namesFollowALiveLanguageSwitch();
    void unsavedChangesQuestionIsNamed();
    void settingsDropdownsAreNamedByTheirLabels();
    void catalogueSearchIconIsNamed_data();
    void catalogueSearchIconIsNamed();
    void everyDialogIsNamedByItsTitle_data();
    void everyDialogIsNamedByItsTitle();
};

namespace {

// Every page a user can open from the sidebar or a shortcut, and every tool
// page a catalogue card opens, each shown in turn: check lists what is wrong
// on what shows, prefixed by where it was found. Gives the tool pages seen.
int walkEveryPage(ShellHarness &harness, const std::function<QStringList(QWidget *)> &check, QStringList &found)
{
    // The sidebar's destinations, then Ctrl+1…9, Ctrl+F and Ctrl+,.
    QStringList paths;
    for (const NavigationItem &item : getNavigationItems())
        paths << item.route;
    const QStringList shortcuts{"/",        "/file-index", "/image-tools",    "/document-tools", "/video-tools",
                                "/convert", "/llm",        "/knowledge-base", "/task-monitor",   "/settings"};
    for (const QString &path : shortcuts) {
        if (!paths.contains(path))
            paths << path;
    }
    int toolPages = 0;
    for (const QString &path : paths) {
        harness.router().go(path);
        if (!QTest::qWaitFor([&] { return harness.router().location().path == path; }, 5000)) {
            found << path + QStringLiteral(": not reached");
            continue;
        }
        QTest::qWait(0);
        for (const QString &control : check(harness.app.get()))
            found << path + QStringLiteral(": ") + control;
        // Every tool page a catalogue card opens, one after the other.
        QWidget *catalogue = harness.router().currentPage();
        Navigator *navigator = Navigator::of(catalogue);
        if (!navigator) {
            found << path + QStringLiteral(": no navigator");
            continue;
        }
        const QList<QPointer<QWidget>> openers = [&] {
            QList<QPointer<QWidget>> list;
            for (QWidget *w : toolOpeners(catalogue))
                list << w;
            return list;
        }();
        for (const QPointer<QWidget> &opener : openers) {
            if (!opener || !opener->isVisibleTo(catalogue))
                continue;
            const QString card = opener->objectName();
            Screens::tap(opener);
            if (!QTest::qWaitFor([&] { return navigator->depth() > 1; }, 2000))
                continue; // a card that opens a dialog or nothing in this edition
            ++toolPages;
            QTest::qWait(0);
            for (const QString &control : check(navigator->top()))
                found << path + QLatin1Char('/') + card + QStringLiteral(": ") + control;
            navigator->popToRoot();
            if (!QTest::qWaitFor([&] { return navigator->depth() == 1; }, 5000))
                found << path + QLatin1Char('/') + card + QStringLiteral(": stays open");
        }
    }
    return toolPages;
}

// Lists each found control on its own line, as a failure message is cut short.
void listFound(QStringList &found)
{
    found.removeDuplicates();
    for (const QString &control : std::as_const(found))
        qInfo("%s", qPrintable(control));
}

// "Class objectName: name" of every focusable control under root, root
// included, whose accessible name is written in Chinese.
QStringList namesInChinese(QWidget *root)
{
    // The languages' own names in the language picker.
    static const QStringList ownNames{QStringLiteral("简体中文"), QStringLiteral("繁體中文")};
    QStringList chinese;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->focusProxy())
            continue;
        const QString name = accessibleNameOf(w);
        if (Screens::hasHan(name) && !ownNames.contains(name))
            chinese << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName()
                           + QStringLiteral(": ") + name;
    }
    return chinese;
}

// What a reader cannot tell in the accessible tree of a dialog: a window
// without a name, a push button without one (an icon that does nothing is no
// button at all). Parts that do not show are not read.
void listUnreadableParts(QAccessibleInterface *face, const QString &path, QStringList &found)
{
    if (!face || face->state().invisible)
        return;
    const QAccessible::Role role = face->role();
    const QString name = face->text(QAccessible::Name).trimmed();
    QString where = path;
    if (QObject *object = face->object())
        where += QLatin1Char('/') + QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ')
                 + object->objectName();
    if ((role == QAccessible::Window || role == QAccessible::Dialog) && name.isEmpty())
        found << QStringLiteral("nameless window: ") + where;
    if (role == QAccessible::Button && name.isEmpty())
        found << QStringLiteral("nameless push button: ") + where;
    for (int i = 0; i < face->childCount(); ++i)
        listUnreadableParts(face->child(i), where, found);
}

// Opens a dialog over the window and gives it, or null.
using DialogOpener = std::function<QWidget *(ShellHarness &)>;

QWidget *shownDialog(QWidget *dialog)
{
    return dialog && QTest::qWaitFor([dialog] { return dialog->isVisible(); }) ? dialog : nullptr;
}

QWidget *openOnPage(ShellHarness &harness, const QString &path)
{
    harness.router().go(path);
    return QTest::qWaitFor([&] { return harness.router().location().path == path; }) ? harness.router().currentPage()
                                                                                     : nullptr;
}

const QList<std::pair<const char *, DialogOpener>> &dialogOpeners()
{
    static const QList<std::pair<const char *, DialogOpener>> openers{
        {"sign-in",
         [](ShellHarness &h) {
             fireAndForget(showAuthLoginDialog(h.scope, h.app.get()));
             return shownDialog(openAuthLoginDialog());
         }},
        {"about",
         [](ShellHarness &h) -> QWidget * {
             auto *about = h.app->findChild<QAction *>(MCPDebugKeys::menuAbout());
             if (!about)
                 return nullptr;
             about->trigger();
             return shownDialog(h.app->findChild<QMessageBox *>(MCPDebugKeys::aboutDialog()));
         }},
        {"unsaved changes",
         [](ShellHarness &h) -> QWidget * {
             QWidget *page = openOnPage(h, QStringLiteral("/document-tools"));
             if (!page)
                 return nullptr;
             LeaveGuards::askDiscard(page, h.scope, {}, {});
             return shownDialog(h.app->findChild<ResponsiveDialog *>());
         }},
        {"supported formats",
         [](ShellHarness &h) -> QWidget * {
             QWidget *page = openOnPage(h, QStringLiteral("/convert"));
             return page ? shownDialog(showSupportedFormatsDialog(h.scope, page, {{QStringLiteral("PNG")}},
                                                                  QStringLiteral("hint"), {QStringLiteral("image")}))
                         : nullptr;
         }},
        {"confirmation",
         [](ShellHarness &h) -> QWidget * {
             QWidget *page = openOnPage(h, QStringLiteral("/settings"));
             return page ? shownDialog(AppDialog::confirm(page, QStringLiteral("title"), QStringLiteral("message"),
                                                          QStringLiteral("ok"), {}))
                         : nullptr;
         }},
        {"information",
         [](ShellHarness &h) -> QWidget * {
             QWidget *page = openOnPage(h, QStringLiteral("/settings"));
             return page ? shownDialog(AppDialog::info(page, QStringLiteral("title"), QStringLiteral("message")))
                         : nullptr;
         }},
    };
    return openers;
}

} // namespace

void TestAccessibleNames::everyFocusableControlIsNamed_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag;
}

void TestAccessibleNames::everyFocusableControlIsNamed()
{
    QFETCH(QString, language);
    ShellHarness harness(QSize(1280, 800), false, {}, language);
    QStringList found;
    // What Tab reaches, and what a reader lists in the accessible tree.
    const int toolPages = walkEveryPage(
        harness,
        [](QWidget *root) {
            QStringList unreadable = unnamedControls(root);
            listUnreadableParts(QAccessible::queryAccessibleInterface(root), QString(), unreadable);
            return unreadable;
        },
        found);
    QVERIFY2(toolPages >= 20, qPrintable(QString::number(toolPages)));
    listFound(found);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 unnamed or roleless controls").arg(found.size())));
}

// A screen reader reads what the screen shows: after a switch from Chinese to
// English no control keeps a Chinese name that a start in English would not
// give, on the pages made before the switch (the sidebar, the top bar, the
// settings page that switched) or after.
void TestAccessibleNames::namesFollowALiveLanguageSwitch()
{
    ShellHarness harness(QSize(1280, 800), false, {}, QStringLiteral("zh_CN"));
    QStringList found;
    // Every page is made once in Chinese.
    QVERIFY(walkEveryPage(
                harness, [](QWidget *) { return QStringList(); }, found)
            >= 20);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(','))));
    // A question a page asked on the way (the knowledge engine's offer) is
    // answered first: no language is chosen past a modal dialog.
    for (QDialog *dialog : harness.app->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    const auto dialogShown = [&] {
        const QList<QDialog *> dialogs = harness.app->findChildren<QDialog *>();
        return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *d) { return d->isVisible(); });
    };
    QTRY_VERIFY(!dialogShown());
    harness.router().go(QStringLiteral("/settings"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    auto *language = harness.router()
                         .currentPage()
                         ->findChild<QWidget *>(MCPDebugKeys::settingsLanguageTile())
                         ->findChild<QComboBox *>();
    QVERIFY(language);
    const int english = language->findData(int(tessaramundelion::common::LANGUAGE_EN_US));
    QVERIFY(english >= 0);
    language->setCurrentIndex(english);
    Q_EMIT language->activated(english);
    QTRY_COMPARE(harness.scope.read(effectiveI18nProvider)->language(), tessaramundelion::common::LANGUAGE_EN_US);
    QCoreApplication::processEvents();
    // The shell's own controls, named in English at once.
    QStringList shell = namesInChinese(harness.shell());
    QTRY_VERIFY2((shell = namesInChinese(harness.shell())).isEmpty(), qPrintable(shell.join(QLatin1Char(','))));
    walkEveryPage(harness, namesInChinese, found);
    // A start in English names nothing in Chinese either.
    QStringList fresh;
    {
        ShellHarness english(QSize(1280, 800), false, {}, QStringLiteral("en_US"));
        walkEveryPage(english, namesInChinese, fresh);
    }
    for (const QString &control : std::as_const(fresh))
        found << QStringLiteral("in a start in English: ") + control;
    listFound(found);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 controls named in Chinese").arg(found.size())));
}

void TestAccessibleNames::unsavedChangesQuestionIsNamed()
{
    ShellHarness harness(QSize(1280, 800), false, {}, QStringLiteral("zh_CN"));
    harness.router().go(QStringLiteral("/document-tools"));
    QWidget *page = harness.router().currentPage();
    LeaveGuards::askDiscard(page, harness.scope, {}, {});
    ResponsiveDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = harness.app->findChild<ResponsiveDialog *>()) && dialog->isVisible());
    const QStringList found = unnamedControls(dialog);
    for (const QString &control : found)
        qInfo("%s", qPrintable(control));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    dialog->reject();
}

// A reader says a drop-down's label, not only the item it shows: the theme
// and language drop-downs are named by their titles, in the language shown
// now, also after a live switch.
void TestAccessibleNames::settingsDropdownsAreNamedByTheirLabels()
{
    ShellHarness harness(QSize(1280, 800), false, {}, QStringLiteral("zh_CN"));
    harness.router().go(QStringLiteral("/settings"));
    QTRY_COMPARE(harness.pageName(), MCPDebugKeys::settingsPage());
    QWidget *page = harness.router().currentPage();
    auto *mode = page->findChild<QComboBox *>(MCPDebugKeys::settingsThemeModeDropdown());
    auto *language = page->findChild<QWidget *>(MCPDebugKeys::settingsLanguageTile())->findChild<QComboBox *>();
    QVERIFY(mode && language);
    const auto titleOf = [](QComboBox *combo) {
        QWidget *w = combo;
        while (w && !qobject_cast<SettingsTile *>(w))
            w = w->parentWidget();
        return w ? static_cast<SettingsTile *>(w)->title() : QString();
    };
    const auto check = [&] {
        for (QComboBox *combo : {mode, language}) {
            QVERIFY(!titleOf(combo).isEmpty());
            QCOMPARE(accessibleNameOf(combo), titleOf(combo));
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(combo);
            QCOMPARE(face->text(QAccessible::Value), combo->currentText());
        }
    };
    check();
    QCOMPARE(accessibleNameOf(language), QStringLiteral("语言"));
    const int english = language->findData(int(tessaramundelion::common::LANGUAGE_EN_US));
    language->setCurrentIndex(english);
    Q_EMIT language->activated(english);
    QTRY_COMPARE(harness.scope.read(effectiveI18nProvider)->language(), tessaramundelion::common::LANGUAGE_EN_US);
    QTRY_COMPARE(titleOf(language), QStringLiteral("Language"));
    check();
}

void TestAccessibleNames::catalogueSearchIconIsNamed_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << QStringLiteral("搜索");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("Search");
}

// The magnifier in the image catalogue's search field is a button a reader
// lists (Qt makes one for the field's action): it says what it is for.
void TestAccessibleNames::catalogueSearchIconIsNamed()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    ShellHarness harness(QSize(1280, 800), false, {}, language);
    harness.router().go(QStringLiteral("/image-tools"));
    QTRY_COMPARE(harness.router().location().path, QStringLiteral("/image-tools"));
    auto *search = harness.router().currentPage()->findChild<QLineEdit *>(MCPDebugKeys::imageToolsSearch());
    QVERIFY(search);
    QTRY_VERIFY(search->isVisible());
    QList<QToolButton *> icons;
    for (QToolButton *button : search->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isVisibleTo(search))
            icons << button;
    }
    QCOMPARE(icons.size(), 1);
    QCOMPARE(accessibleNameOf(icons.constFirst()), name);
    // Pressed, it leads to the field it marks.
    search->clearFocus();
    icons.constFirst()->click();
    QVERIFY(search->hasFocus());
}

void TestAccessibleNames::everyDialogIsNamedByItsTitle_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("dialog");
    for (const char *language : {"zh_CN", "en_US"}) {
        for (const auto &[dialog, open] : dialogOpeners())
            QTest::addRow("%s %s", dialog, language) << QString::fromLatin1(language) << QString::fromLatin1(dialog);
    }
}

// A reader announces a dialog by its name and lists its buttons: each dialog
// the program opens is named by its title, and none holds a nameless push
// button, walked over Qt's accessible interfaces as a reader gets them.
void TestAccessibleNames::everyDialogIsNamedByItsTitle()
{
    QFETCH(QString, language);
    QFETCH(QString, dialog);
    ShellHarness harness(QSize(1280, 800), false, {}, language);
    const auto opener = std::find_if(dialogOpeners().cbegin(), dialogOpeners().cend(),
                                     [&](const auto &entry) { return dialog == QLatin1String(entry.first); });
    QVERIFY(opener != dialogOpeners().cend());
    QWidget *shown = opener->second(harness);
    QVERIFY(shown);
    QVERIFY(shown->isWindow());
    QCOMPARE(accessibleNameOf(shown), shown->windowTitle().trimmed());
    // A dialog that shows a title is named by it.
    if (auto *title = shown->findChild<QLabel *>(MCPDebugKeys::dialogTitle()); title && title->isVisibleTo(shown))
        QCOMPARE(accessibleNameOf(shown), title->text());
    QStringList found;
    listUnreadableParts(QAccessible::queryAccessibleInterface(shown), dialog, found);
    listFound(found);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
    // The title is the one the language gives: a start in English names nothing in Chinese.
    if (language == QLatin1String("en_US"))
        QVERIFY2(!Screens::hasHan(accessibleNameOf(shown)), qPrintable(accessibleNameOf(shown)));
    static_cast<QDialog *>(shown)->reject();
}

#include "test_accessible_names.moc"

APP_TEST(TestAccessibleNames)
