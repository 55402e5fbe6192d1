#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"

#include <QCoro/QCoroTask>

#include <optional>

#include <QtCore/QString>
#include <QtGui/QColor>

class QLabel;
class QWidget;

// Helpers the run workspace's sections share.
namespace run_workspace {

I18nService i18nOf(ProviderContainer &container);
QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {});
QColor toneColor(Tone tone, const QWidget *widget);
// A word-wrapped label in small type.
QLabel *smallLabel(const QString &text, const QColor &color, QWidget *parent);
// One row: a small icon in the primary colour and the text in bold, cut with an ellipsis.
QWidget *sectionTitle(const QString &icon, const QString &text, QWidget *parent);
// The current project once it no longer loads; a failed load is rethrown.
QCoro::Task<std::optional<ChatProject>> awaitCurrentProject(ProviderContainer &container);

} // namespace run_workspace
