/*
 * Shows how many pictures are loaded and selected, with buttons to add pictures and to select or
 * clear all of them. The bar stores no counts: its owner passes them to setCounts(), which
 * rewrites the label and switches the first button between its two texts. Clicks are just passed
 * on as signals, so the bar looks the same until the owner calls setCounts() again. The count box
 * and the button box are built once, and arrange() moves them between one and two grid rows.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_toolbar.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

// The count label and the select-all button start without text; the first setCounts() call fills
// them.
StitchToolbar::StitchToolbar(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchToolbar());
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the border off the child widgets, so the selector has to
    // equal the name set above.
    setStyleSheet(
        QStringLiteral("#stitch_toolbar { border-bottom: 1px solid %1; }").arg(cssColor(theme.divider.color)));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(16, 10, 16, 10);
    m_grid->setSpacing(8);

    m_countBox = new QWidget(this);
    auto *countRow = new QHBoxLayout(m_countBox);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(8);
    countRow->addWidget(makeIconLabel(QStringLiteral("photo_library"), theme.colorScheme.primary, 20, m_countBox));
    m_count = makeTextLabel({}, theme.textTheme.titleSmall, theme.colorScheme.onSurface, m_countBox);
    m_count->setObjectName(MCPDebugKeys::stitchImageCount());
    countRow->addWidget(m_count);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    // Buttons join the row in the order of the wire() calls, behind the stretch that pushes them
    // to the right.
    const auto wire = [this](QPushButton *button, const char *name, void (StitchToolbar::*signal)()) {
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, signal);
        m_buttons->layout()->addWidget(button);
    };
    m_selectAll = makeTextButton({}, QStringLiteral("select_all"), theme.colorScheme.primary, m_buttons);
    wire(m_selectAll, "stitch_select_all", &StitchToolbar::toggleAllRequested);
    m_addImage = makeOutlinedButton(
        i18n::tr(&container, QStringLiteral("image_tools.stitch.add_image"), QStringLiteral("添加图片")),
        QStringLiteral("add_photo_alternate"), theme, m_buttons);
    wire(m_addImage, "stitch_add_image", &StitchToolbar::addImagesRequested);
    m_addFolder = makeOutlinedButton(
        i18n::tr(&container, QStringLiteral("image_tools.stitch.add_folder"), QStringLiteral("添加文件夹")),
        QStringLiteral("create_new_folder"), theme, m_buttons);
    wire(m_addFolder, "stitch_add_folder", &StitchToolbar::addFolderRequested);
    arrange();
}

StitchToolbar::~StitchToolbar() = default;

// With 5 pictures and 2 selected the built-in texts give "5 张图片 (已选择 2)"; with all 5 selected the
// bracket is left out.
void StitchToolbar::setCounts(int total, int selected)
{
    QString count = i18n::tr(&m_container, QStringLiteral("image_tools.common.image_count"),
                             QStringLiteral("{count} 张图片"), {{QStringLiteral("count"), total}});
    if (selected != total)
        count += QStringLiteral(" (")
                 + i18n::tr(&m_container, QStringLiteral("image_tools.common.selected_count"),
                            QStringLiteral("已选择 {count}"), {{QStringLiteral("count"), selected}})
                 + QLatin1Char(')');
    m_count->setText(count);
    // An empty list has 0 of 0 selected; the test on total keeps that from counting as everything
    // selected.
    const bool all = total > 0 && selected == total;
    m_selectAll->setText(
        all ? i18n::tr(&m_container, QStringLiteral("image_tools.common.deselect_all"), QStringLiteral("取消全选"))
            : i18n::tr(&m_container, QStringLiteral("image_tools.common.select_all"), QStringLiteral("全选")));
    m_selectAll->setIcon(AppIcons::icon(all ? QStringLiteral("deselect") : QStringLiteral("select_all"),
                                        m_theme.colorScheme.primary, 18));
}

void StitchToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StitchToolbar::arrange()
{
    const bool narrow = AppLayoutConstraints::isCompact(width());
    // Both boxes leave the grid first, so neither keeps its old cell when the row count changes.
    m_grid->removeWidget(m_countBox);
    m_grid->removeWidget(m_buttons);
    m_grid->addWidget(m_countBox, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (narrow)
        m_grid->addWidget(m_buttons, 1, 0);
    else
        m_grid->addWidget(m_buttons, 0, 1);
    // Both stretches are set on each pass, as the grid would otherwise keep those of the other
    // arrangement.
    m_grid->setColumnStretch(0, narrow ? 1 : 0);
    m_grid->setColumnStretch(1, narrow ? 0 : 1);
}
