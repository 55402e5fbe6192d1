#pragma once

#include <QtCore/QString>

#include <optional>
#include <variant>

enum class PdfEncryptionAlgorithm {
    rc4_40,
    rc4_128,
    aes128,
    aes256,
};

// The wire number (1..4); none for 0 or anything else.
std::optional<PdfEncryptionAlgorithm> pdfEncryptionAlgorithmFromWire(qint64 value);
int pdfEncryptionAlgorithmToWire(PdfEncryptionAlgorithm algorithm);

struct PdfPermissions
{
    bool print = true;
    bool printHighQuality = true;
    bool modify = true;
    bool copy = true;
    bool annotate = true;
    bool fillForms = true;
    bool extractForAccessibility = true;
    bool assemble = true;

    // Bits 0..7 in the order above.
    static PdfPermissions fromBits(qint64 bits);
    // The permission value P of the standard security handler.
    qint32 toBits() const;

    bool operator==(const PdfPermissions &) const = default;
};

// The document's encryption state stays as it is.
struct PdfEncryptionKeep
{
    bool operator==(const PdfEncryptionKeep &) const = default;
};

struct PdfEncryptionConfig
{
    QString ownerPassword;
    QString userPassword;
    PdfEncryptionAlgorithm algorithm = PdfEncryptionAlgorithm::aes256;
    PdfPermissions permissions;

    bool operator==(const PdfEncryptionConfig &) const = default;
};

using PdfEncryption = std::variant<PdfEncryptionKeep, PdfEncryptionConfig>;

// The document is written out whole.
struct PdfSaveFullRewrite
{
    bool compress = true;
    bool garbageCollect = true;
    PdfEncryption encryption = PdfEncryptionKeep{};

    bool operator==(const PdfSaveFullRewrite &) const = default;
};
