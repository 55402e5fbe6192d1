/*
 * Turns a failed load into a widget that stands in for the missing data. The error goes to
 * AccessBlock first; if that recognises it, a PermissionBlockedView is returned, otherwise a plain
 * panel with icon, title, public message and retry button is built. Both kinds run the same retry
 * callback and are children of the given parent, so Qt deletes them with it. Colours and texts are
 * read once while building, so a theme or language change needs a new view.
 */
#include "features/knowledge_base/ui/widgets/kb_load_error_view.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/access_block.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/icons/app_icons.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

QWidget *createKBLoadErrorView(QWidget *parent, ProviderContainer &container, const std::exception_ptr &error,
                               const QString &featureName, const QString &title, const QString &retryLabel,
                               const QString &keyPrefix, std::function<void()> retry)
{
    const std::optional<AccessBlock> block =
        AccessBlock::fromError(error, featureName, container.read(activeSpaceIdProvider));
    if (block) {
        // The blocked view takes a coroutine, so the plain callback is wrapped in one that ends as
        // soon as retry() returns; it does not wait for work that retry() starts.
        return new PermissionBlockedView(
            *block,
            [retry]() -> QCoro::Task<> {
                retry();
                co_return;
            },
            &container, parent);
    }
    const ThemeData &theme = ThemeContextX::of(parent);
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *panel = new QWidget(parent);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(12);
    // This stretch and the one after the button share the spare height, which keeps the parts
    // vertically centred.
    column->addStretch();
    auto *icon = new QLabel(panel);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), status.error, 48).pixmap(48, 48));
    column->addWidget(icon);
    auto *heading = new QLabel(title, panel);
    heading->setObjectName(keyPrefix + QStringLiteral("_error_title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, theme.colorScheme.onSurface, 1.0, 600));
    column->addWidget(heading);
    auto *message = new QLabel(publicErrorMessage(error), panel);
    message->setObjectName(keyPrefix + QStringLiteral("_error_message"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant));
    column->addWidget(message);
    auto *button = new QPushButton(retryLabel, panel);
    button->setObjectName(keyPrefix + QStringLiteral("_retry"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.onPrimary, 18));
    // The panel is the context object, so the connection ends with it. Moving retry is fine here,
    // because the branch that copies it has already returned. The callback must not be empty:
    // calling an empty std::function throws.
    QObject::connect(button, &QPushButton::clicked, panel, [retry = std::move(retry)] { retry(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch();
    return panel;
}
