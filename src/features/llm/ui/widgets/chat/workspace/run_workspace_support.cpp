/*
 * Looks up translations, turns tones into theme colours, builds small styled labels and waits for
 * the current project on behalf of the workspace's widgets. The functions keep no state: data
 * comes from the container, and the theme from the widget passed in. Colours are written into
 * style sheets and pixmaps when a label is made, so a label that already exists keeps its old
 * colours until it is built again.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include "core/async/next_pass.h"
#include "core/i18n/language_providers.h"
#include "core/state/provider_awaiters.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_project_provider.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace run_workspace {

// While the provider has no service to give, a default-constructed one is returned, so callers
// need no check for absence.
I18nService i18nOf(ProviderContainer &container)
{
    const std::optional<I18nService> i18n = container.read(effectiveI18nProvider);
    return i18n ? *i18n : I18nService();
}

// Both literals are decoded as UTF-8, since the fallbacks hold Chinese text that a Latin-1
// conversion would garble.
QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// There is no default branch, so a compiler can warn when a new tone is not handled. The primary
// tone leaves the switch for the final return, which also catches a value outside the enum.
QColor toneColor(Tone tone, const QWidget *widget)
{
    const ThemeData &theme = ThemeContextX::of(widget);
    switch (tone) {
    case Tone::success:
        return ThemeContextX::statusVisual(widget).success;
    case Tone::warning:
        return ThemeContextX::statusVisual(widget).warning;
    case Tone::error:
        return theme.colorScheme.error;
    // A theme may leave this colour unset; an invalid QColor would not give the intended text
    // colour, so the normal surface text colour steps in.
    case Tone::muted:
        return theme.colorScheme.onSurfaceVariant.isValid() ? theme.colorScheme.onSurfaceVariant
                                                            : theme.colorScheme.onSurface;
    case Tone::primary:
        break;
    }
    return theme.colorScheme.primary;
}

QLabel *smallLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.bodySmall, color));
    return label;
}

// The row belongs to the parent but is put in no layout; the caller places it.
QWidget *sectionTitle(const QString &icon, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *glyph = new QLabel(row);
    // The pixel ratio keeps the 16 pixel icon sharp on scaled screens.
    glyph->setPixmap(AppIcons::pixmap(icon, theme.colorScheme.primary, 16, row->devicePixelRatioF()));
    layout->addWidget(glyph);
    auto *label = new ElidingLabel(row);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelLarge, theme.colorScheme.onSurface, 1.0, 700));
    label->setFullText(text);
    // The label may cut the text, so the tooltip holds all of it.
    label->setToolTip(text);
    layout->addWidget(label, 1);
    return row;
}

QCoro::Task<std::optional<ChatProject>> awaitCurrentProject(ProviderContainer &container)
{
    // Always on a later pass, so a busy mark set before is drawn.
    co_await NextEventLoopPass();
    SettledValue<std::optional<ChatProject>> settled(container, currentProjectProvider);
    const AsyncValue<std::optional<ChatProject>> value = co_await std::move(settled);
    // Tested before the value: a failed load has no value and would otherwise pass for "no
    // project".
    if (value.hasError())
        std::rethrow_exception(value.error());
    // There are two ways to be empty, no value at all or a value that holds no project, and both
    // become nullopt.
    const std::optional<ChatProject> project = value.valueOrNull() ? *value.valueOrNull() : std::nullopt;
    co_return project;
}

} // namespace run_workspace
