#include "features/lan_sharing/domain/models/lan_remote_models.h"

size_t qHash(const BrowseParams &params, size_t seed) noexcept
{
    return qHashMulti(seed, params.peerId, params.shareId, params.path);
}

QString RemoteEntry::shareId() const
{
    return metadata.value(QStringLiteral("share_id"));
}

QString RemoteEntry::formattedSize() const
{
    return isDirectory ? QString() : formatRemoteSize(size);
}

QString formatRemoteSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= 1073741824)
        return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

bool isSafeRemoteFileName(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 128)
        return false;
    return true;
}

bool isSafeRemoteEntry(const RemoteEntry &entry)
{
    if (!isSafeRemoteFileName(entry.name))
        return false;
    if (entry.path.contains(QChar(0)))
        return false;
    QString path = entry.path;
    while (!path.isEmpty() && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    if (path.isEmpty())
        return true;
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return isSafeRemoteFileName(path.mid(cut + 1));
}
