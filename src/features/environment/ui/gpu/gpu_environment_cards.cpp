/*
 * Builds the GPU section's widgets from a GpuEnvironment record. createGpuEnvPage binds the page
 * to the provider, and its builder calls sectionCards, which puts the banner first and the vendor
 * cards after it. Each vendor card turns record fields into rows, mostly through flagRow and
 * versionRow; vendorCard lays them out below a badge, and infoRow draws each one, adding a guide
 * box where something is missing. Widgets are created without a parent and get one from the layout
 * they are added to, so a widget left out of a layout would leak. A click on a guide's link ends
 * in openGuideLink.
 */
#include "features/environment/ui/gpu/gpu_environment_cards.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/environment.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/icons/app_icons.h"
#include "features/environment/domain/models/gpu_guide_links.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/widgets/environment_section_view.h"
#include "platform/platform.h"
#include "platform/system_opener.h"

#include <QtCore/QUrl>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace GpuCards {

namespace {

namespace View = EnvironmentSectionView;
using View::iconLabel;

// One fixed width for the labels makes the values start at the same x in every row.
constexpr int kLabelWidth = 140;
// Also used for the indent of the guide box in infoRow, so the two change together.
constexpr int kMarkSize = 18;

// Shows the guide text, the link or both. infoRow calls it only when at least one is present; with
// neither, the box would hold just the bulb.
QWidget *inlineGuide(ProviderContainer &c, const QString &guide, const QString &link)
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    auto *box = new QFrame;
    box->setObjectName(MCPDebugKeys::gpuInlineGuide());
    // The id selector keeps the border off the child widgets. The id has to equal the object name
    // set above, or the frame gets no style at all.
    box->setStyleSheet(
        QStringLiteral("#gpu_inline_guide { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(ThemeContextX::cssColor(status.warningContainer), ThemeContextX::cssColor(status.warningBorder)));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(8);
    line->addWidget(iconLabel(QStringLiteral("lightbulb"), status.warning, 16), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    if (!guide.isEmpty()) {
        // The text can be a full sentence, so it wraps instead of widening the page.
        QLabel *text = View::label(guide, theme.textTheme.bodySmall, status.onWarningContainer);
        text->setObjectName(MCPDebugKeys::gpuGuideText());
        text->setWordWrap(true);
        column->addWidget(text);
    }
    if (!link.isEmpty()) {
        auto *open = new QPushButton(AppIcons::icon(QStringLiteral("open_in_new"), theme.colorScheme.primary, 14),
                                     View::text(c, "environment.gpu.open_download", "前往下载"));
        open->setObjectName(MCPDebugKeys::gpuGuideLink());
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        // The button's text doesn't say where it leads, so the tooltip shows the address.
        open->setToolTip(link);
        // Makes the button look like an underlined link while it keeps a button's click and
        // keyboard handling.
        open->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; text-decoration: underline; color: %1; "
                           "text-align: left; background: transparent; }")
                .arg(ThemeContextX::cssColor(theme.colorScheme.primary)));
        // The link is captured by value, because the reference parameter is gone when the click
        // comes. With the button as context, the connection ends when the button is destroyed.
        QObject::connect(open, &QPushButton::clicked, open, [link] { openGuideLink(link); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    // The column has no parent until this call; the stretch gives it all the width beside the
    // icon.
    line->addLayout(column, 1);
    return box;
}

// Takes the rows by value because it marks the last one itself, so callers can leave isLast false.
QWidget *vendorCard(ProviderContainer &c, const char *objectName, GpuVendor vendor, const QString &title,
                    QList<GpuInfoRow> rows)
{
    const ThemeData &theme = ThemeContextX::of();
    auto *frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(objectName));
    // NVIDIA gets the theme's neutral divider colour, the other vendors their own colour at 0.2
    // opacity.
    const QString border = vendor == GpuVendor::nvidia ? ThemeContextX::cssColor(theme.divider.color)
                                                       : ThemeContextX::cssColor(vendorColor(vendor), 0.2);
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                             .arg(QString::fromLatin1(objectName), border));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(vendorBadge(c, vendor));
    QLabel *titleLabel = View::label(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, 700);
    titleLabel->setObjectName(MCPDebugKeys::gpuCardTitle());
    // The stretch lets the title take the remaining width, which keeps the badge at the left edge.
    head->addWidget(titleLabel, 1);
    column->addLayout(head);
    // last() must not be called on an empty list. The flag removes the bottom margin in infoRow.
    if (!rows.isEmpty())
        rows.last().isLast = true;
    for (const GpuInfoRow &row : rows)
        column->addWidget(infoRow(c, row));
    return frame;
}

// The words the rows share.
struct RowWords
{
    // Looked up once for each card when it is built, then reused by its rows.
    QString available, unavailable, notDetected, installed, notInstalled, unknown;

    explicit RowWords(ProviderContainer &c)
        : available(View::text(c, "environment.gpu.value_available", "可用"))
        , unavailable(View::text(c, "environment.gpu.value_unavailable", "不可用"))
        , notDetected(View::text(c, "environment.gpu.value_not_detected", "未检测到"))
        , installed(View::text(c, "environment.gpu.value_installed", "已安装"))
        , notInstalled(View::text(c, "environment.gpu.value_not_installed", "未安装"))
        , unknown(View::text(c, "environment.unknown", "未知"))
    {
    }
};

// One flag picks both the value text and the state, so they cannot disagree. The guide and link
// are stored even when the thing is present; infoRow then leaves them out. The literal false is
// isLast, which vendorCard sets later.
GpuInfoRow flagRow(QString label, bool present, const QString &yes, const QString &no, QString guide, QString link)
{
    return {std::move(label), present ? yes : no, present ? GpuInfoState::available : GpuInfoState::unavailable, false,
            std::move(guide), std::move(link)};
}

// An empty version means not found. "12.4" is shown as it is with a check, while an empty string
// shows the missing text with a cross.
GpuInfoRow versionRow(QString label, const QString &version, const QString &missing, QString guide, QString link)
{
    return flagRow(std::move(label), !version.isEmpty(), version, missing, std::move(guide), std::move(link));
}

} // namespace

QColor vendorColor(GpuVendor vendor)
{
    // There is no default label, so a compiler can warn when a vendor is added without a colour.
    // Unknown leaves the switch and gets the neutral colour.
    switch (vendor) {
    case GpuVendor::nvidia:
        return QColor(0x76, 0xB9, 0x00);
    case GpuVendor::amd:
        return QColor(0xED, 0x1C, 0x24);
    case GpuVendor::intel:
        return QColor(0x00, 0x71, 0xC5);
    case GpuVendor::apple:
        return QColor(0x55, 0x55, 0x55);
    case GpuVendor::unknown:
        break;
    }
    return ThemeContextX::statusVisual().neutral;
}

QWidget *vendorBadge(ProviderContainer &c, GpuVendor vendor)
{
    QString name;
    switch (vendor) {
    case GpuVendor::nvidia:
        name = QStringLiteral("NVIDIA");
        break;
    case GpuVendor::amd:
        name = QStringLiteral("AMD");
        break;
    case GpuVendor::intel:
        name = QStringLiteral("Intel");
        break;
    case GpuVendor::apple:
        name = QStringLiteral("Apple");
        break;
    case GpuVendor::unknown:
        // Brand names are the same in every language; only the unknown vendor needs a translated
        // text.
        name = View::text(c, "environment.unknown", "未知");
        break;
    }
    const QColor color = vendorColor(vendor);
    auto *badge = new QLabel(name);
    badge->setObjectName(MCPDebugKeys::gpuVendorBadge());
    badge->setTextFormat(Qt::PlainText);
    // Exposes the colour as upper-case text, "#76B900" for NVIDIA, so it can be read without
    // parsing the style sheet.
    badge->setProperty("vendorColor", color.name(QColor::HexRgb).toUpper());
    // One colour in three strengths: full for the text, 0.12 for the fill and 0.4 for the border.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 4px; "
                                        "padding: 1px 6px; font-weight: 700; font-size: 11px; }")
                             .arg(ThemeContextX::cssColor(color), ThemeContextX::cssColor(color, 0.12),
                                  ThemeContextX::cssColor(color, 0.4)));
    // Fixed in both directions, so the layout cannot stretch the badge beyond its text.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

QWidget *statusBanner(ProviderContainer &c, const GpuEnvironment &gpu)
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    auto *frame = new QFrame;
    frame->setObjectName(MCPDebugKeys::gpuStatusBanner());
    frame->setStyleSheet(
        QStringLiteral("#GpuStatusBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(ThemeContextX::cssColor(status.error, 0.06), ThemeContextX::cssColor(status.error, 0.4)));
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    line->addWidget(iconLabel(QStringLiteral("error_outline"), status.error, 22), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // The lambda holds the container by reference, which works because statusSummary calls it
    // before returning and doesn't keep it.
    const QString summary =
        gpu.statusSummary([&c](const char *key, const char *fallback) { return View::text(c, key, fallback); });
    QLabel *headline = View::label(summary, theme.textTheme.bodyMedium, status.error, 500);
    headline->setObjectName(MCPDebugKeys::gpuStatusSummary());
    headline->setWordWrap(true);
    column->addWidget(headline);
    // The notifier puts the disconnected or failure text here; without a message the banner has
    // just the headline.
    if (!gpu.message.isEmpty()) {
        QLabel *message = View::label(gpu.message, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        message->setObjectName(MCPDebugKeys::gpuStatusMessage());
        message->setWordWrap(true);
        column->addWidget(message);
    }
    // The stretch pushes the host label to the right edge.
    line->addLayout(column, 1);
    QLabel *host = View::label(gpu.os + QStringLiteral(" / ") + gpu.arch, theme.textTheme.bodySmall,
                               theme.colorScheme.onSurfaceVariant);
    host->setObjectName(MCPDebugKeys::gpuStatusHost());
    line->addWidget(host, 0, Qt::AlignTop);
    return frame;
}

QWidget *infoRow(ProviderContainer &c, const GpuInfoRow &row)
{
    const ThemeData &theme = ThemeContextX::of();
    const StatusVisualTheme status = ThemeContextX::statusVisual();
    auto *widget = new QWidget;
    widget->setObjectName(MCPDebugKeys::gpuInfoRow());
    // The state is stored as a number, so changing the order of the enumerators changes what a
    // reader of this property sees.
    widget->setProperty("rowState", int(row.state));
    auto *column = new QVBoxLayout(widget);
    // The gap below separates this row from the next one, so the last row has none.
    column->setContentsMargins(0, 0, 0, row.isLast ? 0 : 4);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // Each case below must set the mark. A new state without a case would leave it null, and
    // setObjectName after the switch would dereference it.
    QLabel *mark = nullptr;
    switch (row.state) {
    case GpuInfoState::available:
        mark = iconLabel(QStringLiteral("check_circle"), status.success, kMarkSize);
        break;
    case GpuInfoState::unavailable:
        mark = iconLabel(QStringLiteral("cancel"), status.error, kMarkSize);
        break;
    case GpuInfoState::optional:
        mark = iconLabel(QStringLiteral("info_outline"), theme.colorScheme.primary, kMarkSize);
        break;
    }
    mark->setObjectName(MCPDebugKeys::gpuRowMark());
    // Names the mark in words, so it can be told apart without comparing icons. It repeats the
    // choice made in the switch, and both must be kept in step.
    mark->setProperty("mark", row.state == GpuInfoState::available     ? QStringLiteral("check")
                              : row.state == GpuInfoState::unavailable ? QStringLiteral("cross")
                                                                       : QStringLiteral("info"));
    line->addWidget(mark, 0, Qt::AlignTop);
    QLabel *label = View::label(row.label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    label->setFixedWidth(kLabelWidth);
    label->setWordWrap(true);
    line->addWidget(label);
    auto *value = new QLabel(row.value);
    value->setObjectName(MCPDebugKeys::gpuRowValue());
    // The value comes from the record, so it is shown literally and markup in it is not
    // interpreted.
    value->setTextFormat(Qt::PlainText);
    value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    value->setWordWrap(true);
    // Lets the user select and copy a version string.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(theme.colorScheme.onSurface)));
    line->addWidget(value, 1, Qt::AlignTop);
    column->addLayout(line);
    // An available row never shows its guide. The others show one only when there is text or a
    // link, so a row with neither, such as the GPU family, gets no empty box.
    if (row.state != GpuInfoState::available && (!row.guide.isEmpty() || !row.link.isEmpty())) {
        auto *indented = new QHBoxLayout;
        // The mark's width plus the line's spacing, 18 + 8 = 26, so the box starts below the label
        // and not below the mark.
        indented->setContentsMargins(kMarkSize + 8, 0, 0, 0);
        indented->addWidget(inlineGuide(c, row.guide, row.link), 1);
        column->addLayout(indented);
    }
    return widget;
}

QWidget *nvidiaCard(ProviderContainer &c, const GpuEnvironment &gpu)
{
    const RowWords w(c);
    const GpuGuideLinks &links = GpuGuideLinks::configured();
    // Written out by hand because flagRow knows only available and unavailable, while a missing
    // nvcc is optional and gets the info mark. The fields are positional: false is isLast, and the
    // empty last one means no link.
    GpuInfoRow nvcc{
        View::text(c, "environment.gpu.nvcc", "CUDA 开发工具 (nvcc)"),
        gpu.nvccInstalled ? w.installed : View::text(c, "environment.gpu.value_optional_missing", "未安装（可选）"),
        gpu.nvccInstalled ? GpuInfoState::available : GpuInfoState::optional,
        false,
        View::text(c, "environment.gpu.guide_nvcc", "仅开发或编译 CUDA 程序时需要；AI 插件使用自带运行时，无需安装。"),
        {}};
    // The rows appear in the order listed. The first three share the driver page, since according
    // to their guides the driver also brings NVML and CUDA driver support.
    return vendorCard(
        c, "GpuNvidiaEnvironmentCard", GpuVendor::nvidia, View::text(c, "environment.gpu.nvidia_title", "NVIDIA 环境"),
        {flagRow(View::text(c, "environment.gpu.nvml", "NVML 库"), gpu.nvmlAvailable, w.available, w.unavailable,
                 View::text(c, "environment.gpu.guide_nvml", "安装 NVIDIA 驱动后 NVML 将自动可用。"),
                 links.nvidiaDriver),
         versionRow(
             View::text(c, "environment.gpu.nvidia_driver", "NVIDIA 驱动"), gpu.nvidiaDriverVersion, w.notDetected,
             View::text(c, "environment.gpu.guide_nvidia_driver", "前往 NVIDIA 官网下载并安装与您显卡匹配的驱动程序。"),
             links.nvidiaDriver),
         versionRow(View::text(c, "environment.gpu.cuda_driver", "CUDA 驱动版本"), gpu.cudaDriverVersion, w.notDetected,
                    View::text(c, "environment.gpu.guide_cuda_driver", "更新 NVIDIA 驱动即可获得 CUDA 驱动支持。"),
                    links.nvidiaDriver),
         nvcc,
         flagRow(QStringLiteral("cuDNN"), gpu.cudnnAvailable, w.available, w.notDetected,
                 View::text(c, "environment.gpu.guide_cudnn", "cuDNN 可加速深度学习推理，安装后 AI 模型运行更快。"),
                 links.cudnn)});
}

QWidget *amdCard(ProviderContainer &c, const GpuEnvironment &gpu)
{
    const RowWords w(c);
    const GpuGuideLinks &links = GpuGuideLinks::configured();
    // sectionCards builds this card only when an AMD device is listed, so a missing driver version
    // here doesn't mean there is no GPU. The guide text tells the user the same.
    return vendorCard(
        c, "GpuAmdEnvironmentCard", GpuVendor::amd, View::text(c, "environment.gpu.amd_title", "AMD 环境"),
        {flagRow(QStringLiteral("ROCm"), gpu.rocmInstalled, w.installed, w.notInstalled,
                 View::text(c, "environment.gpu.guide_rocm",
                            "ROCm 仅支持部分 AMD 显卡和 Linux 发行版，请先确认设备在官方支持矩阵中。"),
                 links.rocmQuickStart),
         versionRow(View::text(c, "environment.gpu.amd_driver", "AMD 驱动"), gpu.amdDriverVersion, w.notDetected,
                    View::text(c, "environment.gpu.guide_amd_driver",
                               "未检测到 Linux amdgpu 驱动版本；这不一定代表没有显卡，请以设备列表为准。"),
                    links.amdSupport)});
}

QWidget *intelCard(ProviderContainer &c, const GpuEnvironment &gpu)
{
    const RowWords w(c);
    const GpuGuideLinks &links = GpuGuideLinks::configured();
    // The tool and the driver rows lead to the same driver page; oneAPI has its own. As on the AMD
    // card, a device is already known to be listed when this is built.
    return vendorCard(
        c, "GpuIntelEnvironmentCard", GpuVendor::intel, View::text(c, "environment.gpu.intel_title", "Intel 环境"),
        {flagRow(QStringLiteral("xpu-smi"), gpu.xpuSmiInstalled, w.installed, w.notInstalled,
                 View::text(c, "environment.gpu.guide_xpu_smi",
                            "xpu-smi 主要面向 Intel 独显/数据中心 GPU，集显可能没有该工具。"),
                 links.intelGpuDriver),
         versionRow(View::text(c, "environment.gpu.intel_driver", "Intel 驱动"), gpu.intelDriverVersion, w.notDetected,
                    View::text(c, "environment.gpu.guide_intel_driver",
                               "未检测到 xe/i915 驱动版本；这不一定代表没有 Intel GPU，请以设备列表为准。"),
                    links.intelGpuDriver),
         flagRow(QStringLiteral("oneAPI"), gpu.oneApiInstalled, w.installed, w.notInstalled,
                 View::text(c, "environment.gpu.guide_oneapi",
                            "oneAPI 是开发/运行工具链，是否能用于 GPU 推理还取决于设备型号、驱动和框架支持。"),
                 links.oneApiBaseToolkit)});
}

QWidget *appleCard(ProviderContainer &c, const GpuEnvironment &gpu)
{
    const RowWords w(c);
    const GpuGuideLinks &links = GpuGuideLinks::configured();
    // The Metal row has a guide but no link, and the family row has neither. An empty family
    // therefore shows the unknown text with a cross and nothing below it.
    return vendorCard(
        c, "GpuAppleEnvironmentCard", GpuVendor::apple,
        View::text(c, "environment.gpu.apple_title", "Apple Silicon 环境"),
        {flagRow(QStringLiteral("Metal GPU"), gpu.metalAvailable, w.available, w.unavailable,
                 View::text(c, "environment.gpu.guide_metal", "请确保 macOS 已更新至最新版本。"), {}),
         versionRow(QStringLiteral("GPU Family"), gpu.gpuFamily, w.unknown, {}, {}),
         flagRow(QStringLiteral("PyTorch MPS"), gpu.mpsAvailable, w.available, w.notDetected,
                 View::text(c, "environment.gpu.guide_mps", "MPS 后端需要 PyTorch ≥ 1.12 且 macOS ≥ 12.3。"),
                 links.pytorchInstall)});
}

QList<QWidget *> sectionCards(ProviderContainer &c, const GpuEnvironment &gpu)
{
    // The banner and the NVIDIA card are built for every record, even an empty one; each other
    // card needs a device of its vendor. An empty record thus gives two widgets. They have no
    // parent yet, so the caller has to place them in a layout.
    QList<QWidget *> cards{statusBanner(c, gpu), nvidiaCard(c, gpu)};
    if (gpu.hasAmdGpu())
        cards.append(amdCard(c, gpu));
    if (gpu.hasIntelGpu())
        cards.append(intelCard(c, gpu));
    if (gpu.hasAppleGpu())
        cards.append(appleCard(c, gpu));
    return cards;
}

void openGuideLink(const QString &link)
{
    // Strict mode makes a malformed link an invalid QUrl instead of repairing it, so the opener is
    // asked about the link as it was configured.
    const QUrl url(link, QUrl::StrictMode);
    SystemOpener *opener = Platform::instance().opener.get();
    // Without an opener on this platform, or when it declines the address, the click does nothing.
    if (!opener || !opener->canOpenUrl(url))
        return;
    // A click handler cannot await, so the task is handed over to run by itself.
    fireAndForget(opener->openUrl(url));
}

} // namespace GpuCards

QWidget *createGpuEnvPage(ProviderContainer &container, QWidget *parent)
{
    auto *page = new EnvironmentSectionPage(container, parent);
    page->setObjectName(MCPDebugKeys::gpuEnvPage());
    // The builder receives a record and a refresh callback, and passes that callback on to the
    // content for its retry action. It captures the container by reference and can run long after
    // this function has returned, so the container must outlive the page.
    bindEnvironmentSection<GpuEnvironment>(
        page, gpuEnvironmentProvider, 3, [&container](const GpuEnvironment &gpu, const std::function<void()> &refresh) {
            QWidget *content = EnvironmentSectionView::content(
                QStringLiteral("monitor"),
                EnvironmentSectionView::text(container, "environment.gpu.title", "GPU 环境检测"),
                EnvironmentSectionView::text(
                    container, "environment.gpu.subtitle",
                    "检测 NVIDIA / AMD / Intel / Apple Silicon 显卡、驱动及加速运行时环境，图片处理、OCR、AI 推理等插件均可受益于 GPU 加速"),
                EnvironmentSectionView::text(container, "environment.retry", "重新检测"), {},
                GpuCards::sectionCards(container, gpu), refresh, 2);
            return content;
        });
    return page;
}
