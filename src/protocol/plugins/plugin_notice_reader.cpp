#include "protocol/plugins/plugin_notice_reader.h"

#include "base/errors.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QStringDecoder>

QString readPluginNoticeText(
    const tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse &response,
    const QString &expectedSha256)
{
    const std::string &content = response.utf8_content();
    const QByteArrayView bytes(content.data(), static_cast<qsizetype>(content.size()));
    // The reported digest must be the listed one, and the bytes must be what
    // both claim: a reply cannot vouch for itself.
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    if (QString::fromStdString(response.sha256()) != expectedSha256
        || actual.compare(expectedSha256, Qt::CaseInsensitive) != 0)
        throw FormatError(QStringLiteral("Plugin notice digest changed"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Plugin notice is not valid UTF-8"));
    return text;
}
