/*
 * Cleans up a persona edit, builds the update request from it, and tests a private space quota.
 * The two persona steps are separate: updatePersonaRequest copies the texts it receives without
 * trimming them, so a caller must pass it the result of normalizedPersonaEdit. Nothing here keeps
 * state.
 */
#include "protocol/identity/persona_request.h"

PersonaEdit normalizedPersonaEdit(const PersonaEdit &edit)
{
    PersonaEdit normalized = edit;
    normalized.preferredUserAddress = edit.preferredUserAddress.trimmed();
    normalized.assistantName = edit.assistantName.trimmed();
    QString instructions = edit.customInstructions;
    // The pair must go first: if lone CR were replaced before it, "a\r\nb" would become "a\n\nb"
    // and gain an empty line.
    instructions.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    instructions.replace(u'\r', u'\n');
    normalized.customInstructions = instructions.trimmed();
    return normalized;
}

tessaramundelion::facade::identity::UpdatePersonaRequest updatePersonaRequest(const QString &requestId,
                                                                              quint64 expectedProfileGeneration,
                                                                              quint64 expectedRevision,
                                                                              const PersonaEdit &normalizedEdit)
{
    tessaramundelion::facade::identity::UpdatePersonaRequest request;
    request.set_request_id(requestId.toStdString());
    request.set_expected_profile_generation(expectedProfileGeneration);
    request.set_expected_revision(expectedRevision);
    request.set_preferred_user_address(normalizedEdit.preferredUserAddress.toStdString());
    request.set_assistant_name(normalizedEdit.assistantName.toStdString());
    request.set_personality_preset(normalizedEdit.personalityPreset);
    request.set_custom_instructions(normalizedEdit.customInstructions.toStdString());
    return request;
}

bool canCreatePrivateSpace(const tessaramundelion::facade::space_management::AccountQuota &quota)
{
    // The comparison is strict: with a limit of 3, 2 used gives true and 3 used gives false.
    return quota.private_space_used() < quota.private_space_limit();
}
