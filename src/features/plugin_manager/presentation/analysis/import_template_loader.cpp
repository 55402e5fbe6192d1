/*
 * Hands out the import template text per format from a per-process cache. A request for txt goes
 * through the injected reader, by default the Qt resource reader below, which reports failure by
 * throwing; loadTemplate() turns a throw into an empty text, so importTemplateProvider delivers ""
 * and not an error.
 */
#include "features/plugin_manager/presentation/analysis/import_template_loader.h"

#include "base/errors.h"
#include "core/log/log.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

ImportTemplateLoader::ImportTemplateLoader(AssetReader reader)
    : m_reader(std::move(reader))
{
}

QString ImportTemplateLoader::readBundledAsset(const QString &assetPath)
{
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the asset"), assetPath);
    const QByteArray bytes = file.readAll();
    // QStringDecoder records malformed input, where QString::fromUtf8() would silently put in
    // replacement characters. The conversion runs when decode()'s result becomes a QString, so
    // hasError() has to come after it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("The asset is not valid UTF-8"));
    return text;
}

ImportTemplateLoader &ImportTemplateLoader::instance()
{
    static ImportTemplateLoader loader;
    return loader;
}

QCoro::Task<QString> ImportTemplateLoader::loadTemplate(ImportFormat format)
{
    if (auto it = m_cache.find(format); it != m_cache.end()) {
        const QString cached = it->second;
        co_return cached;
    }
    // The template is a small compiled-in resource: read at once, so two
    // loads never race to fill the cache.
    QString text;
    // Formats other than txt skip the reader and are stored as an empty text.
    if (format == ImportFormat::txt) {
        try {
            text = m_reader(QString::fromLatin1(kImportDictionaryTemplateAsset));
        } catch (...) {
            Log::w(QStringLiteral("[ImportTemplateLoader] template load failed"), std::current_exception());
            text.clear();
        }
    }
    // The failed read's "" is stored too, so the next call finds it above.
    m_cache[format] = text;
    co_return text;
}

const Provider<ImportTemplateLoader *> importTemplateLoaderProvider{
    [](Ref &) { return &ImportTemplateLoader::instance(); }};

const FutureProviderFamily<QString, ImportFormat> importTemplateProvider{
    [](Ref &ref, const ImportFormat &format) -> QCoro::Task<QString> {
        ImportTemplateLoader *loader = ref.read(importTemplateLoaderProvider);
        QCoro::Task<QString> load = loader->loadTemplate(format);
        QString text = co_await load;
        co_return text;
    }};
