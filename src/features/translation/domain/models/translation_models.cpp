/*
 * Holds the logic behind the translation state structs: the fixed language list, the choice of
 * route, and the counts and lookups the tabs show. Nothing here changes a state. The counts are
 * worked out from the lists on each call, while the subtitle progress relies on the
 * translatedCount its notifier stores.
 */
#include "features/translation/domain/models/translation_models.h"

#include "features/translation/domain/srt_format.h"

#include <algorithm>

// The list is built on the first call and shared by reference afterwards, so the reference stays
// valid until the program shuts down.
const QList<LanguageInfo> &builtInTranslationLanguages()
{
    // clang-format off
    static const QList<LanguageInfo> languages{
        {QStringLiteral("auto"), QStringLiteral("Auto detect")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("en"), QStringLiteral("英语")},
        {QStringLiteral("ja"), QStringLiteral("日语")},
        {QStringLiteral("ko"), QStringLiteral("韩语")},
        {QStringLiteral("fr"), QStringLiteral("法语")},
        {QStringLiteral("de"), QStringLiteral("德语")},
        {QStringLiteral("es"), QStringLiteral("西班牙语")},
        {QStringLiteral("ru"), QStringLiteral("俄语")},
        {QStringLiteral("ar"), QStringLiteral("阿拉伯语")},
        {QStringLiteral("pt"), QStringLiteral("葡萄牙语")},
        {QStringLiteral("it"), QStringLiteral("意大利语")},
        {QStringLiteral("th"), QStringLiteral("泰语")},
        {QStringLiteral("vi"), QStringLiteral("越南语")},
    };
    // clang-format on
    return languages;
}

bool usesLlmRoute(TranslationMode mode, const std::optional<LLMTranslationConfig> &config)
{
    // The config is tested before it is dereferenced. LLM mode with no config, or with an empty
    // provider id, gives false, and the caller then takes the other route.
    return mode == TranslationMode::llm && config && !config->providerId.isEmpty();
}

int TextTranslationState::pendingCount() const
{
    return int(std::count_if(texts.cbegin(), texts.cend(), [](const QString &t) { return !t.trimmed().isEmpty(); }));
}

int TextTranslationState::resultIndexForText(int position) const
{
    if (position < 0 || position >= textKeys.size())
        return -1;
    // The lookup goes through the key, not the position. With textKeys {0, 2} and resultKeys {0,
    // 1, 2}, position 1 has key 2 and yields result 2. A key without a result gives -1, which
    // passes the size test below unchanged.
    const int index = int(resultKeys.indexOf(textKeys.at(position)));
    return index < results.size() ? index : -1;
}

int FileTranslationState::errorCount() const
{
    return int(std::count_if(files.cbegin(), files.cend(),
                             [](const FileTranslateItem &f) { return f.status == FileTranslateStatus::error; }));
}

int FileTranslationState::doneCount() const
{
    return int(std::count_if(files.cbegin(), files.cend(),
                             [](const FileTranslateItem &f) { return f.status == FileTranslateStatus::done; }));
}

QString translationMimeTypeForExtension(const QString &ext)
{
    // The comparison ignores case but expects no leading dot: "MD" gives text/markdown, ".md"
    // falls through to text/plain.
    const QString lower = ext.toLower();
    if (lower == QLatin1String("txt"))
        return QStringLiteral("text/plain");
    if (lower == QLatin1String("md") || lower == QLatin1String("markdown"))
        return QStringLiteral("text/markdown");
    if (lower == QLatin1String("html"))
        return QStringLiteral("text/html");
    if (lower == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (lower == QLatin1String("json"))
        return QStringLiteral("application/json");
    if (lower == QLatin1String("xml"))
        return QStringLiteral("application/xml");
    if (lower == QLatin1String("srt") || lower == QLatin1String("vtt"))
        return QStringLiteral("text/vtt");
    return QStringLiteral("text/plain");
}

bool SubtitleTranslationState::isAllTranslated() const
{
    // std::all_of is true for an empty range, so the first test keeps a state without cues from
    // counting as translated.
    return !entries.isEmpty()
           && std::all_of(entries.cbegin(), entries.cend(), [](const SubtitleEntry &e) { return e.isTranslated; });
}

double SubtitleTranslationState::progress() const
{
    // The empty case avoids dividing zero by zero; 3 of 12 cues give 0.25.
    return entries.isEmpty() ? 0.0 : double(translatedCount) / double(entries.size());
}

QString SubtitleTranslationState::toSrtContent() const
{
    return Srt::write(entries);
}
