#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

class ThemeData;

// Re-colours what was coloured from one theme into another, by role. Style
// sheets hold the theme's colours as text from the moment a widget is made;
// on a switch each colour that is a role of the old theme becomes the same
// role of the new one, its own opacity kept. Where two roles share a colour
// in the old theme, the property decides: "color" takes a foreground role
// (the on-colours, text colours), other properties a fill or border role.
// Colours that are no role (a picture's own, a fixed shade) stay as written.
class ThemeRestyle final
{
public:
    ThemeRestyle(const ThemeData &from, const ThemeData &to);

    bool isEmpty() const { return m_roles.isEmpty(); }
    // The style sheet with its role colours re-coloured; unchanged text when none is.
    QString sheet(const QString &styleSheet) const;
    // The new theme's colour for a colour of the old one, or the colour itself.
    QColor color(const QColor &color, bool foreground) const;

private:
    struct Role
    {
        QColor from;
        QColor to;
        bool foreground = false;
    };
    void add(const QColor &from, const QColor &to, bool foreground);
    QString declarationValue(const QString &value, bool foreground) const;

    // Roles by their old colour's RGB, in the order they were added.
    QHash<QRgb, QList<Role>> m_roles;
};
