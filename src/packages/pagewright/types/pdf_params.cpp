/*
 * Converts encryption settings between their wire numbers and the typed form, and packs
 * permissions into the security handler's value. The two permission layouts differ, so fromBits
 * and toBits are not inverses.
 */
#include "packages/pagewright/types/pdf_params.h"

std::optional<PdfEncryptionAlgorithm> pdfEncryptionAlgorithmFromWire(qint64 value)
{
    switch (value) {
    case 1:
        return PdfEncryptionAlgorithm::rc4_40;
    case 2:
        return PdfEncryptionAlgorithm::rc4_128;
    case 3:
        return PdfEncryptionAlgorithm::aes128;
    case 4:
        return PdfEncryptionAlgorithm::aes256;
    default:
        return std::nullopt;
    }
}

int pdfEncryptionAlgorithmToWire(PdfEncryptionAlgorithm algorithm)
{
    // Relies on the enumerators' order, from rc4_40 = 0 giving 1 to aes256 = 3 giving 4;
    // reordering them breaks the match with the switch above.
    return int(algorithm) + 1;
}

PdfPermissions PdfPermissions::fromBits(qint64 bits)
{
    auto bit = [bits](int i) { return (bits >> i & 1) != 0; };
    // Fills the members in declaration order, so moving a member changes its wire bit. A value of
    // 5 grants print and modify only.
    return {bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)};
}

qint32 PdfPermissions::toBits() const
{
    // Bits 1-6 and 9-12 (counted from 1) clear, every other bit set.
    quint32 p = quint32(qint32(-3904));
    if (print)
        p |= 4;
    if (modify)
        p |= 8;
    if (copy)
        p |= 16;
    if (annotate)
        p |= 32;
    if (fillForms)
        p |= 256;
    if (extractForAccessibility)
        p |= 512;
    if (assemble)
        p |= 1024;
    if (printHighQuality)
        p |= 2048;
    // Granting everything adds 3900 to -3904 and gives -4; print and modify alone give -3892.
    return qint32(p);
}
