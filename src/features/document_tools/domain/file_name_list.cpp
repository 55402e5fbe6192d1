/*
 * Builds one display string from a list of names by wrapping each in translated quotes and joining
 * with a translated separator; an empty list gives an empty string.
 */
#include "features/document_tools/domain/file_name_list.h"

QString quotedFileNames(const TextLookup &translate, const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << translate(QStringLiteral("document_tools.quoted_file_name"), QStringLiteral("“{file}”"),
                            {{QStringLiteral("file"), name}});
    return quoted.join(translate(QStringLiteral("document_tools.file_name_separator"), QStringLiteral("、"), {}));
}
