#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The mark picture of the watermark pages; the picked picture itself comes
// through SinglePictureSource.
class SingleWatermarkActions final
{
public:
    SingleWatermarkActions() = delete;

    static const QStringList &markExtensions();
    static QCoro::Task<std::optional<QString>> pickWatermarkImage();
};
