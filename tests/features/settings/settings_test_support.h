/*
 * Puts the settings page into a shown window with fakes behind it, so a test can tap its tiles and
 * read back what followed. The test's overrides and the harness's defaults go into a root
 * container, a scope on top adds the language, and the page reads through that scope. What comes
 * out is collected in the harness: feedback events, requested locations and the calls made on the
 * update fake. A test configures its fakes and overrides first, builds the harness, then polls,
 * because much of the page's data arrives through coroutines.
 */
#pragma once

#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/services/user_preference_store_provider.h"
#include "core/theme/theme_providers.h"
#include "core/update/update_providers.h"
#include "features/settings/ui/pages/settings_page/settings_page.h"
#include "features/settings/ui/widgets/settings_section_builder.h"

#include "support/fake_platform.h"
#include "support/fake_user_preference_store.h"
#include "support/pending_replies.h"
#include "support/screens.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

#include <stdexcept>

// Updates answered by hand: enabled or not, the checks offered, a failing
// or held check, and what was asked.
class FakeClientUpdates final : public ClientUpdateOperations
{
public:
    bool isEnabled() const override { return enabled; }
    // The call is recorded before the outcome is chosen, so held and failed checks count too.
    // holdCheck is tested first: with both flags set the answer comes from checkReplies and
    // failCheck has no effect.
    QCoro::Task<QList<ComponentUpdateCheck>> checkAll() override
    {
        calls << QStringLiteral("checkAll");
        if (holdCheck) {
            QList<ComponentUpdateCheck> held = co_await checkReplies.wait();
            co_return held;
        }
        // Thrown inside the coroutine, so the error reaches whoever awaits the task, not the line
        // that calls checkAll().
        if (failCheck)
            throw std::runtime_error("check failed");
        const QList<ComponentUpdateCheck> answer = checks;
        co_return answer;
    }
    QCoro::Task<QString> installedVersion() override
    {
        calls << QStringLiteral("installedVersion");
        const QString answer = version;
        co_return answer;
    }
    QCoro::Task<> applyUiAndExit() override
    {
        calls << QStringLiteral("applyUiAndExit");
        co_return;
    }
    // Moves the reported version on: installedVersion() answers 1.0.0 before this call and 2.0.0
    // after it, unless the test set other values.
    QCoro::Task<> applyNodeAgent() override
    {
        calls << QStringLiteral("applyNodeAgent");
        version = updatedVersion;
        co_return;
    }

    bool enabled = false;
    bool failCheck = false;
    bool holdCheck = false;
    PendingReplies<QList<ComponentUpdateCheck>> checkReplies;
    QList<ComponentUpdateCheck> checks;
    QString version = QStringLiteral("1.0.0");
    QString updatedVersion = QStringLiteral("2.0.0");
    QStringList calls;
};

// The settings page at the root of a navigator in a window, over fakes for
// the node agent's settings, updates, the theme folder and the language
// cache, with the shipped tables of one language and every feedback event.
struct SettingsHarness
{
    explicit SettingsHarness(std::vector<Override> rootOverrides = {}, const QString &tag = QStringLiteral("zh_CN"),
                             QSize size = QSize(1100, 820))
        : root(withDefaults(std::move(rootOverrides)))
        , scope(Screens::languageOverrides(tag), &root)
    {
        // Listening starts before the page is built, so feedback raised during its construction is
        // recorded as well. The provider's value may be empty, and such a change is no event.
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        // With no transition time a test need not wait for an animation after a page is pushed or
        // popped.
        navigator->setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        layout->addWidget(navigator);
        QObject::connect(navigator, &Navigator::locationRequested, navigator,
                         [this](const QString &location) { locations << location; });
        page = new SettingsPage(scope);
        navigator->setRoot(page);
        window.show();
    }
    // The destructor body runs before the members go, so a dialog still open is deleted while the
    // containers and fakes exist.
    ~SettingsHarness() { closeDialogs(); }

    QString t(const QString &key) const { return i18n::tr(const_cast<ProviderContainer *>(&scope), key); }

    // Searches below the settings page at any depth. Without a name it gives the first child of
    // type W; once the page is deleted it gives null.
    template <typename W = QWidget>
    W *find(const QString &name = {}) const
    {
        return page ? page->findChild<W *>(name) : nullptr;
    }

    // Walks from the newest event back: after error, success, error, asking for success gives the
    // middle one.
    std::optional<AppFeedbackEvent> last(AppFeedbackSeverity severity) const
    {
        for (auto it = feedback.rbegin(); it != feedback.rend(); ++it) {
            if (it->severity == severity)
                return *it;
        }
        return std::nullopt;
    }

    // Hidden dialogs are skipped, so one that was closed but not yet deleted does not count as
    // open. With several visible the choice follows Qt's list, so keep to one at a time.
    static QDialog *openDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    // A button of the open dialog, by key.
    static QPushButton *dialogButton(const QString &key)
    {
        QDialog *dialog = openDialog();
        return dialog ? dialog->findChild<QPushButton *>(key) : nullptr;
    }
    static void closeDialogs()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                delete widget;
        }
    }

    // The fakes and the folder stand above root because withDefaults() uses them while root is
    // initialized. Destruction runs the other way round, so the containers go before the objects
    // they point to.
    QTemporaryDir themeFolder;
    FakeUserPreferenceStore agentSettings;
    InMemoryPreferenceStore languageStore;
    FakeClientUpdates updates;
    ProviderContainer root;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;
    // Declared after scope, so the window and the page in it are destroyed first.
    QWidget window;
    Navigator *navigator = nullptr;
    // A QPointer, since a test may delete the page itself; find() then sees null.
    QPointer<SettingsPage> page;
    QStringList locations;

private:
    std::vector<Override> withDefaults(std::vector<Override> overrides)
    {
        agentSettings.accept = false;
        const QString folder = themeFolder.path();
        overrides.push_back(userPreferenceStoreProvider.overrideWithValue(&agentSettings));
        overrides.push_back(
            clientUpdateServiceProvider.overrideWithValue(static_cast<ClientUpdateOperations *>(&updates)));
        overrides.push_back(
            languagePreferenceStoreProvider.overrideWithValue(static_cast<PreferenceStore *>(&languageStore)));
        overrides.push_back(
            supportDirectoryResolverProvider.overrideWithValue(SupportDirectoryResolver([folder] { return folder; })));
        return overrides;
    }
};
