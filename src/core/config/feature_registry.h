#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

// One entry of the constant feature catalogue.
struct FeatureInfo
{
    QString key; // the feature identifier, e.g. "imageResize"
    QString name;
    QString description;
    QString category;

    QString nameKey() const { return QStringLiteral("feature.") + key + QStringLiteral(".name"); }
    QString descriptionKey() const { return QStringLiteral("feature.") + key + QStringLiteral(".description"); }

    bool operator==(const FeatureInfo &) const = default;
};

// Display names for bare feature keys that arrive from the node agent.
class FeatureRegistry final
{
public:
    static const FeatureRegistry &instance();

    const QList<FeatureInfo> &catalogue() const { return m_catalogue; }
    // Exact, case-sensitive match on the key.
    const FeatureInfo *getFeatureByKey(const QString &key) const;

private:
    FeatureRegistry();

    QList<FeatureInfo> m_catalogue;
    QHash<QString, qsizetype> m_keyIndex;
};
