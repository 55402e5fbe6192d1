#include "features/shell/presentation/models/route_location.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

RouteLocation RouteLocation::parse(const QString &location)
{
    RouteLocation parsed;
    parsed.text = location.isEmpty() ? QStringLiteral("/") : location;
    const QUrl url(parsed.text, QUrl::TolerantMode);
    parsed.path = url.path(QUrl::FullyDecoded);
    if (parsed.path.isEmpty())
        parsed.path = QStringLiteral("/");
    const QUrlQuery query(url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The first value of a repeated parameter wins, as a map of the query gives.
        if (!parsed.query.contains(name))
            parsed.query.insert(name, value);
    }
    return parsed;
}
