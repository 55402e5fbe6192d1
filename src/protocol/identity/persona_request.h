#pragma once

#include "tessaramundelion/facade/identity/identity.pb.h"
#include "tessaramundelion/facade/space_management/space_management.pb.h"

#include <QtCore/QString>

struct PersonaEdit
{
    QString preferredUserAddress;
    QString assistantName;
    tessaramundelion::facade::identity::PersonalityPreset personalityPreset{};
    QString customInstructions;
};

// The texts as they are validated and sent: the two names trimmed, the
// instructions with CR LF and lone CR turned into LF, then trimmed.
PersonaEdit normalizedPersonaEdit(const PersonaEdit &edit);

tessaramundelion::facade::identity::UpdatePersonaRequest updatePersonaRequest(const QString &requestId,
                                                                              quint64 expectedProfileGeneration,
                                                                              quint64 expectedRevision,
                                                                              const PersonaEdit &normalizedEdit);

// A private space can be created only while the quota has room.
bool canCreatePrivateSpace(const tessaramundelion::facade::space_management::AccountQuota &quota);
