#pragma once

#include <QtCore/QString>

// The vendor pages the GPU cards' guides link to. Build settings
// (ORVANE_GPU_GUIDE_*), one per page.
struct GpuGuideLinks
{
    QString nvidiaDriver;
    QString cudnn;
    QString rocmQuickStart;
    QString amdSupport;
    QString intelGpuDriver;
    QString oneApiBaseToolkit;
    QString pytorchInstall;

    static const GpuGuideLinks &configured();
};
