/*
 * Turns the refusal of a barcode content into a sentence for the user: the refusal's kind picks a
 * translation key, and its symbology, character and count are passed as the arguments.
 */
#include "features/image_tools/ui/pages/image_barcode/barcode_refusal_text.h"

#include "core/i18n/language_providers.h"

QString barcodeRefusalText(ProviderContainer &container, const BarcodeRefusal &refusal, const QString &technical)
{
    // The same three are passed for each kind, so a text may name whichever placeholders it needs.
    const TrArgs args{{QStringLiteral("type"), refusal.symbology},
                      {QStringLiteral("character"), refusal.character},
                      {QStringLiteral("count"), refusal.count}};
    // The keys' Chinese texts live in the tables; without tables the rules'
    // own text is all there is.
    const auto text = [&](const char *key) { return i18n::tr(&container, QString::fromLatin1(key), technical, args); };
    // There is no default label, so a compiler can warn about a kind added without a case; at run
    // time such a value reaches the generic text after the switch.
    switch (refusal.kind) {
    case BarcodeRefusalKind::badCharacter:
        return text("image_tools.barcode.refusal.bad_character");
    case BarcodeRefusalKind::wrongLength:
        return text("image_tools.barcode.refusal.wrong_length");
    case BarcodeRefusalKind::wrongChecksum:
        return text("image_tools.barcode.refusal.wrong_checksum");
    case BarcodeRefusalKind::tooLong:
        return text("image_tools.barcode.refusal.too_long");
    case BarcodeRefusalKind::tooShort:
        return text("image_tools.barcode.refusal.too_short");
    case BarcodeRefusalKind::notConvertible:
        return text("image_tools.barcode.refusal.not_convertible");
    case BarcodeRefusalKind::oddDigits:
        return text("image_tools.barcode.refusal.odd_digits");
    }
    return text("image_tools.barcode.invalid_content");
}
