#pragma once

#include "packages/pagewright/types/pdf_task.h"

#include <memory>

class DataSource;
class PdfDoc;
class PdfEditor;
class SharedBridge;

// The entry object of the bridge: owns one bridge until dispose.
class Pdf final
{
public:
    explicit Pdf(std::shared_ptr<SharedBridge> bridge);
    ~Pdf();
    Pdf(const Pdf &) = delete;
    Pdf &operator=(const Pdf &) = delete;

    // Both raise StateError "This Pdf instance has been disposed" at once
    // after dispose, before any task exists.
    PdfTask<std::shared_ptr<PdfDoc>> open(std::shared_ptr<DataSource> source);
    PdfTask<std::shared_ptr<PdfEditor>> edit(std::shared_ptr<DataSource> source);
    void dispose();
    bool isDisposed() const { return m_disposed; }
    const std::shared_ptr<SharedBridge> &bridge() const;

private:
    std::shared_ptr<SharedBridge> m_bridge;
    bool m_disposed = false;
};

// The operations behind Pdf, over a bridge.
PdfTask<std::shared_ptr<PdfDoc>> openPdfDoc(std::shared_ptr<SharedBridge> bridge, std::shared_ptr<DataSource> source);
PdfTask<std::shared_ptr<PdfEditor>> openPdfEditor(std::shared_ptr<SharedBridge> bridge,
                                                  std::shared_ptr<DataSource> source);
