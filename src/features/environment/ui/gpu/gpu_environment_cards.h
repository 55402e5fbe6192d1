#pragma once

#include "features/environment/domain/models/environment_models.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class ProviderContainer;

enum class GpuInfoState { available, unavailable, optional };

// One line of a vendor card; the guide shows below it unless available.
struct GpuInfoRow
{
    QString label;
    QString value;
    GpuInfoState state = GpuInfoState::unavailable;
    bool isLast = false;
    QString guide;
    QString link;
};

// What the GPU section places under its header: the status banner and the
// vendor cards (NVIDIA always, the others when a device of theirs is listed).
namespace GpuCards {

// The opaque vendor colour; any other vendor the theme's neutral colour.
QColor vendorColor(GpuVendor vendor);
QWidget *vendorBadge(ProviderContainer &container, GpuVendor vendor);
QWidget *statusBanner(ProviderContainer &container, const GpuEnvironment &gpu);
QWidget *infoRow(ProviderContainer &container, const GpuInfoRow &row);
QWidget *nvidiaCard(ProviderContainer &container, const GpuEnvironment &gpu);
QWidget *amdCard(ProviderContainer &container, const GpuEnvironment &gpu);
QWidget *intelCard(ProviderContainer &container, const GpuEnvironment &gpu);
QWidget *appleCard(ProviderContainer &container, const GpuEnvironment &gpu);
// The banner and the cards the record calls for, in order.
QList<QWidget *> sectionCards(ProviderContainer &container, const GpuEnvironment &gpu);

// Opens a guide's address only when the launcher says it can; else nothing.
void openGuideLink(const QString &link);

} // namespace GpuCards

// The GPU section (also routed alone at "/environment/gpu").
QWidget *createGpuEnvPage(ProviderContainer &container, QWidget *parent = nullptr);
