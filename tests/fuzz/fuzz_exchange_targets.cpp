#include "fuzz/fuzz_targets.h"

#include "features/ad/data/services/promotion_wire.h"
#include "features/lan_sharing/domain/models/lan_remote_models.h"
#include "features/translation/domain/srt_format.h"
#include "fuzz/fuzz_support.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace {

using Fuzz::require;

QString described(const QList<SubtitleEntry> &cues)
{
    QStringList parts;
    for (const SubtitleEntry &cue : cues)
        parts << QString::number(cue.index) + QChar(0x1F) + cue.timeCode + QChar(0x1F) + cue.originalText;
    return parts.join(QChar(0x1E));
}

// A subtitle file as it is opened for translation: parse, write the text
// as its translation, parse again gives the same cues.
void srt(QByteArrayView bytes)
{
    const std::optional<QString> text = Fuzz::utf8Text(bytes);
    if (!text)
        return;
    QList<SubtitleEntry> cues = Srt::parse(*text);
    for (SubtitleEntry &cue : cues)
        cue.translatedText = cue.originalText;
    require(described(Srt::parse(Srt::write(cues))) == described(cues), "subtitles read back as written");
}

// One entry of a peer's listing, its fields split at 0x1E (kind, name, path,
// size, share id): an entry passed as safe names one file directly inside
// the chosen folder, by its name and by its path's last part.
void lanListing(QByteArrayView bytes)
{
    const std::optional<QString> text = Fuzz::utf8Text(bytes);
    if (!text)
        return;
    const QStringList fields = text->split(QChar(0x1E));
    RemoteEntry entry;
    entry.isDirectory = fields.value(0).size() % 2 == 1;
    entry.name = fields.value(1);
    entry.path = fields.value(2);
    entry.size = fields.value(3).toLongLong();
    if (fields.size() > 4)
        entry.metadata.insert(QStringLiteral("share_id"), fields.value(4));
    entry.formattedSize();
    entry.shareId();
    if (!isSafeRemoteEntry(entry))
        return;
    const QString folder = QStringLiteral("/downloads/peer");
    QString path = entry.path;
    while (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    for (const QString &local : {entry.name, path.mid(cut + 1)}) {
        if (local.isEmpty())
            continue;
        const QString target = QDir::cleanPath(QDir(folder).filePath(local));
        require(QFileInfo(target).path() == folder && QFileInfo(target).fileName() == local,
                "a safe remote name stays inside the download folder");
    }
}

// The ad service's reply: a promotion shown is one that passed every check.
void promotionReply(QByteArrayView bytes)
{
    const std::optional<QString> body = Fuzz::utf8Text(bytes);
    if (!body)
        return;
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc());
    const PromotionResult promotion = decodePromotion(*body, now);
    if (!promotion)
        return;
    const QUrl &to = promotion->destination();
    require(to.scheme().toLower() == QLatin1String("https") && !to.host().isEmpty() && to.userInfo().isEmpty()
                && (to.port() == -1 || to.port() == 443),
            "a promotion leads to an https address without user information");
    require(promotion->title().toUcs4().size() <= kPromotionMaxTitleCodePoints, "a promotion's title is bounded");
    require(promotion->displayExpiresAt() > now, "a promotion shown has not expired");
}

} // namespace

namespace Fuzz {

const std::vector<Target> &exchangeTargets()
{
    static const std::vector<Target> all{
        {"srt", srt}, {"lan_listing", lanListing}, {"promotion_reply", promotionReply}};
    return all;
}

} // namespace Fuzz
