/*
 * Loads JSON translation files into one flat key-to-text table and answers lookups from it,
 * filling placeholders on the way out. load() walks the tags from the least to the most preferred
 * language, so later inserts overwrite earlier ones and a single hash lookup already includes the
 * language fallback. Keys found in no table end in fallbackText. interfaceLanguageText keeps one
 * shared set of tables behind a mutex and reloads it when the default locale's language changes.
 */
#include "core/i18n/i18n_service.h"

#include "base/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

#include <algorithm>
#include <mutex>
#include <optional>

I18nService::I18nService(QHash<QString, QString> translations, Language language)
    : m_translations(std::move(translations))
    , m_language(language)
{
}

QStringList I18nService::resolutionChain(Language language)
{
    QList<Language> chain = AppLanguage::fallbackChain(language);
    // fallbackChain lists the preferred language first, but load() needs it last so that its texts
    // win the merge. LANGUAGE_ZH_TW gives en_US, zh_CN, zh_TW.
    std::reverse(chain.begin(), chain.end());
    QStringList tags;
    for (Language l : chain) {
        const QString tag = AppLanguage::resourceTag(l);
        // Two enum values can share a tag, since a value without a row reads as zh_CN; its folder
        // is then read once.
        if (!tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

namespace {

QHash<QString, QString> readTable(const QString &path)
{
    QHash<QString, QString> table;
    QFile file(path);
    // A file that cannot be opened, or whose content is not a JSON object, contributes no entries
    // and does not stop the load.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return table;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        // Lists and objects are kept as compact JSON text, such as ["a","b"], because converting
        // them directly to a string would lose their content.
        if (value.isArray())
            text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        else if (value.isObject())
            text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        else
            text = value.toVariant().toString();
        table.insert(it.key(), text);
    }
    return table;
}

} // namespace

I18nService I18nService::load(Language language, const QString &resourceRoot)
{
    // Only the root is required. A missing tag folder lists no files, and the other languages in
    // the chain still fill the table.
    const QDir root(resourceRoot);
    if (!root.exists())
        throw FileSystemError(QStringLiteral("无法读取翻译资源清单"), resourceRoot);

    QHash<QString, QString> merged;
    for (const QString &tag : resolutionChain(language)) {
        QDir folder(root.filePath(tag));
        QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // When two files of one language define the same key, the later name wins, so the order
        // must not depend on the platform.
        std::sort(names.begin(), names.end()); // plain string order
        for (const QString &name : names) {
            const QHash<QString, QString> table = readTable(folder.filePath(name));
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                merged.insert(it.key(), it.value());
        }
    }
    return I18nService(std::move(merged), language);
}

QString fillPlaceholders(const QString &text, const TrArgs &args)
{
    if (args.empty() || !text.contains(QLatin1Char('{')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close > i) {
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                const auto arg =
                    std::find_if(args.cbegin(), args.cend(), [name](const auto &entry) { return entry.first == name; });
                // Without a matching argument the brace is copied and the scan moves on by one
                // character, so an inner placeholder is still found: "{a{name}}" with name = X
                // becomes "{aX}".
                if (arg != args.cend()) {
                    out += arg->second.toString();
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString fallbackText(const QString &key, const QString &fallback, const TrArgs &args)
{
    return fillPlaceholders(fallback.isEmpty() ? key : fallback, args);
}

namespace {
// Whether the "count" argument is exactly one.
bool countsOne(const TrArgs &args)
{
    for (const auto &[name, value] : args) {
        if (name == QLatin1String("count")) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // The first "count" argument decides. A text "1" converts and counts as one; 1.5 or a
            // non-number does not.
            return ok && number == 1.0;
        }
    }
    return false;
}
} // namespace

QString I18nService::tr(const QString &key, const QString &fallback, const TrArgs &args) const
{
    // With a "count" argument of 1, the entry key + ".one" (the singular form)
    // wins when the tables have one.
    if (countsOne(args)) {
        const auto one = m_translations.constFind(key + QStringLiteral(".one"));
        if (one != m_translations.cend())
            return fillPlaceholders(*one, args);
    }
    const auto it = m_translations.constFind(key);
    if (it != m_translations.cend())
        return fillPlaceholders(*it, args);
    return fallbackText(key, fallback, args);
}

QString interfaceLanguageText(const QString &key, const QString &fallback, const TrArgs &args)
{
    static std::mutex mutex;
    static std::optional<I18nService> tables;
    const Language language = AppLanguage::forApplication(AppLanguage::fromLocale(QLocale()));
    // The lock covers both the reload and the lookup, because another thread could otherwise
    // replace the tables while tr() reads them. Callers wait while a load is running.
    const std::lock_guard lock(mutex);
    if (!tables || tables->language() != language) {
        try {
            tables = I18nService::load(language);
        } catch (const AppException &) {
            // The assignment happens only after a successful load, so a failure leaves the old
            // tables in place and the next call tries again.
            return fallbackText(key, fallback, args);
        }
    }
    return tables->tr(key, fallback, args);
}
