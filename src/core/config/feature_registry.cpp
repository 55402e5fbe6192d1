/*
 * Converts a compiled-in table of UTF-8 strings into a list plus a hash from key to list position,
 * built on first use and unchanged afterwards.
 */
#include "core/config/feature_registry.h"

namespace {

struct CatalogueRow
{
    const char *key;
    const char *name;
    const char *description;
    const char *category;
};

constexpr CatalogueRow kCatalogue[] = {
#include "core/config/feature_catalogue.inc"
};

} // namespace

const FeatureRegistry &FeatureRegistry::instance()
{
    static const FeatureRegistry registry;
    return registry;
}

FeatureRegistry::FeatureRegistry()
{
    m_catalogue.reserve(std::size(kCatalogue));
    for (const CatalogueRow &row : kCatalogue) {
        m_catalogue.append({QString::fromUtf8(row.key), QString::fromUtf8(row.name), QString::fromUtf8(row.description),
                            QString::fromUtf8(row.category)});
        // Stores a position, not a pointer, so list growth cannot invalidate it. For a repeated
        // key the later row wins the lookup.
        m_keyIndex.insert(m_catalogue.last().key, m_catalogue.size() - 1);
    }
}

const FeatureInfo *FeatureRegistry::getFeatureByKey(const QString &key) const
{
    const auto it = m_keyIndex.constFind(key);
    return it == m_keyIndex.cend() ? nullptr : &m_catalogue.at(*it);
}
