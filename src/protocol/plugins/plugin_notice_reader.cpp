#include "protocol/plugins/plugin_notice_reader.h"

#include "core/utils/errors.h"

#include <QtCore/QStringDecoder>

QString readPluginNoticeText(const tessaramundelion::client::plugins::management::ReadInstalledPluginNoticeResponse &response,
    const QString &expectedSha256)
{
    if (QString::fromStdString(response.sha256()) != expectedSha256)
        throw StateError(QStringLiteral("Plugin notice digest changed"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(response.utf8_content().data(),
        static_cast<qsizetype>(response.utf8_content().size())));
    if (decoder.hasError())
        throw StateError(QStringLiteral("Plugin notice is not valid UTF-8"));
    return text;
}
