/*
 * Builds the small widgets that the analysis views share and swaps the body of a list view.
 * Colours come from the theme of the given parent at the time of the call, so a widget made here
 * keeps its icon colour until it is built again.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/analysis_view_support.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace analysis_view {

QString text(ProviderContainer &container, const char *key, const QString &fallback)
{
    return i18n::tr(&container, QString::fromLatin1(key), fallback);
}

QPushButton *button(QWidget *parent, const QString &label, const QString &icon, const char *variant)
{
    auto *b = new QPushButton(label, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    // The filled variant has the primary colour behind it, so its icon takes the contrasting
    // onPrimary; the other variants draw the icon in primary itself.
    const QColor color = qstrcmp(variant, "filled") == 0 ? ThemeContextX::of(parent).colorScheme.onPrimary
                                                         : ThemeContextX::of(parent).colorScheme.primary;
    if (!icon.isEmpty())
        b->setIcon(AppIcons::icon(icon, color, 18));
    return b;
}

QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &tooltip, bool danger)
{
    auto *b = new QToolButton(parent);
    const QColor color = danger ? ThemeContextX::statusVisual(parent).error
                                : ThemeContextX::of(parent).colorScheme.onSurfaceVariant;
    b->setIcon(AppIcons::icon(icon, color, 20));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    return b;
}

QWidget *captioned(QWidget *parent, const QString &label, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label, box);
    // The buddy link ties the caption to its field, so a mnemonic in the caption moves the focus
    // there.
    caption->setBuddy(field);
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

void addPair(QVBoxLayout *column, bool compact, QWidget *first, QWidget *second)
{
    if (compact) {
        column->addWidget(first);
        column->addWidget(second);
        return;
    }
    // Equal stretch factors give both widgets the same share of the width left after the spacing.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    column->addLayout(row);
}

QWidget *listPlaceholders()
{
    return AsyncValueShimmerX::placeholders([] { return new ShimmerCardTile(72); }, 3, true);
}

// The body is a reference to the caller's pointer and is updated here, so the next call finds the
// widget to remove. It may be null on the first call.
void replaceBody(QVBoxLayout *layout, QWidget *&body, QWidget *next)
{
    if (body) {
        layout->removeWidget(body);
        // Deletion waits for the event loop because the call may come from a signal of a button
        // inside the old body. Hiding it keeps it off the screen until then.
        body->hide();
        body->deleteLater();
    }
    body = next;
    layout->addWidget(body, 1);
}

void showLoadFailure(ProviderContainer &container, const std::exception_ptr &error)
{
    ScaffoldMessengerX::showError(container, publicErrorMessage(error));
}

} // namespace analysis_view
