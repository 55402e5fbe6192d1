/*
 * Maps detection results to what the user sees: icons and colours from the theme, and translated
 * labels with a built-in fallback text. The functions keep no state of their own, so a changed
 * theme or language shows only when the caller asks again.
 */
#include "features/convert/ui/pages/lite/format_detection/detection_visuals.h"

#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "features/convert/data/services/format_detection_service.h"

// Categories are compared exactly, in lower case; any other text gets the neutral file icon. If
// the theme has no valid tertiary colour, the secondary one stands in, and image, archive and
// audio then share a colour.
CategoryIconInfo getCategoryIcon(const ThemeData &theme, const QString &category)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    if (category == QLatin1String("image"))
        return {QStringLiteral("image"), tertiary};
    if (category == QLatin1String("video"))
        return {QStringLiteral("movie"), status.warning};
    if (category == QLatin1String("audio"))
        return {QStringLiteral("music_note"), scheme.secondary};
    if (category == QLatin1String("document"))
        return {QStringLiteral("description"), status.info};
    if (category == QLatin1String("archive"))
        return {QStringLiteral("inventory_2"), tertiary};
    if (category == QLatin1String("executable"))
        return {QStringLiteral("settings_applications"), status.error};
    return {QStringLiteral("insert_drive_file"), status.neutral};
}

QColor resultStatusColor(const ThemeData &theme, const DetectionResult &result)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // Tested before the mismatch flag, so an unknown category stays neutral even when that flag is
    // set.
    if (result.category == QLatin1String("unknown"))
        return status.neutral;
    return result.isMismatch ? status.warning : status.success;
}

// The first match wins, so the order is the priority. A completed file with a mismatch gets the
// warning border of width 2, not the success border of width 1, and selection hides every other
// state.
TileBorder tileBorder(const ThemeData &theme, const DetectionFile &file, bool selected)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    if (selected)
        return {theme.colorScheme.primary, 2};
    if (file.isUnknown())
        return {status.neutral, 2};
    if (file.result && file.result->isMismatch)
        return {status.warning, 2};
    if (file.status == DetectionFileStatus::completed)
        return {status.success, 1};
    if (file.status == DetectionFileStatus::failed)
        return {status.error, 1};
    return {theme.divider.color, 1};
}

bool hasPreviewableExtension(const QString &fileName)
{
    static const QStringList extensions{"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tif"};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "photo.JPG" passes as "jpg", while "a.png.txt" fails on "txt". A name without a dot gives -1
    // and fails before mid is called.
    return dot >= 0 && extensions.contains(fileName.mid(dot + 1).toLower());
}

// A category outside the list uses the translation key of "unknown", which avoids looking up a key
// built from arbitrary text. The fallback label is still asked for with the original category.
QString categoryLabel(ProviderContainer &container, const QString &category)
{
    static const QStringList known{"image", "video", "audio", "document", "archive", "executable"};
    const QString key = QStringLiteral("convert_tools.detection.category.") +
                        (known.contains(category) ? category : QStringLiteral("unknown"));
    return i18n::tr(&container, key, FormatDetectionService::getCategoryLabel(category));
}

QString filterText(ProviderContainer &container, DetectionFilterType filter)
{
    return i18n::tr(&container, filterLabelKey(filter), filterLabel(filter));
}
