#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

// A location of the router: a path and its decoded query values.
struct RouteLocation
{
    QString path = QStringLiteral("/");
    QHash<QString, QString> query;
    // The location as given (path with query), shown by the not-found page.
    QString text = QStringLiteral("/");

    static RouteLocation parse(const QString &location);
    // The decoded value, or empty when absent.
    QString queryValue(const QString &name) const { return query.value(name); }
    bool hasQuery(const QString &name) const { return query.contains(name); }

    bool operator==(const RouteLocation &) const = default;
};
