/*
 * Gives the shell's widgets one way to look up texts with or without loaded tables, and to colour
 * a label.
 */
#include "features/shell/ui/widgets/shell_text.h"

#include <QtGui/QColor>
#include <QtWidgets/QLabel>

QString shellText(const std::optional<I18nService> &tables, const QString &key, const QString &fallback,
                  const TrArgs &args)
{
    return tables ? tables->tr(key, fallback, args) : fallbackText(key, fallback, args);
}

const QHash<QString, QString> *shellTranslations(const std::optional<I18nService> &tables)
{
    // The pointer is good only as long as the caller's tables are left unchanged.
    return tables ? &tables->translations() : nullptr;
}

void setShellTextColor(QLabel *label, const QColor &color)
{
    // Alpha is written as a fraction with three decimals, such as 0.500.
    label->setStyleSheet(QStringLiteral("QLabel { color: rgba(%1, %2, %3, %4); }")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alphaF(), 0, 'f', 3));
}
