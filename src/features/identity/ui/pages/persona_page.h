/*
 * Declares the widget that shows a persona in one of three views: loading, load failed or an
 * editable form. State, snapshots and the identity scope enter through private handlers, while the
 * edited fields leave as a PersonaDraft handed to a save coroutine. Scope, last state, revisions
 * and the dirty and filling flags are members, so these paths meet in shared state and a change to
 * one has to be checked against the others.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "features/identity/domain/persona.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class ProgressRing;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

// Where the user edits how the assistant presents itself to the signed-in
// profile. Unsaved edits are never overwritten by a snapshot that arrives
// meanwhile; without an identity scope the page keeps its loading view.
class PersonaPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersonaPage)

public:
    explicit PersonaPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PersonaPage() override;

    enum class View { loading, loadFailed, form };
    View view() const;
    // Answers from a stored flag; it does not compare the fields with the loaded snapshot.
    bool isDirty() const { return m_dirty; }
    PersonaPreset selectedPreset() const;

    // The save button's and the keyboard shortcut's action.
    void save();
    void restoreDefaults();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *outer);
    void buildLoadingView();
    void buildFailedView();
    void buildForm();
    void buildScopeCard(QVBoxLayout *column, QWidget *content);
    void buildErrorSummary(QVBoxLayout *column, QWidget *content);
    void buildIdentityFields(QVBoxLayout *column, QWidget *content);
    void buildStylePresets(QVBoxLayout *column, QWidget *content);
    void buildCustomInstructions(QVBoxLayout *column, QWidget *content);
    void buildFormButtons(QVBoxLayout *column, QWidget *content);
    void connectActions();
    QString text(const QString &key) const;
    void setScope(const std::optional<ProfileIdentityScope> &scope);
    void onState(const PersonaState &state);
    void scheduleFill(const PersonaSnapshot &snapshot);
    void fill(const PersonaSnapshot &snapshot);
    void markDirty();
    void selectPreset(PersonaPreset preset);
    PersonaDraft draftFromFields() const;
    // The draft is taken by value because a coroutine keeps its parameters in its own frame. A
    // reference could dangle once the caller returns while the save is still suspended.
    QCoro::Task<> runSave(PersonaDraft draft);
    void refresh();
    void refreshScopeCard();
    void retranslate();
    void applyTheme();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    // Members are destroyed in reverse order, so both subscriptions go before m_watcher, and all
    // three go before the QWidget base deletes the child widgets.
    Subscription m_personaWatch;
    Subscription m_spaceWatch;
    std::optional<ProfileIdentityScope> m_scope;
    PersonaState m_state;
    // Optional, so that "no revision yet" stays distinct from revision 0.
    std::optional<qint64> m_loadedRevision;
    std::optional<qint64> m_scheduledRevision;
    bool m_dirty = false;
    bool m_filling = false;
    bool m_scopeSeen = false;
    int m_appliedLook = -1;
    QString m_spaceId;

    // The widget pointers start null and can be used only after the build step that creates them.
    QLabel *m_title = nullptr;
    QStackedWidget *m_views = nullptr;
    ProgressRing *m_loadingRing = nullptr;
    QLabel *m_loadingText = nullptr;
    QLabel *m_failedText = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_scopeIcon = nullptr;
    QLabel *m_scopeTitle = nullptr;
    QLabel *m_scopeAccount = nullptr;
    QLabel *m_scopeSpace = nullptr;
    QLabel *m_scopeDesc = nullptr;
    QFrame *m_summary = nullptr;
    QLabel *m_summaryIcon = nullptr;
    QLabel *m_summaryTitle = nullptr;
    QLabel *m_summaryHelp = nullptr;
    QPushButton *m_reload = nullptr;
    QLabel *m_identityHeading = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLineEdit *m_address = nullptr;
    QLabel *m_addressBytes = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameBytes = nullptr;
    QLabel *m_styleHeading = nullptr;
    QButtonGroup *m_presets = nullptr;
    QList<QRadioButton *> m_presetButtons;
    QList<QLabel *> m_presetDescriptions;
    QList<QFrame *> m_presetTiles;
    QLabel *m_customLabel = nullptr;
    QPlainTextEdit *m_custom = nullptr;
    QLabel *m_customBytes = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_save = nullptr;
};
