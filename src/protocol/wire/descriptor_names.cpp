/*
 * Looks each name up as message, enumeration and service, and returns those found as none of them,
 * in the given order and with duplicates kept.
 */
#include "protocol/wire/descriptor_names.h"

#include <google/protobuf/descriptor.h>

QStringList namesMissingFromPool(const QStringList &fullNames)
{
    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    QStringList missing;
    for (const QString &name : fullNames) {
        const std::string key = name.toStdString();
        if (!pool->FindMessageTypeByName(key) && !pool->FindEnumTypeByName(key) && !pool->FindServiceByName(key))
            missing.append(name);
    }
    return missing;
}
