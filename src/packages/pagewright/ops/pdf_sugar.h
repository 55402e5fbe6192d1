#pragma once

#include "packages/pagewright/types/pdf_task.h"

#include <QtCore/QList>

#include <memory>

class DataSink;
class DataSource;
class Pdf;

class PdfSugar final
{
public:
    PdfSugar() = delete;

    // Opens the first source as an editor, appends the others in order and
    // saves into sink. Raises ArgumentError "inputs must not be empty" at once.
    static PdfTask<void> merge(Pdf &pdf, const QList<std::shared_ptr<DataSource>> &sources,
                               std::shared_ptr<DataSink> sink);
};
