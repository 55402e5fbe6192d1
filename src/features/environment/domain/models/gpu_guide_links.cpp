/*
 * Fills the guide links from the build settings on first use and shares that one object.
 */
#include "features/environment/domain/models/gpu_guide_links.h"

const GpuGuideLinks &GpuGuideLinks::configured()
{
    // Positional, so the order must match the fields of GpuGuideLinks.
    static const GpuGuideLinks links{
        QStringLiteral(ORVANE_GPU_GUIDE_NVIDIA_DRIVER), QStringLiteral(ORVANE_GPU_GUIDE_CUDNN),
        QStringLiteral(ORVANE_GPU_GUIDE_ROCM),          QStringLiteral(ORVANE_GPU_GUIDE_AMD_SUPPORT),
        QStringLiteral(ORVANE_GPU_GUIDE_INTEL_DRIVER),  QStringLiteral(ORVANE_GPU_GUIDE_ONEAPI),
        QStringLiteral(ORVANE_GPU_GUIDE_PYTORCH),
    };
    return links;
}
