#pragma once

#include "core/config/app_flavor.h"
#include "features/convert/domain/models/image_convert_models.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One image format this edition can produce.
struct ConvertImageFormatCapability
{
    QString label;               // display name, upper case
    QString extension;           // output extension, lower case, no dot
    QStringList inputExtensions; // what counts as this format on input
    ImageConvertRoute route = ImageConvertRoute::local;
    ImageOutputFormat localFormat = ImageOutputFormat::png;

    bool operator==(const ConvertImageFormatCapability &) const = default;
};

// The single source of what the conversion screens offer and accept.
// A small immutable value; every user creates its own.
class ConvertCapabilityPolicy final
{
public:
    explicit ConvertCapabilityPolicy(AppFlavor flavor = kAppFlavor)
        : m_flavor(flavor)
    {
    }
    static ConvertCapabilityPolicy forFlavor(AppFlavor flavor) { return ConvertCapabilityPolicy(flavor); }

    AppFlavor flavor() const { return m_flavor; }

    const QList<ConvertImageFormatCapability> &imageOutputCapabilities() const;
    QStringList imageOutputFormats() const;
    QStringList imageInputExtensions() const;
    QString imageConvertSubtitle() const;
    QString singleImageHint() const;
    QString batchImageHint() const;
    QString supportedFormatsHint() const;

    // Accepts any letter case, a leading dot, surrounding blanks, JPEG and TIF.
    std::optional<ConvertImageFormatCapability> findOutput(const QString &formatName) const;
    std::optional<ImageOutputFormat> localOutputFormat(const QString &formatName) const;
    ImageConvertRoute routeForImage(const QString &inputPath, const QString &formatName) const;
    // The capability's extension, else the name trimmed and lower-cased.
    QString outputExtension(const QString &formatName) const;
    bool isInputAllowed(const QString &path) const;

    bool operator==(const ConvertCapabilityPolicy &) const = default;

private:
    AppFlavor m_flavor;
};
