/*
 * Shows and edits the persona of the current scope in a stack of three views: loading, load
 * failure and form. State enters through setScope() and onState(), reaches the fields through
 * scheduleFill() and fill(), and refresh() derives from it what is visible and enabled. m_filling
 * marks changes made by the page itself, and m_dirty marks edits by the user, which incoming
 * snapshots must not overwrite. The build methods create widgets without texts or colours;
 * retranslate() and applyTheme() supply those and run again when language or theme change.
 */
#include "features/identity/ui/pages/persona_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/identity.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/layout/centred_page_scroll.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/persona_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kDefaultAssistantName = QStringLiteral("Orvane");

// A preset's tile: a press anywhere on it picks its radio button.
class PresetTile final : public QFrame
{
public:
    PresetTile(QRadioButton *radio, QWidget *parent)
        : QFrame(parent)
        , m_radio(radio)
    {
    }

protected:
    // The radio button handles clicks on itself; this serves the rest of the tile, including the
    // description, since a QLabel with plain text passes mouse events on to its parent.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        // refresh() disables the radio during a save but not the tile, so the radio's own state
        // decides. click() takes the same path as a press on the radio, so the button group sees
        // an ordinary toggle.
        if (event->button() == Qt::LeftButton && m_radio->isEnabled())
            m_radio->click();
    }

private:
    QRadioButton *m_radio;
};

// Counts encoded bytes, not characters: "你好" has a size of 2 as a QString but gives 6 here.
qsizetype utf8Length(const QString &text)
{
    return text.toUtf8().size();
}

// Without a name the label keeps an empty object name.
QLabel *wrappedLabel(QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

PersonaPage::PersonaPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::personaPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildAppBar(outer);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views, 1);

    // The order of these three calls fixes the stack indices 0, 1 and 2, which view() and
    // refresh() convert from and to View. A new view has to be added at the same position in both
    // places.
    buildLoadingView();
    buildFailedView();
    buildForm();
    connectActions();
    // The toggle signal is already connected, so this runs markDirty() and refresh(), which touch
    // widgets of all the views. It therefore has to follow the builders.
    selectPreset(PersonaPreset::professional);
    // retranslate() gives the widgets their texts, and reaches the parts that refresh() and
    // refreshScopeCard() compose.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    // The account line and the space name come from different providers, so the card is refreshed
    // for either one.
    m_watcher.watch(authStatusProvider, [this](const AsyncValue<AuthStatus> &) { refreshScopeCard(); });
    m_watcher.watch(workspaceListProvider, [this](const QList<WorkspaceItem> &) { refreshScopeCard(); });
    m_watcher.watch(profileIdentityScopeProvider,
                    [this](const std::optional<ProfileIdentityScope> &scope) { setScope(scope); });
    applyTheme();
    refresh();
}

void PersonaPage::buildAppBar(QVBoxLayout *outer)
{
    // The bar sits outside the stack, so the title stays in place while the views change.
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::personaAppBar());
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 14, 24, 14);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::personaTitle());
    barRow->addWidget(m_title, 1);
    outer->addWidget(bar);
}

void PersonaPage::buildLoadingView()
{
    // Created without a parent; the stack takes ownership when the widget is added at the end.
    auto *loading = new QWidget;
    loading->setObjectName(MCPDebugKeys::personaLoading());
    auto *loadingColumn = new QVBoxLayout(loading);
    // This stretch and the one at the end share the spare height and centre the content
    // vertically.
    loadingColumn->addStretch();
    // The colour is a placeholder until applyTheme() sets the real one.
    m_loadingRing = new ProgressRing(QColor(), 36, 3, loading);
    loadingColumn->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_loadingText = new QLabel(loading);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setWordWrap(true);
    loadingColumn->addWidget(m_loadingText);
    loadingColumn->addStretch();
    m_views->addWidget(loading);
}

void PersonaPage::buildFailedView()
{
    auto *failed = new QWidget;
    failed->setObjectName(MCPDebugKeys::personaLoadFailed());
    auto *failedColumn = new QVBoxLayout(failed);
    failedColumn->setSpacing(16);
    failedColumn->addStretch();
    m_failedText = wrappedLabel(failed);
    m_failedText->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(m_failedText);
    // Its click handler also serves the reload button in the form's error summary.
    m_retry = new QPushButton(failed);
    m_retry->setObjectName(MCPDebugKeys::personaRetry());
    m_retry->setProperty("variant", QStringLiteral("filled"));
    failedColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch();
    m_views->addWidget(failed);
}

void PersonaPage::buildForm()
{
    auto *scroll = new CentredPageScroll(nullptr, {.compactMaxWidth = 760, .maxWidth = 760, .top = true});
    scroll->setObjectName(MCPDebugKeys::personaPageKey());
    auto *column = new QVBoxLayout(scroll->content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The builders append to one shared column, so the order of these calls is the order on
    // screen.
    buildScopeCard(column, scroll->content());
    buildErrorSummary(column, scroll->content());
    buildIdentityFields(column, scroll->content());
    buildStylePresets(column, scroll->content());
    buildCustomInstructions(column, scroll->content());
    buildFormButtons(column, scroll->content());
    // Takes up the spare height, so the fields stay at the top instead of spreading out.
    column->addStretch();
    m_views->addWidget(scroll);
}

void PersonaPage::buildScopeCard(QVBoxLayout *column, QWidget *content)
{
    auto *scopeCard = new QFrame(content);
    // applyTheme() uses this name as the style sheet selector, so the card would lose its
    // background and border without it.
    scopeCard->setObjectName(MCPDebugKeys::personaScopeCard());
    auto *scopeRow = new QHBoxLayout(scopeCard);
    scopeRow->setContentsMargins(16, 14, 16, 14);
    scopeRow->setSpacing(14);
    m_scopeIcon = new QLabel(scopeCard);
    // Matches the 28 by 28 pixmap that applyTheme() renders.
    m_scopeIcon->setFixedSize(28, 28);
    scopeRow->addWidget(m_scopeIcon, 0, Qt::AlignTop);
    auto *scopeText = new QVBoxLayout;
    scopeText->setSpacing(4);
    // Has to remain a direct child of the card: applyTheme() finds the card, which has no member
    // of its own, as this label's parent.
    m_scopeTitle = wrappedLabel(scopeCard);
    m_scopeAccount = wrappedLabel(scopeCard, QStringLiteral("persona_scope_account"));
    m_scopeSpace = wrappedLabel(scopeCard, QStringLiteral("persona_scope_space"));
    m_scopeDesc = wrappedLabel(scopeCard);
    for (QLabel *label : {m_scopeTitle, m_scopeAccount, m_scopeSpace, m_scopeDesc})
        scopeText->addWidget(label);
    scopeRow->addLayout(scopeText, 1);
    column->addWidget(scopeCard);
}

void PersonaPage::buildErrorSummary(QVBoxLayout *column, QWidget *content)
{
    m_summary = new QFrame(content);
    // Doubles as the style sheet selector, as with the scope card.
    m_summary->setObjectName(MCPDebugKeys::personaErrorSummary());
    // A frame does not accept focus by default. onState() moves focus here after a problem, so
    // that assistive technology can announce the accessible name set in refresh().
    m_summary->setFocusPolicy(Qt::StrongFocus);
    auto *summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(16, 12, 12, 12);
    summaryRow->setSpacing(12);
    m_summaryIcon = new QLabel(m_summary);
    m_summaryIcon->setFixedSize(24, 24);
    summaryRow->addWidget(m_summaryIcon, 0, Qt::AlignVCenter);
    auto *summaryText = new QVBoxLayout;
    summaryText->setSpacing(2);
    m_summaryTitle = wrappedLabel(m_summary, QStringLiteral("persona_error_title"));
    m_summaryHelp = wrappedLabel(m_summary);
    summaryText->addWidget(m_summaryTitle);
    summaryText->addWidget(m_summaryHelp);
    summaryRow->addLayout(summaryText, 1);
    m_reload = new QPushButton(m_summary);
    m_reload->setObjectName(MCPDebugKeys::personaReload());
    m_reload->setProperty("variant", QStringLiteral("text"));
    summaryRow->addWidget(m_reload, 0, Qt::AlignVCenter);
    // refresh() shows or hides the whole frame; while hidden it takes no room in the column.
    column->addWidget(m_summary);
}

void PersonaPage::buildIdentityFields(QVBoxLayout *column, QWidget *content)
{
    m_identityHeading = wrappedLabel(content);
    column->addSpacing(4);
    column->addWidget(m_identityHeading);
    // The pointers are taken by reference because the helper assigns the page's members. The key
    // names the field, and the counter below it gets a suffix: "persona_user_address" leads to
    // "persona_user_address_bytes".
    auto addField = [&](QLabel *&label, QLineEdit *&field, QLabel *&bytes, const QString &key) {
        label = wrappedLabel(content);
        field = new QLineEdit(content);
        field->setObjectName(key);
        field->setMinimumHeight(38);
        bytes = wrappedLabel(content, key + QStringLiteral("_bytes"));
        auto *group = new QVBoxLayout;
        group->setSpacing(4);
        group->addWidget(label);
        group->addWidget(field);
        group->addWidget(bytes);
        column->addLayout(group);
    };
    addField(m_addressLabel, m_address, m_addressBytes, QStringLiteral("persona_user_address"));
    addField(m_nameLabel, m_name, m_nameBytes, QStringLiteral("persona_assistant_name"));
}

void PersonaPage::buildStylePresets(QVBoxLayout *column, QWidget *content)
{
    m_styleHeading = wrappedLabel(content);
    column->addSpacing(4);
    column->addWidget(m_styleHeading);
    // The group makes the radios exclusive. Qt's automatic exclusivity covers only radios with the
    // same parent, and here each one sits in its own tile.
    m_presets = new QButtonGroup(this);
    // The three lists filled below are indexed by int(preset) elsewhere, so kPersonaPresets has to
    // run in the order of the enum values, starting at 0.
    for (PersonaPreset preset : kPersonaPresets) {
        auto *radio = new QRadioButton;
        radio->setObjectName(MCPDebugKeys::personaPreset(personaPresetName(preset)));
        auto *tile = new PresetTile(radio, content);
        // Each tile needs its own name, because applyTheme() styles it through that name.
        tile->setObjectName(QStringLiteral("persona_preset_tile_") + personaPresetName(preset));
        auto *tileRow = new QVBoxLayout(tile);
        tileRow->setContentsMargins(14, 10, 14, 10);
        tileRow->setSpacing(2);
        // The tile's constructor wants the radio, so the radio is created first and handed to its
        // parent afterwards.
        radio->setParent(tile);
        tileRow->addWidget(radio);
        auto *description = wrappedLabel(tile);
        // In line with the radio's text, past its indicator.
        description->setContentsMargins(28, 0, 0, 0);
        tileRow->addWidget(description);
        // The enum value serves as the button id, which selectedPreset() casts back.
        m_presets->addButton(radio, int(preset));
        m_presetButtons << radio;
        m_presetDescriptions << description;
        m_presetTiles << tile;
        column->addWidget(tile);
    }
}

void PersonaPage::buildCustomInstructions(QVBoxLayout *column, QWidget *content)
{
    m_customLabel = wrappedLabel(content);
    m_custom = new QPlainTextEdit(content);
    m_custom->setObjectName(MCPDebugKeys::personaCustomInstructions());
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
    // leave the field.
    m_custom->setTabChangesFocus(true);
    m_customBytes = wrappedLabel(content, QStringLiteral("persona_custom_instructions_bytes"));
    column->addSpacing(4);
    column->addWidget(m_customLabel);
    column->addWidget(m_custom);
    column->addWidget(m_customBytes);
}

void PersonaPage::buildFormButtons(QVBoxLayout *column, QWidget *content)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Pushes both buttons to the trailing edge.
    buttons->addStretch();
    m_restore = new QPushButton(content);
    m_restore->setObjectName(MCPDebugKeys::personaReset());
    m_restore->setProperty("variant", QStringLiteral("outlined"));
    m_save = new QPushButton(content);
    m_save->setObjectName(MCPDebugKeys::personaSave());
    m_save->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(m_restore);
    buttons->addWidget(m_save);
    column->addSpacing(8);
    column->addLayout(buttons);
}

void PersonaPage::connectActions()
{
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The button can be pressed only in a visible view, but m_reload triggers this slot as
        // well, so the scope is checked here for both.
        if (m_scope)
            fireAndForget(m_container.notifier(personaProvider(*m_scope)).reload());
    });
    // click() works on a button in a hidden view as long as it is enabled, and m_retry is not
    // disabled anywhere here.
    connect(m_reload, &QPushButton::clicked, m_retry, &QPushButton::click);
    connect(m_save, &QPushButton::clicked, this, &PersonaPage::save);
    connect(m_restore, &QPushButton::clicked, this, &PersonaPage::restoreDefaults);
    // textChanged also fires for changes made by code, which is why fill() and setScope() raise
    // m_filling around theirs.
    for (QLineEdit *field : {m_address, m_name})
        connect(field, &QLineEdit::textChanged, this, &PersonaPage::markDirty);
    connect(m_custom, &QPlainTextEdit::textChanged, this, &PersonaPage::markDirty);
    connect(m_presets, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Switching presets emits two toggles, one for the radio switched off and one for the
        // radio switched on. Reacting to the second alone avoids refreshing while no choice is
        // settled.
        if (checked)
            markDirty();
    });
    auto *shortcut = new QShortcut(QKeySequence::Save, this);
    // Limits the shortcut to the time when focus is inside this page, so it does not compete with
    // the same keys elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the save button, so it has to rule out the other views
        // and a running save itself.
        if (view() == View::form && m_state.phase != PersonaPhase::saving)
            save();
    });
}

PersonaPage::~PersonaPage() = default;

QString PersonaPage::text(const QString &key) const
{
    return i18n::tr(&m_container, key);
}

PersonaPage::View PersonaPage::view() const
{
    return View(m_views->currentIndex());
}

PersonaPreset PersonaPage::selectedPreset() const
{
    // checkedId() is -1 while no button is checked; the default preset stands in then.
    const int id = m_presets->checkedId();
    return id < 0 ? PersonaPreset::professional : PersonaPreset(id);
}

void PersonaPage::setScope(const std::optional<ProfileIdentityScope> &scope)
{
    // m_scopeSeen lets the first call through even if it brings no scope, which would otherwise
    // equal the initial empty m_scope and skip the reset.
    if (m_scopeSeen && scope == m_scope)
        return;
    m_scopeSeen = true;
    // Both subscriptions are replaced before anything else changes, so that state of the previous
    // scope does not land in the fields being reset.
    m_personaWatch = Subscription();
    m_spaceWatch = Subscription();
    m_scope = scope;
    // Revisions belong to one scope. If the old profile was at 5 and the new one also starts at 5,
    // a kept value would stop the new snapshot from being filled in.
    m_loadedRevision.reset();
    m_scheduledRevision.reset();
    m_spaceId.clear();
    m_state = PersonaState{};
    {
        // Holds the flag for this block and restores it on exit, so clearing the fields does not
        // count as an edit.
        QScopedValueRollback filling(m_filling, true);
        m_address->clear();
        m_name->clear();
        m_custom->clear();
        selectPreset(PersonaPreset::professional);
    }
    // Has to be cleared before listening starts, because onState() leaves the fields alone while
    // it is set.
    m_dirty = false;
    if (m_scope) {
        m_spaceWatch = m_container.listen(
            profileSpaceProvider(*m_scope),
            [this](const ProfileSpaceState *, const ProfileSpaceState &space) {
                // An empty id makes the card show its loading text in place of a space name.
                m_spaceId = space.snapshot ? space.snapshot->spaceId : QString();
                refreshScopeCard();
            },
            true);
        m_personaWatch = m_container.listen(
            personaProvider(*m_scope), [this](const PersonaState *, const PersonaState &state) { onState(state); },
            true);
    }
    refresh();
    refreshScopeCard();
}

void PersonaPage::onState(const PersonaState &state)
{
    m_state = state;
    // Unsaved edits take precedence: while m_dirty is set, a new snapshot reaches m_state but not
    // the fields. Otherwise a revision is filled in once; if 5 is already loaded or queued, a
    // further state with 5, such as the saving phase, leaves the fields as they are. An empty
    // optional differs from any revision, so the first snapshot qualifies.
    if (state.snapshot && !m_dirty && state.snapshot->revision != m_loadedRevision
        && state.snapshot->revision != m_scheduledRevision)
        scheduleFill(*state.snapshot);
    if (state.phase == PersonaPhase::conflict || state.phase == PersonaPhase::failed) {
        // Deferred because the summary becomes visible only in the refresh() below. After a failed
        // load the form is not the current view, isVisible() is false, and focus stays where it
        // was.
        QTimer::singleShot(0, this, [this] {
            if (m_summary->isVisible())
                m_summary->setFocus(Qt::OtherFocusReason);
        });
    }
    refresh();
}

void PersonaPage::scheduleFill(const PersonaSnapshot &snapshot)
{
    // Remembered at once, so that another state with the same revision arriving before the timer
    // fires does not queue a second fill.
    m_scheduledRevision = snapshot.revision;
    QTimer::singleShot(0, this, [this, snapshot] {
        // The scope may have changed, or the user may have started typing, between queueing and
        // running. As the timer's context object, the page also drops the call if it is destroyed
        // first.
        if (!m_scope || snapshot.profile != *m_scope || m_dirty)
            return;
        fill(snapshot);
    });
}

void PersonaPage::fill(const PersonaSnapshot &snapshot)
{
    {
        // Each setter below emits its change signal and runs markDirty(); the flag keeps these
        // from counting as edits.
        QScopedValueRollback filling(m_filling, true);
        m_address->setText(snapshot.draft.preferredUserAddress);
        m_name->setText(snapshot.draft.assistantName);
        m_custom->setPlainText(snapshot.draft.customInstructions);
        selectPreset(snapshot.draft.preset);
    }
    // Recorded after the fields are set, so it names the revision they actually show.
    m_loadedRevision = snapshot.revision;
    m_scheduledRevision.reset();
    refresh();
}

void PersonaPage::markDirty()
{
    // Only the flag depends on who made the change. The refresh runs in both cases, because byte
    // counts and tile colours have to follow a fill too.
    if (!m_filling)
        m_dirty = true;
    refresh();
}

void PersonaPage::selectPreset(PersonaPreset preset)
{
    // The exclusive group unchecks the previous radio. Choosing the preset that is already checked
    // emits nothing.
    m_presetButtons.at(int(preset))->setChecked(true);
}

PersonaDraft PersonaPage::draftFromFields() const
{
    // Returns the texts as typed; callers that need the stored form apply normalized() themselves.
    return PersonaDraft{m_address->text(), m_name->text(), selectedPreset(), m_custom->toPlainText()};
}

// Only changes the form; nothing is sent until the user saves. m_filling stays unset, so this
// counts as an edit.
void PersonaPage::restoreDefaults()
{
    m_address->setText(QString());
    m_name->setText(kDefaultAssistantName);
    m_custom->setPlainText(QString());
    selectPreset(PersonaPreset::professional);
    // Set explicitly, because setters that find their value already in place may emit no signal.
    m_dirty = true;
    refresh();
}

void PersonaPage::save()
{
    // Normalised before validation, so the checks apply to exactly the draft that is sent.
    const PersonaDraft draft = draftFromFields().normalized();
    // validate() names the offending field, and focus goes there. A name other than the two tested
    // below leads to the custom instructions.
    if (const std::optional<QString> field = draft.validate()) {
        ScaffoldMessengerX::showError(m_container, text(QStringLiteral("settings.persona.invalid")));
        QWidget *target = *field == QLatin1String("preferred_user_address") ? static_cast<QWidget *>(m_address)
                          : *field == QLatin1String("assistant_name")       ? static_cast<QWidget *>(m_name)
                                                                            : static_cast<QWidget *>(m_custom);
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_scope)
        fireAndForget(runSave(draft));
}

QCoro::Task<> PersonaPage::runSave(PersonaDraft draft)
{
    // The page may be destroyed while the save is under way. After the await, members may be used
    // only once this pointer has been checked.
    QPointer<PersonaPage> self(this);
    ProviderContainer &container = m_container;
    // A copy to compare with later: if the user has switched profiles meanwhile, the outcome must
    // not touch the new profile's form.
    const ProfileIdentityScope scope = *m_scope;
    auto step = container.notifier(personaProvider(scope)).save(std::move(draft));
    const bool stored = co_await step;
    // A failed update needs no message here, since the controller has published it as a failed or
    // conflict state and onState() shows the summary.
    if (!stored || !self || self->m_scope != scope)
        co_return;
    // Cleared only after success, so a failed save keeps the edits and leaves the save button
    // usable.
    m_dirty = false;
    refresh();
    ScaffoldMessengerX::showSuccess(m_container, text(QStringLiteral("settings.persona.saved")));
}

void PersonaPage::refresh()
{
    View next = View::form;
    if (!m_scope || m_state.phase == PersonaPhase::loading)
        next = View::loading;
    else if (m_state.phase == PersonaPhase::failed && !m_state.snapshot)
        next = View::loadFailed;
    m_views->setCurrentIndex(int(next));

    const bool saving = m_state.phase == PersonaPhase::saving;
    const bool problem = m_state.phase == PersonaPhase::conflict || m_state.phase == PersonaPhase::failed;
    m_summary->setVisible(problem);
    if (problem) {
        const bool conflict = m_state.phase == PersonaPhase::conflict;
        m_summaryTitle->setText(text(conflict ? QStringLiteral("settings.persona.conflict")
                                              : QStringLiteral("settings.persona.save_failed")));
        m_summaryHelp->setText(conflict ? text(QStringLiteral("settings.persona.conflict.help")) : QString());
        // An empty label would still take up a line with its spacing, so the help is hidden
        // outside a conflict.
        m_summaryHelp->setVisible(conflict);
        // Read out when onState() moves focus to the frame, which has no text of its own.
        m_summary->setAccessibleName(m_summaryTitle->text());
    }
    for (QWidget *control : {static_cast<QWidget *>(m_address), static_cast<QWidget *>(m_name),
                             static_cast<QWidget *>(m_custom), static_cast<QWidget *>(m_restore)})
        control->setEnabled(!saving);
    for (QRadioButton *radio : m_presetButtons)
        radio->setEnabled(!saving);
    // Without edits there is nothing to store, so the button also waits for m_dirty.
    m_save->setEnabled(!saving && m_dirty);

    const TrArgs address{{QStringLiteral("count"), QString::number(utf8Length(m_address->text()))}};
    m_addressBytes->setText(i18n::tr(&m_container, QStringLiteral("settings.persona.user_address.bytes"), {}, address));
    const TrArgs name{{QStringLiteral("count"), QString::number(utf8Length(m_name->text()))}};
    m_nameBytes->setText(i18n::tr(&m_container, QStringLiteral("settings.persona.assistant_name.bytes"), {}, name));
    // Counts the normalised text, the form in which save() sends it, so the number can differ from
    // what is typed.
    const QString instructions = draftFromFields().normalized().customInstructions;
    const TrArgs custom{{QStringLiteral("count"), QString::number(utf8Length(instructions))}};
    m_customBytes->setText(i18n::tr(&m_container, QStringLiteral("settings.persona.custom.bytes"), {}, custom));
    // Only the tiles and the save icon depend on the state: restyle when
    // they change, not on every keystroke.
    const int look = int(selectedPreset()) * 2 + (saving ? 1 : 0);
    if (look != m_appliedLook)
        applyTheme();
}

void PersonaPage::refreshScopeCard()
{
    const QString loading = text(QStringLiteral("settings.persona.scope.loading"));
    QString account;
    const AsyncValue<AuthStatus> status = m_container.read(authStatusProvider);
    // Without a scope, or after a status error, the account stays empty and the loading text is
    // shown.
    if (const AuthStatus *value = status.hasError() ? nullptr : status.valueOrNull(); value && m_scope) {
        account = value->displayName.trimmed();
        // The email stands in for a display name that is empty or only whitespace.
        if (account.isEmpty())
            account = value->email.trimmed();
    }
    QString space;
    if (m_scope && !m_spaceId.isEmpty()) {
        // The controller knows only the id, so the name is looked up in the workspace list. If the
        // list has not arrived or lacks the id, the loading text remains.
        for (const WorkspaceItem &item : m_container.read(workspaceListProvider)) {
            if (item.id == m_spaceId) {
                space = item.name;
                break;
            }
        }
    }
    m_scopeAccount->setText(text(QStringLiteral("settings.persona.scope.account")) + QStringLiteral(": ")
                            + (account.isEmpty() ? loading : account));
    m_scopeSpace->setText(text(QStringLiteral("settings.persona.scope.space")) + QStringLiteral(": ")
                          + (space.isEmpty() ? loading : space));
}

void PersonaPage::retranslate()
{
    m_title->setText(text(QStringLiteral("settings.persona.title")));
    const QString loading =
        i18n::tr(&m_container, QStringLiteral("settings.persona.loading"), QStringLiteral("正在加载身份与个性化设置"));
    m_loadingText->setText(loading);
    m_loadingRing->setAccessibleName(loading);
    m_failedText->setText(text(QStringLiteral("settings.persona.load_failed")));
    m_retry->setText(text(QStringLiteral("common.retry")));
    m_scopeTitle->setText(text(QStringLiteral("settings.persona.scope")));
    m_scopeDesc->setText(text(QStringLiteral("settings.persona.scope.desc")));
    m_reload->setText(text(QStringLiteral("settings.persona.reload")));
    m_identityHeading->setText(text(QStringLiteral("settings.persona.identity_heading")));
    m_addressLabel->setText(text(QStringLiteral("settings.persona.user_address")));
    // The labels are not set as buddies of their fields, so the accessible names are copied here
    // and follow the language.
    m_address->setAccessibleName(m_addressLabel->text());
    m_nameLabel->setText(text(QStringLiteral("settings.persona.assistant_name")));
    m_name->setAccessibleName(m_nameLabel->text());
    m_styleHeading->setText(text(QStringLiteral("settings.persona.style_heading")));
    for (PersonaPreset preset : kPersonaPresets) {
        // A preset's title and description share one key, the latter with ".desc" appended. The
        // name part comes from personaPresetName(), so a new preset needs both translations.
        const QString key = QStringLiteral("settings.persona.preset.") + personaPresetName(preset);
        m_presetButtons.at(int(preset))->setText(text(key));
        m_presetDescriptions.at(int(preset))->setText(text(key + QStringLiteral(".desc")));
    }
    m_customLabel->setText(text(QStringLiteral("settings.persona.custom")));
    m_custom->setAccessibleName(m_customLabel->text());
    m_restore->setText(text(QStringLiteral("settings.persona.restore")));
    m_save->setText(text(QStringLiteral("settings.persona.save")));
    // The summary texts, byte counts and scope card lines are composed in these two methods and
    // need the new language as well.
    refresh();
    refreshScopeCard();
}

void PersonaPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are written into style sheets and rendered icons, which do not follow a new theme by
    // themselves.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void PersonaPage::applyTheme()
{
    // Stored before the styling, so the next refresh() finds the look up to date and does not
    // restyle again.
    m_appliedLook = int(selectedPreset()) * 2 + (m_state.phase == PersonaPhase::saving ? 1 : 0);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const TextTheme &type = theme.textTheme;
    m_title->setStyleSheet(ThemeContextX::textCss(type.titleLarge, scheme.onSurface, 1.0, 700));
    m_loadingRing->setColor(scheme.primary);
    m_loadingText->setStyleSheet(ThemeContextX::textCss(type.bodyMedium, scheme.onSurfaceVariant));
    m_failedText->setStyleSheet(ThemeContextX::textCss(type.bodyLarge, scheme.onSurface));
    m_retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.onPrimary, 18));
    // The #name selector confines background and border to the one frame; a bare rule would pass
    // on to the labels inside it.
    const QString card = QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }");
    auto *scopeCard = m_scopeTitle->parentWidget();
    scopeCard->setStyleSheet(card.arg(scopeCard->objectName(), ThemeContextX::cssColor(scheme.surfaceContainerLow),
                                      ThemeContextX::cssColor(scheme.outlineVariant)));
    m_scopeIcon->setPixmap(AppIcons::icon(QStringLiteral("badge"), scheme.primary, 28).pixmap(28, 28));
    m_scopeTitle->setStyleSheet(ThemeContextX::textCss(type.titleMedium, scheme.onSurface, 1.0, 600));
    for (QLabel *label : {m_scopeAccount, m_scopeSpace})
        label->setStyleSheet(ThemeContextX::textCss(type.bodyMedium, scheme.onSurface));
    m_scopeDesc->setStyleSheet(ThemeContextX::textCss(type.bodySmall, scheme.onSurfaceVariant));
    m_summary->setStyleSheet(card.arg(m_summary->objectName(), ThemeContextX::cssColor(scheme.errorContainer),
                                      ThemeContextX::cssColor(scheme.error, 0.4)));
    m_summaryIcon->setPixmap(
        AppIcons::icon(QStringLiteral("error_outline"), scheme.onErrorContainer, 24).pixmap(24, 24));
    m_summaryTitle->setStyleSheet(ThemeContextX::textCss(type.titleSmall, scheme.onErrorContainer, 1.0, 600));
    m_summaryHelp->setStyleSheet(ThemeContextX::textCss(type.bodySmall, scheme.onErrorContainer));
    m_reload->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }")
                                .arg(ThemeContextX::cssColor(scheme.onErrorContainer)));
    for (QLabel *heading : {m_identityHeading, m_styleHeading})
        heading->setStyleSheet(ThemeContextX::textCss(type.titleMedium, scheme.primary, 1.0, 600));
    for (QLabel *label : {m_addressLabel, m_nameLabel, m_customLabel})
        label->setStyleSheet(ThemeContextX::textCss(type.labelLarge, scheme.onSurface));
    for (QLabel *label : {m_addressBytes, m_nameBytes, m_customBytes})
        label->setStyleSheet(ThemeContextX::textCss(type.bodySmall, scheme.onSurfaceVariant));
    // The indicator is drawn here so that it stays visible on dark tiles.
    const QString radio =
        QStringLiteral(
            "QRadioButton { font-weight: 600; color: %1; spacing: 10px; }"
            " QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px;"
            " border: 2px solid %2; background: transparent; }"
            " QRadioButton::indicator:checked { border: 2px solid %3; background: qradialgradient("
            "cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.5 %3, stop: 0.6 transparent); }"
            " QRadioButton::indicator:disabled { border-color: %4; }")
            .arg(ThemeContextX::cssColor(scheme.onSurface), ThemeContextX::cssColor(scheme.outline),
                 ThemeContextX::cssColor(scheme.primary), ThemeContextX::cssColor(scheme.outlineVariant));
    // The indicator is 14px wide plus a 2px border on either side, 18px in all, so a radius of 9px
    // makes it a circle. The gradient stays solid up to half the radius and is clear from 0.6,
    // which leaves a dot inside a ring.
    for (int i = 0; i < m_presetTiles.size(); ++i) {
        const bool checked = m_presetButtons.at(i)->isChecked();
        QFrame *tile = m_presetTiles.at(i);
        // A widget has one style sheet, so the radio rules are appended to the tile's own. The
        // radio inherits them as its child.
        tile->setStyleSheet(
            card.arg(tile->objectName(),
                     ThemeContextX::cssColor(checked ? scheme.primaryContainer : scheme.surface, checked ? 0.45 : 1.0),
                     ThemeContextX::cssColor(checked ? scheme.primary : scheme.outlineVariant))
            + radio);
        m_presetDescriptions.at(i)->setStyleSheet(ThemeContextX::textCss(type.bodySmall, scheme.onSurfaceVariant));
    }
    m_custom->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 10px; padding: 4px; }")
            .arg(ThemeContextX::cssColor(scheme.outline)));
    // Bounds the field between three and eight lines plus 16px for padding and frame: a line
    // spacing of 20 gives 76 to 176. They are recalculated here so that they follow a font change
    // that comes with the theme.
    const QFontMetrics metrics(m_custom->font());
    m_custom->setMinimumHeight(metrics.lineSpacing() * 3 + 16);
    m_custom->setMaximumHeight(metrics.lineSpacing() * 8 + 16);
    m_restore->setIcon(AppIcons::icon(QStringLiteral("restore"), scheme.primary, 18));
    // The icon depends on the saving phase, which is why that phase is part of the look number.
    m_save->setIcon(m_state.phase == PersonaPhase::saving
                        ? busyRingIcon(scheme.onSurfaceVariant)
                        : AppIcons::icon(QStringLiteral("save"), scheme.onPrimary, 18));
}
