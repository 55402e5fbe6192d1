/*
 * Decides which persona texts may be stored and brings drafts into that form. validate() tests a
 * draft as it stands and corrects nothing, so callers run normalized() first and validate its
 * result.
 */
#include "features/identity/domain/persona.h"

#include "protocol/identity/persona_request.h"

namespace {

// The limits count UTF-8 bytes, not characters: 128 bytes hold 42 Chinese characters of three
// bytes each (126), but not 43.
constexpr qsizetype kMaxLineBytes = 128;
constexpr qsizetype kMaxInstructionBytes = 4096;

// Looks at UTF-16 units, which is enough because the refused codes, 0 to 31 and 127, each take one
// unit. CR (13) is refused even where tab (9) and LF (10) are allowed.
bool hasOnlyAllowedCodePoints(const QString &text, bool allowTabAndLineFeed)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 127)
            return false;
        if (u < 32 && !(allowTabAndLineFeed && (u == 9 || u == 10)))
            return false;
    }
    return true;
}

} // namespace

// A value outside the enum gives a null string.
QString personaPresetName(PersonaPreset preset)
{
    switch (preset) {
    case PersonaPreset::professional:
        return QStringLiteral("professional");
    case PersonaPreset::warm:
        return QStringLiteral("warm");
    case PersonaPreset::concise:
        return QStringLiteral("concise");
    }
    return {};
}

// The trim test comes before the empty test, so a single blank is invalid even when empty text is
// allowed.
bool isValidPersonaLine(const QString &text, bool allowEmpty)
{
    if (text != text.trimmed())
        return false;
    if (text.isEmpty())
        return allowEmpty;
    return text.toUtf8().size() <= kMaxLineBytes && hasOnlyAllowedCodePoints(text, false);
}

// Empty instructions pass, unlike an empty assistant name.
bool isValidPersonaInstructions(const QString &text)
{
    return text == text.trimmed() && text.toUtf8().size() <= kMaxInstructionBytes
           && hasOnlyAllowedCodePoints(text, true);
}

std::optional<QString> PersonaDraft::validate() const
{
    if (!isValidPersonaLine(preferredUserAddress, true))
        return QStringLiteral("preferred_user_address");
    if (!isValidPersonaLine(assistantName, false))
        return QStringLiteral("assistant_name");
    if (!isValidPersonaInstructions(customInstructions))
        return QStringLiteral("custom_instructions");
    return std::nullopt;
}

PersonaDraft PersonaDraft::normalized() const
{
    // The request builder's normalisation, so the page, the controller and
    // the wire agree on what is stored.
    PersonaEdit edit;
    edit.preferredUserAddress = preferredUserAddress;
    edit.assistantName = assistantName;
    edit.customInstructions = customInstructions;
    const PersonaEdit normal = normalizedPersonaEdit(edit);
    // The preset is taken from this draft, since it was not copied into the edit.
    return PersonaDraft{normal.preferredUserAddress, normal.assistantName, preset, normal.customInstructions};
}
