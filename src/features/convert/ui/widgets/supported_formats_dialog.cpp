/*
 * Builds a dialog listing format names as chips, opens it without blocking and hands it back to
 * the caller. The number of categories, not of groups, picks the layout: below two, the first
 * group is shown alone; from two on, each category gets a tab and a page. The hint and the close
 * button follow in both cases.
 */
#include "features/convert/ui/widgets/supported_formats_dialog.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// The holder belongs to parent and the chips to the holder. An empty list gives a holder without
// chips, which the tabbed layout relies on for a category that has no group.
QWidget *chipWrap(const QStringList &formats, const ThemeData &theme, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(MCPDebugKeys::supportedFormatsChips());
    auto *wrap = new WrapLayout(holder, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    const ColorScheme &scheme = theme.colorScheme;
    for (const QString &format : formats) {
        auto *chip = new QLabel(format, holder);
        chip->setObjectName(MCPDebugKeys::supportedFormatChip());
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 8px; padding: 4px 12px; }")
                                .arg(ThemeContextX::cssColor(scheme.surfaceContainerHigh),
                                     ThemeContextX::cssColor(scheme.onSurface),
                                     ThemeContextX::cssColor(scheme.outlineVariant)));
        wrap->addWidget(chip);
    }
    return holder;
}

} // namespace

ResponsiveDialog *showSupportedFormatsDialog(ProviderContainer &container, QWidget *context,
                                             const QList<QStringList> &formatGroups, const QString &hint,
                                             const QStringList &categories)
{
    // Checked before anything is created; constFirst below needs at least one group. Callers must
    // expect null here.
    if (formatGroups.isEmpty())
        return nullptr;
    const ThemeData &theme = ThemeContextX::of(context);
    // Parented to the whole window rather than to context itself; without a context the dialog has
    // no parent.
    auto *dialog = new ResponsiveDialog(context ? context->window() : nullptr);
    dialog->setObjectName(MCPDebugKeys::supportedFormatsDialog());
    dialog->setTitle(
        i18n::tr(&container, QStringLiteral("convert_tools.supported_formats.title"), QStringLiteral("支持的格式")));

    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no category the chips appear without a heading. Only the first group is used in this
    // branch, even if more were passed.
    if (categories.size() < 2) {
        if (categories.size() == 1) {
            auto *heading = new QLabel(categories.constFirst(), content);
            heading->setObjectName(MCPDebugKeys::supportedFormatsHeading());
            heading->setStyleSheet(
                ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 700));
            column->addWidget(heading);
            column->addSpacing(8);
        }
        column->addWidget(chipWrap(formatGroups.constFirst(), theme, content));
        column->addSpacing(16);
    } else {
        auto *tabs = new QTabBar(content);
        tabs->setObjectName(MCPDebugKeys::supportedFormatsTabs());
        tabs->setExpanding(false);
        auto *pages = new QStackedWidget(content);
        // One height for all pages, so the dialog does not change size when the tab changes.
        pages->setFixedHeight(200);
        // Tab and page are added in the same pass, so both have index i and the tab index can
        // drive the stack directly.
        for (qsizetype i = 0; i < categories.size(); ++i) {
            tabs->addTab(categories.at(i));
            auto *page = new QWidget(pages);
            auto *inset = new QVBoxLayout(page);
            inset->setContentsMargins(16, 16, 16, 16);
            // value(i) returns an empty list past the end, where at(i) would assert or read out of
            // bounds: three categories with two groups leave the third page empty. Groups beyond
            // the last category are not shown.
            inset->addWidget(chipWrap(formatGroups.value(i), theme, page));
            // Takes up the spare height so that a few chips stay at the top of the page.
            inset->addStretch();
            pages->addWidget(page);
        }
        // Connected after the tabs are added; no first sync is needed, since the bar and the stack
        // both start at index 0 once they have an entry.
        QObject::connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
        column->addWidget(tabs);
        column->addWidget(pages);
        column->addSpacing(12);
    }
    auto *hintLabel = new QLabel(hint, content);
    hintLabel->setObjectName(MCPDebugKeys::supportedFormatsHint());
    hintLabel->setWordWrap(true);
    hintLabel->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.bodySmall, ThemeContextX::semantic(context).textSecondary));
    column->addWidget(hintLabel);
    dialog->setContent(content);

    auto *close = new QPushButton(i18n::tr(&container, QStringLiteral("common.close"), QStringLiteral("关闭")), dialog);
    close->setObjectName(MCPDebugKeys::supportedFormatsClose());
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(close);
    // open() shows the dialog as window modal and returns immediately, so the caller gets it while
    // it is still on screen and can connect to its finished signal.
    dialog->open();
    return dialog;
}
