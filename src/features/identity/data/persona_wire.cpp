/*
 * Translates a validated persona draft into the identity service's update request, with the preset
 * mapped to its wire value.
 */
#include "features/identity/data/persona_wire.h"

namespace identity = tessaramundelion::facade::identity;

identity::PersonalityPreset personaWirePreset(PersonaPreset preset)
{
    switch (preset) {
    case PersonaPreset::warm:
        return identity::PERSONALITY_PRESET_WARM;
    case PersonaPreset::concise:
        return identity::PERSONALITY_PRESET_CONCISE;
    // Shares the final return, so a value outside the enum also goes out as professional.
    case PersonaPreset::professional:
        break;
    }
    return identity::PERSONALITY_PRESET_PROFESSIONAL;
}

// Both numbers must not be negative, since the casts are unsigned: -1 would turn into
// 18446744073709551615. The scope's profileId is not passed on.
identity::UpdatePersonaRequest personaUpdateRequest(const PersonaDraft &normalized, qint64 expectedRevision,
                                                    const QString &requestId, const ProfileIdentityScope &scope)
{
    const PersonaEdit edit{normalized.preferredUserAddress, normalized.assistantName,
                           personaWirePreset(normalized.preset), normalized.customInstructions};
    return updatePersonaRequest(requestId, quint64(scope.generation), quint64(expectedRevision), edit);
}
