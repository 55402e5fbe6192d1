#pragma once

#include "core/state/providers.h"

#include <QtCore/QString>
#include <map>

#include <functional>

// The formats a dictionary import could take; only txt is offered and has a template.
enum class ImportFormat {
    txt,
    csv,
    json,
};

inline constexpr const char *kImportDictionaryTemplateAsset = "assets/template/import_dictionary_template.txt";

// The import templates, read once per process from the application's assets
// and kept, an empty text for a failed read included: a failed load is not
// retried until the application restarts. UI thread only.
class ImportTemplateLoader final
{
public:
    // Reads an asset as text or throws.
    using AssetReader = std::function<QString(const QString &assetPath)>;

    explicit ImportTemplateLoader(AssetReader reader = readBundledAsset);

    // The template text, "" when it could not be read; never fails.
    QCoro::Task<QString> loadTemplate(ImportFormat format);

    // Reads an asset compiled into the application (":/" + path).
    static QString readBundledAsset(const QString &assetPath);
    static ImportTemplateLoader &instance();

private:
    AssetReader m_reader;
    std::map<ImportFormat, QString> m_cache;
};

// The loader of the process; tests put their own in.
extern const Provider<ImportTemplateLoader *> importTemplateLoaderProvider;
extern const FutureProviderFamily<QString, ImportFormat> importTemplateProvider;
