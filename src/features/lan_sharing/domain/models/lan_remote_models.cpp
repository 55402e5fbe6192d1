/*
 * Answers small questions about remote listings and decides whether a peer's entry may name a
 * local file. The entry check applies the file name check twice, to the name and to the last path
 * segment.
 */
#include "features/lan_sharing/domain/models/lan_remote_models.h"

#include "core/utils/format_utils.h"

size_t qHash(const BrowseParams &params, size_t seed) noexcept
{
    // The peer's name is left out because the equality ignores it; hashing it would split equal
    // keys.
    return qHashMulti(seed, params.peerId, params.shareId, params.path);
}

QString RemoteEntry::shareId() const
{
    return metadata.value(QStringLiteral("share_id"));
}

QString RemoteEntry::formattedSize() const
{
    return isDirectory ? QString() : formatBytes(size);
}

bool isSafeRemoteFileName(const QString &name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter() && name.at(0).unicode() < 128)
        return false;
    // Qt takes a path that starts with ':' for one of its resources, never
    // a file inside the folder it is joined to.
    if (name.startsWith(QLatin1Char(':')))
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
    // Trailing separators go first, so "docs/" is judged by "docs" and "/" ends up empty.
    while (!path.isEmpty() && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    if (path.isEmpty())
        return true;
    // The later separator of either kind wins; with neither, the cut is -1 and the whole path is
    // the segment.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return isSafeRemoteFileName(path.mid(cut + 1));
}
