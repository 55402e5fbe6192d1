#pragma once

#include "features/identity/domain/persona.h"
#include "protocol/identity/persona_request.h"

// The wire preset of a persona preset (never the zero value).
tessaramundelion::facade::identity::PersonalityPreset personaWirePreset(PersonaPreset preset);

// The update request for a draft already normalised and validated: the
// scope's generation, the revision the change is based on and its request id.
tessaramundelion::facade::identity::UpdatePersonaRequest personaUpdateRequest(const PersonaDraft &normalized,
                                                                              qint64 expectedRevision,
                                                                              const QString &requestId,
                                                                              const ProfileIdentityScope &scope);
