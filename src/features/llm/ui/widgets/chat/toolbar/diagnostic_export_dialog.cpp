/*
 * Asks for the parts of a diagnostic report with three checkboxes and returns the flags as they
 * stood when confirm was pressed. The checkboxes write into one shared options object. The confirm
 * handler copies that object into a second shared slot, and the coroutine reads the slot after the
 * dialog has finished. Any close that bypasses the confirm handler leaves the slot empty, and that
 * emptiness is the cancelled result.
 */
#include "features/llm/ui/widgets/chat/toolbar/diagnostic_export_dialog.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <memory>

using toolbar_dialogs::uiText;

QCoro::Task<std::optional<DiagnosticExportOptions>> DiagnosticExportDialog::show(QWidget *parent,
                                                                                 ProviderContainer &container)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(MCPDebugKeys::diagnosticExportDialog());
    dialog->setTitle(uiText(container, "llm.diagnostic_export.title"));
    auto *content = new QWidget;
    // Caps the width at 520 and goes narrower when the window has less room: an available width of
    // 400 gives 400, one of 900 gives 520. Without a parent, null is passed on instead of being
    // dereferenced.
    content->setFixedWidth(std::min(520, ResponsiveDialog::contentWidthFor(parent ? parent->window() : nullptr)));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *description = new QLabel(uiText(container, "llm.diagnostic_export.description"), content);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addSpacing(8);

    // Held by shared pointer because the checkbox and confirm handlers keep their own reference to
    // it while the coroutine is suspended.
    auto options = std::make_shared<DiagnosticExportOptions>(DiagnosticExportOptions{true, true, false});
    QPushButton *confirm = nullptr;
    // The pointer to member lets one lambda serve all three flags. It captures locals by
    // reference, so it may only be called here, before the wait; the handler it connects captures
    // by value instead.
    const auto row = [&](const char *key, const char *label, bool DiagnosticExportOptions::*flag,
                         const char *subtitle = nullptr) {
        auto *box = new QCheckBox(uiText(container, label), content);
        box->setObjectName(QString::fromLatin1(key));
        // Set before the connect below, so the starting state does not run the toggle handler.
        box->setChecked((*options).*flag);
        column->addWidget(box);
        if (subtitle) {
            auto *line = new QLabel(uiText(container, subtitle), content);
            line->setWordWrap(true);
            line->setContentsMargins(26, 0, 0, 4);
            line->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(content).textTheme.bodySmall,
                                                       ThemeContextX::of(content).colorScheme.onSurfaceVariant));
            column->addWidget(line);
        }
        QObject::connect(box, &QCheckBox::toggled, content, [options, flag, box](bool on) {
            (*options).*flag = on;
            // The confirm button is created after the rows, so it is looked up by object name at
            // the time of the toggle. Clearing the last ticked box disables it, and ticking one
            // enables it again.
            if (QPushButton *button = box->window()->findChild<QPushButton *>(MCPDebugKeys::diagnosticExportConfirm()))
                button->setEnabled(options->any());
        });
    };
    row("diagnostic-export-visible-messages", "llm.diagnostic_export.visible",
        &DiagnosticExportOptions::includeVisibleMessages);
    row("diagnostic-export-execution-state", "llm.diagnostic_export.execution",
        &DiagnosticExportOptions::includeExecutionState);
    row("diagnostic-export-internal-trace", "llm.diagnostic_export.trace",
        &DiagnosticExportOptions::includeInternalTrace, "llm.diagnostic_export.trace_desc");

    const StatusVisualTheme status = ThemeContextX::statusVisual(content);
    auto *warning = new QLabel(uiText(container, "llm.diagnostic_export.warning_redacted"), content);
    warning->setObjectName(MCPDebugKeys::diagnosticExportWarning());
    warning->setWordWrap(true);
    warning->setContentsMargins(12, 10, 12, 10);
    // The selector matches by object name, so the name set above has to stay equal to the one
    // written in this rule.
    warning->setStyleSheet(
        QStringLiteral("QLabel#diagnostic-export-warning { background: %1; color: %2; border-radius: 8px; }")
            .arg(status.warningContainer.name(), status.onWarningContainer.name()));
    column->addSpacing(8);
    column->addWidget(warning);

    auto *scroll = responsiveDialogScrollArea(dialog);
    scroll->setWidget(content);
    // Content shorter than the scroll area's maximum is shown in full, while taller content
    // scrolls: 300 against a maximum of 500 asks for 300, and 700 asks for 500.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), scroll->maximumHeight()));
    dialog->setContent(scroll);
    QPushButton *cancel = toolbar_dialogs::dialogButton(dialog, uiText(container, "common.cancel", "取消"), false,
                                                        MCPDebugKeys::diagnosticExportCancel());
    confirm = toolbar_dialogs::dialogButton(dialog, uiText(container, "llm.diagnostic_export.confirm"), true,
                                            MCPDebugKeys::diagnosticExportConfirm());
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    auto chosen = std::make_shared<std::optional<DiagnosticExportOptions>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Checks again that something is chosen, whatever state the button is in. The copy has to come
    // before accept, since accepting finishes the dialog and the waiting coroutine then reads the
    // slot.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, chosen, options] {
        if (!options->any())
            return;
        *chosen = *options;
        dialog->accept();
    });
    dialog->open();
    auto waiting = awaitDialogFinished(dialog.data());
    co_await std::move(waiting);
    // Taken from the shared slot and not from the dialog, so it does not matter whether the dialog
    // still exists here.
    const std::optional<DiagnosticExportOptions> result = *chosen;
    co_return result;
}
