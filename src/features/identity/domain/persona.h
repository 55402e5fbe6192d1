#pragma once

#include "features/identity/domain/profile_identity.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <exception>
#include <optional>

// The assistant's style, in display order; the wire numbers are 1, 2 and 3.
enum class PersonaPreset { professional, warm, concise };

inline constexpr PersonaPreset kPersonaPresets[] = {PersonaPreset::professional, PersonaPreset::warm,
                                                    PersonaPreset::concise};

// "professional", "warm" or "concise": the key part of its texts.
QString personaPresetName(PersonaPreset preset);

// How the assistant presents itself to one profile.
struct PersonaDraft
{
    QString preferredUserAddress;
    QString assistantName;
    PersonaPreset preset = PersonaPreset::professional;
    QString customInstructions;

    // The key of the first invalid field ("preferred_user_address",
    // "assistant_name", "custom_instructions"), checked in that order; none
    // when the draft may be stored.
    std::optional<QString> validate() const;
    // The names trimmed, the instructions' line ends turned into LF, then trimmed.
    PersonaDraft normalized() const;

    bool operator==(const PersonaDraft &) const = default;
};

// A single-line persona text: its own trimmed form, at most 128 UTF-8 bytes,
// no control character; empty only when allowed.
bool isValidPersonaLine(const QString &text, bool allowEmpty);
// The instructions: their own trimmed form, at most 4096 UTF-8 bytes, no
// control character but tab and LF.
bool isValidPersonaInstructions(const QString &text);

// The persona as the node agent holds it.
struct PersonaSnapshot
{
    ProfileIdentityScope profile;
    PersonaDraft draft;
    qint64 revision = 0;
    // Compared byte for byte.
    QByteArray digest;
    QDateTime updatedAt;

    bool operator==(const PersonaSnapshot &) const = default;
};

enum class PersonaPhase { loading, ready, saving, conflict, failed };

struct PersonaState
{
    PersonaPhase phase = PersonaPhase::loading;
    std::optional<PersonaSnapshot> snapshot;
    std::exception_ptr error;

    bool operator==(const PersonaState &) const = default;
};
