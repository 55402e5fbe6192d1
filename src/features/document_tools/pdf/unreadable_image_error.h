#pragma once

#include "base/errors.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// Pictures given to images to PDF that do not decode. The message is the
// user's sentence naming every one, in the interface language, as a merge
// names the PDFs it cannot read; path() is the first. Apart from pdf_work.h:
// its thrower, pdf_image_writer.cpp, includes qpdf and so compiles at C++17
// under clang, where QCoro's headers do not parse.
class UnreadableImageError final : public FormatError
{
public:
    explicit UnreadableImageError(const QStringList &paths);

    const QString &path() const { return m_paths.front(); }
    const QStringList &paths() const { return m_paths; }

private:
    QStringList m_paths;
};
