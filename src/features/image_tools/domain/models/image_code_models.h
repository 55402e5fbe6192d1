/*
 * Holds the outcome of reading a QR code from a picture and names the barcode symbologies.
 */
#pragma once

#include <QtCore/QString>

#include <optional>

struct ImageQRCodeDecodeResult
{
    bool success = false;
    std::optional<QString> text; // trimmed; set on success
    std::optional<QString> error;

    // Stores the text as given; trimming has to happen before the call.
    static ImageQRCodeDecodeResult decoded(const QString &text) { return {true, text, std::nullopt}; }
    static ImageQRCodeDecodeResult failure(const QString &error) { return {false, std::nullopt, error}; }

    bool operator==(const ImageQRCodeDecodeResult &) const = default;
};

enum class BarcodeSymbology { code128, code39, ean13, ean8, upcA, upcE, itf, code93 };
