#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// What the generate tab holds; the page owns it and passes it to its views.
struct QrcodeGenerateState
{
    QString content = QStringLiteral("https://example.com");
    int qrSize = 300;
    // The level chosen; a logo overrides it without changing it.
    QString errorCorrectionLevel = QStringLiteral("M");
    QColor foregroundColor = QColor::fromRgba(0xFF000000);
    QColor backgroundColor = QColor::fromRgba(0xFFFFFFFF);
    std::optional<QString> logoPath;
    double logoSize = 0.2;
    QString outputFormat = QStringLiteral("png");
    QString outputDir;
    bool isSaving = false;
};

// What the decode tab holds.
struct QrcodeDecodeState
{
    std::optional<QString> imagePath;
    std::optional<QString> decodedContent;
    bool isDecoding = false;
};
