#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class ProviderContainer;

enum class TextTransformTab {
    caseConvert,
    chinese,
    pinyin,
    width,
    clean,
    extract,
    lines,
};

// "TextTransformTab." followed by the value's name.
QString textTransformTabText(TextTransformTab tab);

// One tab of the page: its category id and label.
struct TextTransformCategory
{
    TextTransformTab tab = TextTransformTab::caseConvert;
    QString id;
    QString labelKey;
    QString label;

    bool operator==(const TextTransformCategory &) const = default;
};

// One transform of the page, in chip order.
struct TextTransformInfo
{
    QString key;
    QString labelKey;
    QString label; // built-in fallback
    QString icon;
    QString category;

    bool operator==(const TextTransformInfo &) const = default;
};

// The page's fixed table of seven tabs and 37 transforms.
class TextTransformCatalog final
{
public:
    TextTransformCatalog() = delete;

    static const QList<TextTransformCategory> &categories();
    static const QList<TextTransformInfo> &transforms();
    static const TextTransformInfo *find(const QString &key);
    static QString categoryOf(TextTransformTab tab);
    // The first transform of the tab's category.
    static QString defaultTransform(TextTransformTab tab);
    static QList<TextTransformInfo> transformsOf(const QString &category);
    // The tab a document tools card opens, or none for a card of another page.
    static std::optional<TextTransformTab> tabForTool(const QString &toolId);

    static QString label(ProviderContainer *container, const TextTransformInfo &info);
    // The empty text for a key outside the table.
    static QString labelForKey(ProviderContainer *container, const QString &key);
};
