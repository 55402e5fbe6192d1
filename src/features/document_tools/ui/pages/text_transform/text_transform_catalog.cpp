/*
 * Fixed tables behind the text transform page: the tabs, the transforms under them, and the tool
 * ids that open a tab. Each table is a static local, built on first use and constant from then on.
 * Tabs and transforms are linked by the category text alone, and tabs are found by their enum
 * value used as a list index. The order of rows is therefore part of the behaviour: it sets the
 * chip order, each tab's default transform and which category an enum value means.
 */
#include "features/document_tools/ui/pages/text_transform/text_transform_catalog.h"

#include "core/i18n/language_providers.h"
#include "features/document_tools/data/services/text_transform_service.h"

#include <QtCore/QHash>

namespace {

// The page's chips; what each key does is the service's (TextTransformService::run).
const QList<TextTransformInfo> &entries()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe. The
    // list never changes afterwards, so references and pointers into it stay valid, which find
    // relies on.
    static const QList<TextTransformInfo> table = [] {
        QList<TextTransformInfo> list;
        // Takes the category first so the rows below read in groups, then puts the values into the
        // field order of TextTransformInfo. Labels are read as UTF-8 and may hold any character;
        // the other texts must stay within Latin-1.
        auto add = [&list](const char *category, const char *key, const char *labelKey, const char *label,
                           const char *icon) {
            list.append({QString::fromLatin1(key), QString::fromLatin1(labelKey), QString::fromUtf8(label),
                         QString::fromLatin1(icon), QString::fromLatin1(category)});
        };
        // The first row of a category is its default, so upper case is what the case tab starts
        // with. The category must equal an id in categories(), or the row appears under no tab.
        // The key goes to the service unchanged, so renaming one here means renaming it there as
        // well.
        add("case", "toUpperCase", "document_tools.to_uppercase", "UPPERCASE", "text_fields");
        add("case", "toLowerCase", "document_tools.to_lowercase", "lowercase", "text_fields");
        add("case", "toTitleCase", "document_tools.to_title_case", "Title Case", "title");
        add("case", "toSentenceCase", "document_tools.to_sentence_case", "Sentence case", "short_text");
        add("case", "toggleCase", "document_tools.toggle_case", "tOGGLE cASE", "swap_vert");
        add("case", "toCamelCase", "document_tools.to_camel_case", "camelCase", "code");
        add("case", "toPascalCase", "document_tools.to_pascal_case", "PascalCase", "code");
        add("case", "toSnakeCase", "document_tools.to_snake_case", "snake_case", "code");
        add("case", "toKebabCase", "document_tools.to_kebab_case", "kebab-case", "code");
        add("case", "toConstantCase", "document_tools.to_constant_case", "CONSTANT_CASE", "code");
        // This row comes first in its category, which makes Simplified to Traditional the default
        // direction.
        add("chinese", "toTraditional", "document_tools.to_traditional", "Simplified to Traditional", "translate");
        add("chinese", "toSimplified", "document_tools.to_simplified", "Traditional to Simplified", "translate");
        add("pinyin", "toPinyinWithTone", "document_tools.to_pinyin_tone", "Pinyin (with tone)", "abc");
        add("pinyin", "toPinyin", "document_tools.to_pinyin", "Pinyin (no tone)", "abc");
        add("pinyin", "toPinyinInitials", "document_tools.to_pinyin_initials", "Pinyin Initials", "short_text");
        add("pinyin", "toPinyinWithToneNumber", "document_tools.to_pinyin_number", "Pinyin (number tone)", "pin");
        add("pinyin", "addPinyinBracket", "document_tools.pinyin_bracket", "Pinyin (brackets)", "label_outline");
        add("pinyin", "addPinyinInline", "document_tools.pinyin_square_bracket", "Pinyin (square brackets)", "label");
        add("width", "toHalfWidth", "document_tools.to_halfwidth", "Fullwidth to Halfwidth", "compress");
        add("width", "toFullWidth", "document_tools.to_fullwidth", "Halfwidth to Fullwidth", "expand");
        add("clean", "trimSpaces", "document_tools.trim_spaces", "Trim Spaces", "space_bar");
        add("clean", "trimEmptyLines", "document_tools.trim_empty_lines", "Trim Empty Lines", "format_line_spacing");
        add("clean", "collapseWhitespace", "document_tools.collapse_whitespace", "Collapse Whitespace", "compress");
        add("clean", "removeAllWhitespace", "document_tools.remove_whitespace", "Remove Whitespace", "clear_all");
        add("clean", "stripHtmlTags", "document_tools.strip_html", "Strip HTML Tags", "code_off");
        add("clean", "removeSpecialChars", "document_tools.remove_special_chars", "Remove Special Chars",
            "remove_circle_outline");
        add("clean", "removeNumbers", "document_tools.remove_numbers", "Remove Numbers", "numbers");
        add("extract", "keepOnlyNumbers", "document_tools.keep_numbers", "Keep Only Numbers", "filter_1");
        add("extract", "keepOnlyLetters", "document_tools.keep_letters", "Keep Only Letters", "abc");
        add("extract", "keepOnlyChinese", "document_tools.keep_chinese", "Keep Only Chinese", "language");
        add("lines", "sortLinesAsc", "document_tools.sort_lines_asc", "Sort Lines (Asc)", "sort");
        add("lines", "sortLinesDesc", "document_tools.sort_lines_desc", "Sort Lines (Desc)", "sort");
        add("lines", "removeDuplicateLines", "document_tools.dedup_lines", "Deduplicate Lines", "filter_list");
        add("lines", "reverseLines", "document_tools.reverse_lines", "Reverse Lines", "swap_vert");
        add("lines", "addLineNumbers", "document_tools.add_line_numbers", "Add Line Numbers", "format_list_numbered");
        add("lines", "removeLineNumbers", "document_tools.remove_line_numbers", "Remove Line Numbers",
            "format_list_bulleted");
        add("lines", "reverseText", "document_tools.reverse_text", "Reverse Text", "sync");
        return list;
    }();
    return table;
}

} // namespace

// The names stand in enum order and are picked by value: pinyin is 2 and gives
// "TextTransformTab.pinyin". A new enum value needs its name at the same position, since an index
// past the end would read outside the array.
QString textTransformTabText(TextTransformTab tab)
{
    static const char *const names[] = {"caseConvert", "chinese", "pinyin", "width", "clean", "extract", "lines"};
    return QStringLiteral("TextTransformTab.") + QString::fromLatin1(names[int(tab)]);
}

// Rows must follow the order of TextTransformTab, because categoryOf uses the enum value as the
// position. The id need not equal the enum name: caseConvert has the id "case", and the id is what
// the transforms refer to.
const QList<TextTransformCategory> &TextTransformCatalog::categories()
{
    static const QList<TextTransformCategory> list{
        {TextTransformTab::caseConvert, QStringLiteral("case"), QStringLiteral("document_tools.case_convert_tab"),
         QStringLiteral("Case")},
        {TextTransformTab::chinese, QStringLiteral("chinese"), QStringLiteral("document_tools.chinese_convert_tab"),
         QStringLiteral("Chinese")},
        {TextTransformTab::pinyin, QStringLiteral("pinyin"), QStringLiteral("document_tools.pinyin_tab"),
         QStringLiteral("Pinyin")},
        {TextTransformTab::width, QStringLiteral("width"), QStringLiteral("document_tools.width_tab"),
         QStringLiteral("Full/Half")},
        {TextTransformTab::clean, QStringLiteral("clean"), QStringLiteral("document_tools.text_clean_tab"),
         QStringLiteral("Cleanup")},
        {TextTransformTab::extract, QStringLiteral("extract"), QStringLiteral("document_tools.extract_tab"),
         QStringLiteral("Extract")},
        {TextTransformTab::lines, QStringLiteral("lines"), QStringLiteral("document_tools.line_processing_tab"),
         QStringLiteral("Lines")},
    };
    return list;
}

const QList<TextTransformInfo> &TextTransformCatalog::transforms()
{
    return entries();
}

// Goes through the table and compares keys exactly, including case. Keys have to be unique, since
// the first match wins. The result points into the static table: callers may keep it but must not
// delete it, and must check for null when the key is unknown.
const TextTransformInfo *TextTransformCatalog::find(const QString &key)
{
    for (const TextTransformInfo &info : entries()) {
        if (info.key == key)
            return &info;
    }
    return nullptr;
}

// Width has the value 3, so it reads the fourth row and returns "width". The value must be a real
// tab: at() requires a valid index and does not fall back to anything.
QString TextTransformCatalog::categoryOf(TextTransformTab tab)
{
    return categories().at(int(tab)).id;
}

// Takes the first row in table order, so extract gives "keepOnlyNumbers". A category without
// transforms gives an empty key, which find does not know.
QString TextTransformCatalog::defaultTransform(TextTransformTab tab)
{
    const QList<TextTransformInfo> list = transformsOf(categoryOf(tab));
    return list.isEmpty() ? QString() : list.first().key;
}

// Keeps the table's order, which is the chip order. The entries are copies, and an unknown
// category gives an empty list rather than an error.
QList<TextTransformInfo> TextTransformCatalog::transformsOf(const QString &category)
{
    QList<TextTransformInfo> list;
    for (const TextTransformInfo &info : transforms()) {
        if (info.category == category)
            list << info;
    }
    return list;
}

// Several ids can lead to one tab: both "text_transform" and "case_convert" open the case tab. No
// id leads to extract, which is reached from within the page.
std::optional<TextTransformTab> TextTransformCatalog::tabForTool(const QString &toolId)
{
    static const QHash<QString, TextTransformTab> tabs{
        {QStringLiteral("text_transform"), TextTransformTab::caseConvert},
        {QStringLiteral("case_convert"), TextTransformTab::caseConvert},
        {QStringLiteral("pinyin_convert"), TextTransformTab::pinyin},
        {QStringLiteral("chinese_convert"), TextTransformTab::chinese},
        {QStringLiteral("text_clean"), TextTransformTab::clean},
        {QStringLiteral("line_sort"), TextTransformTab::lines},
        {QStringLiteral("width_convert"), TextTransformTab::width},
    };
    // Looking up an iterator keeps "not found" apart from a hit. A plain value() would return the
    // enum's zero value, caseConvert, for an unknown id.
    const auto it = tabs.constFind(toolId);
    return it == tabs.cend() ? std::nullopt : std::optional<TextTransformTab>(*it);
}

// The label stored in the table serves as the fallback text for the translation key.
QString TextTransformCatalog::label(ProviderContainer *container, const TextTransformInfo &info)
{
    return i18n::tr(container, info.labelKey, info.label);
}

// Checks the lookup before using it, so a stale or empty key gives an empty label instead of a
// null dereference.
QString TextTransformCatalog::labelForKey(ProviderContainer *container, const QString &key)
{
    const TextTransformInfo *info = find(key);
    return info ? label(container, *info) : QString();
}
