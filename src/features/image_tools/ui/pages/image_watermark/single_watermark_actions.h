#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

// The mark picture of the watermark pages; the picked picture itself comes
// through SinglePictureSource.
class SingleWatermarkActions final
{
public:
    SingleWatermarkActions() = delete;

    static const QStringList &markExtensions();
    static QCoro::Task<std::optional<QString>> pickWatermarkImage();
    // A page's pick of its mark picture: a chosen one goes to `chosen` while
    // `page` lives; a cancel changes nothing.
    static QCoro::Task<> pickWatermarkImageFor(QPointer<QObject> page, std::function<void(const QString &)> chosen);
};
