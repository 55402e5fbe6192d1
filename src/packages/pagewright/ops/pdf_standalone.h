#pragma once

#include "packages/pagewright/types/pdf_task.h"

#include <QtCore/QList>

#include <memory>

class DataSink;
class DataSource;
class Pdf;

class PdfStandalone final
{
public:
    PdfStandalone() = delete;

    // Writes a new document of the listed zero-based pages, in order, into sink.
    static PdfTask<void> extractPages(Pdf &pdf, std::shared_ptr<DataSource> source, std::shared_ptr<DataSink> sink,
                                      const QList<int> &pages);
};
