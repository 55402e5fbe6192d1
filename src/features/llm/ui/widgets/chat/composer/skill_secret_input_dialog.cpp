/*
 * Asks the user for secret values in a dialog and hands them to the caller as one answer. The
 * coroutine builds a form with a masked field per requirement, waits for the dialog to finish and
 * returns what the form gave up. Inside the form, requirements and fields are parallel lists, and
 * each edit or tick evaluates the rule that enables the authorize button. The answer has to be
 * taken before the dialog closes, because closing empties the fields.
 */
#include "features/llm/ui/widgets/chat/composer/skill_secret_input_dialog.h"

#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace {

QString secretDialogText(ProviderContainer &container, const char *key, const char *fallback)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace

// The authorize button is made by the caller and may be null, in which case only its enabling is
// skipped. The theme is looked up through the parent, the widget the form is placed in.
SkillSecretInputForm::SkillSecretInputForm(ProviderContainer &container,
                                           QList<SkillSecretInputRequirement> requirements, QPushButton *authorize,
                                           QWidget *parent)
    : QWidget(parent)
    , m_requirements(std::move(requirements))
    , m_authorize(authorize)
{
    setObjectName(MCPDebugKeys::llmSkillSecretForm());
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *description = new QLabel(
        secretDialogText(
            container, "llm.skill_secret.description",
            "These values are sent directly to the Node Agent, never to the model or chat history, and can be consumed once only."),
        this);
    description->setWordWrap(true);
    description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant));
    column->addWidget(description);
    const QString optionalMark = secretDialogText(container, "llm.skill_secret.optional", "Optional");
    for (const SkillSecretInputRequirement &requirement : std::as_const(m_requirements)) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        auto *heading = new QLabel(requirement.name, this);
        heading->setWordWrap(true);
        heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
        block->addWidget(heading);
        auto *label = new QLabel(requirement.inputLabel, this);
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant));
        block->addWidget(label);
        auto *field = new QLineEdit(this);
        field->setObjectName(MCPDebugKeys::llmSkillSecretInput(requirement.dependencyId));
        // Password echo masks the characters on screen, and the hints ask input methods not to
        // predict, capitalise or store what is typed.
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                   | Qt::ImhNoAutoUppercase);
        field->setAccessibleName(requirement.inputLabel);
        label->setBuddy(field);
        connect(field, &QLineEdit::textChanged, this, [this] { update(); });
        block->addWidget(field);
        // Added for each requirement, optional or not, because canAuthorize() and takeAnswer()
        // pair fields with requirements by index.
        m_fields.append(field);
        const QString supporting = skill_secret_rules::supportingText(requirement, optionalMark);
        if (!supporting.isEmpty()) {
            auto *line = new QLabel(supporting, this);
            line->setWordWrap(true);
            line->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
            block->addWidget(line);
        }
        auto *digest =
            new QLabel(QStringLiteral("SHA-256: ") + skill_secret_rules::digestText(requirement.consumerSha256), this);
        digest->setObjectName(MCPDebugKeys::llmSkillSecretDigest());
        digest->setWordWrap(true);
        // Selectable, so the digest can be copied and compared with that of a script.
        digest->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        digest->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant)
                              + QStringLiteral("font-family: monospace;"));
        block->addWidget(digest);
        column->addLayout(block);
    }
    m_confirm =
        new QCheckBox(secretDialogText(container, "llm.skill_secret.confirm_exact_script",
                                       "Authorize one execution by the exact scripts and SHA-256 digests shown above."),
                      this);
    m_confirm->setObjectName(MCPDebugKeys::llmSkillSecretConfirm());
    connect(m_confirm, &QCheckBox::toggled, this, [this] { update(); });
    column->addWidget(m_confirm);
    // Sets the button's first state. It has to follow the creation of m_confirm, which
    // canAuthorize() dereferences.
    update();
}

SkillSecretInputForm::~SkillSecretInputForm()
{
    wipeFields();
}

// Passes the texts in requirement order with blanks included, so that each value keeps the index
// of its requirement.
bool SkillSecretInputForm::canAuthorize() const
{
    QStringList values;
    for (const QLineEdit *field : m_fields)
        values.append(field->text());
    return skill_secret_rules::canAuthorize(m_requirements, values, m_confirm->isChecked());
}

// Hides QWidget::update(): inside this class the plain name runs the authorization check and does
// not schedule a repaint.
void SkillSecretInputForm::update()
{
    if (m_authorize)
        m_authorize->setEnabled(canAuthorize());
}

// While the rule is not met this returns nothing and leaves the fields as they are. Otherwise each
// filled field is emptied as it is read, so a value is handed out once.
std::optional<SkillSecretAnswer> SkillSecretInputForm::takeAnswer()
{
    if (!canAuthorize())
        return std::nullopt;
    SkillSecretAnswer answer;
    for (qsizetype index = 0; index < m_requirements.size(); ++index) {
        const SkillSecretInputRequirement &requirement = m_requirements.at(index);
        QLineEdit *field = m_fields.at(index);
        // A blank optional field yields no input. With three requirements and the second left
        // blank, the answer holds two inputs, so an input's position says nothing about its
        // requirement; the ids it carries do.
        if (field->text().isEmpty() && requirement.optional)
            continue;
        QByteArray bytes = field->text().toUtf8();
        // Clearing fires textChanged and so update(), which may disable the button midway. The
        // loop is not affected, as the rule was checked once before it began.
        field->clear();
        SkillSecretInputFields input;
        input.skillId = requirement.skillId;
        input.dependencyId = requirement.dependencyId;
        // This constructor copies the bytes into a buffer of its own instead of sharing the
        // requirement's.
        input.consumerSha256 = QByteArray(requirement.consumerSha256.constData(), requirement.consumerSha256.size());
        input.value = answer.values->add(bytes);
        answer.inputs.append(input);
    }
    return answer;
}

void SkillSecretInputForm::wipeFields()
{
    for (QLineEdit *field : std::as_const(m_fields))
        field->clear();
}

QCoro::Task<std::optional<SkillSecretAnswer>> showSkillSecretInputDialog(
    QWidget *parent, ProviderContainer &container, QList<SkillSecretInputRequirement> requirements)
{
    // With nothing to ask, no dialog opens. The caller gets a present but empty answer, which
    // differs from the nullopt of a cancelled dialog.
    if (requirements.isEmpty())
        co_return SkillSecretAnswer{};
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, true);
    // Deleted after the wait: a dialog deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmSkillSecretDialog());
    dialog->setTitle(secretDialogText(container, "llm.skill_secret.title", "Provide credentials for this run"));
    auto *cancel = new QPushButton(secretDialogText(container, "common.cancel", "Cancel"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmSkillSecretCancel());
    // Made before the form, which takes the button in its constructor and sets its enabled state
    // there.
    auto *authorize =
        new QPushButton(secretDialogText(container, "llm.skill_secret.authorize", "Authorize once"), dialog);
    authorize->setObjectName(MCPDebugKeys::llmSkillSecretSubmit());
    authorize->setDefault(true);
    auto *scroll = responsiveDialogScrollArea(dialog);
    auto *form = new SkillSecretInputForm(container, std::move(requirements), authorize, scroll);
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    dialog->setContent(scroll);
    dialog->addAction(cancel);
    dialog->addAction(authorize);
    // Shared between the click handler, which fills it, and the coroutine, which reads it after
    // the wait.
    auto answer = std::make_shared<std::optional<SkillSecretAnswer>>();
    QPointer<SkillSecretInputForm> formGuard(form);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The answer is taken before accept(), because accept() emits finished and the handler below
    // then empties the fields. The rule is checked again here, so a click that comes when it is
    // not met leaves the dialog open.
    QObject::connect(authorize, &QPushButton::clicked, dialog, [dialog, formGuard, answer] {
        if (!formGuard || !formGuard->canAuthorize())
            return;
        *answer = formGuard->takeAnswer();
        if (dialog)
            dialog->accept();
    });
    // Every way out empties the fields before anything else sees them.
    QObject::connect(dialog, &QDialog::finished, dialog, [formGuard](int) {
        if (formGuard)
            formGuard->wipeFields();
    });
    // open() returns at once, and control does not go back to the event loop before the co_await,
    // so the user cannot close the dialog before the wait has begun.
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    if (dialog)
        dialog->deleteLater();
    // Both are required: the dialog was accepted and the handler stored an answer. The second test
    // asks whether an answer exists, so one with no inputs still counts.
    if (result != QDialog::Accepted || !*answer)
        co_return std::nullopt;
    // The click handler keeps its share of the slot until the dialog is deleted, so the answer is
    // moved out and not copied.
    std::optional<SkillSecretAnswer> taken = std::move(*answer);
    co_return taken;
}
