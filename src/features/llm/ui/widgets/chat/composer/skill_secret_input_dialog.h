#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/presentation/screens/composer_rules.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The body of the skill secret dialog: one masked field per requirement with
// the digest of the script that consumes it, and the confirmation box.
class SkillSecretInputForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkillSecretInputForm)

public:
    SkillSecretInputForm(ProviderContainer &container, QList<SkillSecretInputRequirement> requirements,
                         QPushButton *authorize, QWidget *parent = nullptr);
    ~SkillSecretInputForm() override;

    bool canAuthorize() const;
    // The inputs of the filled fields as UTF-8 bytes; every field is emptied.
    std::optional<SkillSecretAnswer> takeAnswer();
    // Empties every field (any way the dialog closes).
    void wipeFields();

private:
    void update();

    QList<SkillSecretInputRequirement> m_requirements;
    QList<QLineEdit *> m_fields;
    QCheckBox *m_confirm = nullptr;
    QPushButton *m_authorize = nullptr;
};

// Asks for the secrets the requirements name, for one run; none when the user
// cancels. An empty requirement list gives an empty answer at once.
QCoro::Task<std::optional<SkillSecretAnswer>> showSkillSecretInputDialog(
    QWidget *parent, ProviderContainer &container, QList<SkillSecretInputRequirement> requirements);
