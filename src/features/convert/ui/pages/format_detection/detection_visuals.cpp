/*
 * Maps detection data to what the user sees: icons, colours, borders, translated text and tile
 * geometry. The functions are free and keep no mutable state, so they can be called in any order;
 * the only shared data are constant lookup lists built on first use. Colours come from the theme
 * passed in, and text goes through the translation lookup with a fallback string. The two geometry
 * helpers chain: a grid cell gives the tile, and the tile gives its corner button.
 */
#include "features/convert/ui/pages/format_detection/detection_visuals.h"

#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "features/convert/data/services/format_detection_service.h"

CategoryIconInfo getCategoryIcon(const ThemeData &theme, const QString &category)
{
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // A theme may leave tertiary unset; images and archives then take the secondary colour, the
    // same as audio.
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
    // Matching is exact and case-sensitive, so an empty or unlisted category ends here with the
    // generic file icon.
    return {QStringLiteral("insert_drive_file"), status.neutral};
}

QColor resultStatusColor(const ThemeData &theme, const DetectionResult &result)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // Tested before the mismatch flag, so an unknown result stays neutral even when that flag is
    // set.
    if (result.category == QLatin1String("unknown"))
        return status.neutral;
    return result.isMismatch ? status.warning : status.success;
}

TileBorder tileBorder(const ThemeData &theme, const DetectionFile &file, bool selected)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // The first match wins: selection hides every status colour, and unknown or mismatched files
    // get their 2-wide border before the completed check could give them the thin success one.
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
    // Only the text after the last dot counts: "a.tar.PNG" gives "png" and passes, while a name
    // without a dot or ending in one fails.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions.contains(fileName.mid(dot + 1).toLower());
}

QString categoryLabel(ProviderContainer &container, const QString &category)
{
    static const QStringList known{"image", "video", "audio", "document", "archive", "executable"};
    // An unlisted category uses the "unknown" key, so no translation key is ever built from an
    // unexpected value.
    const QString key = QStringLiteral("convert_tools.detection.category.")
                        + (known.contains(category) ? category : QStringLiteral("unknown"));
    return i18n::tr(&container, key, FormatDetectionService::getCategoryLabel(category));
}

QString formatNameText(ProviderContainer &container, const QString &formatName)
{
    // Longer words first, so "可执行文件" is not split by a shorter one.
    static const QList<std::pair<QString, QString>> words{
        {QStringLiteral("可执行文件"), QStringLiteral("executable")},
        {QStringLiteral("二进制文件"), QStringLiteral("binary_file")},
        {QStringLiteral("未知格式"), QStringLiteral("unknown_format")},
        {QStringLiteral("矢量图"), QStringLiteral("vector_image")},
        {QStringLiteral("压缩包"), QStringLiteral("archive")},
        {QStringLiteral("共享库"), QStringLiteral("shared_library")},
        {QStringLiteral("纯文本"), QStringLiteral("plain_text")},
        {QStringLiteral("图片"), QStringLiteral("image")},
        {QStringLiteral("视频"), QStringLiteral("video")},
        {QStringLiteral("音频"), QStringLiteral("audio")},
        {QStringLiteral("位图"), QStringLiteral("bitmap")},
        {QStringLiteral("图标"), QStringLiteral("icon")},
        {QStringLiteral("文档"), QStringLiteral("document")},
        {QStringLiteral("表格"), QStringLiteral("spreadsheet")},
        {QStringLiteral("数据"), QStringLiteral("data")},
        {QStringLiteral("归档"), QStringLiteral("tarball")},
    };
    QString text = formatName;
    // Each replacement works on the text left by the previous one, so list order matters; parts
    // matching no word, such as "PNG" in "PNG 图片", stay as they are.
    for (const auto &[word, key] : words) {
        if (text.contains(word))
            text.replace(word, i18n::tr(&container, QStringLiteral("convert_tools.detection.word.") + key, word));
    }
    return text;
}

QString filterText(ProviderContainer &container, DetectionFilterType filter)
{
    return i18n::tr(&container, filterLabelKey(filter), filterLabel(filter));
}

QRect detectionTileIn(const QRect &cell)
{
    const int half = kDetectionTileGap / 2;
    // The right and bottom edges take the remainder, so an odd gap is not lost to integer
    // division: a gap of 9 trims 4 and 5, making the tile exactly 9 smaller than its cell.
    return cell.adjusted(half, half, half - kDetectionTileGap, half - kDetectionTileGap);
}

QRect detectionRemoveButtonIn(const QRect &tile)
{
    return QRect(tile.left() + 6, tile.top() + 6, kDetectionBadgeSize, kDetectionBadgeSize);
}
