/*
 * Builds the common pieces of the goal dialogs: muted captions, multi-line input fields and a
 * dialog frame with cancel and OK. A caller fills the frame's scroll area, connects its own
 * handler to the dialog's accepted signal, opens it and waits for it to finish.
 */
#include "features/llm/ui/widgets/chat/goals/goal_dialog_parts.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace goal_dialogs {

QLabel *caption(const QString &text, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant));
    return label;
}

QPlainTextEdit *textField(const QString &value, const QString &accessibleName, int minLines, int maxLines,
                          QWidget *parent)
{
    auto *edit = new QPlainTextEdit(value, parent);
    edit->setProperty("variant", QStringLiteral("input"));
    // Tab moves to the next field instead of inserting a tab character, so the form can be walked
    // by keyboard.
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(accessibleName);
    const int line = edit->fontMetrics().lineSpacing();
    // Both limits add 16 pixels to the text rows. With a line spacing of 17, two to four lines
    // give 50 to 84 pixels.
    edit->setMinimumHeight(line * minLines + 16);
    edit->setMaximumHeight(line * maxLines + 16);
    return edit;
}

// Returns the frame unopened and with an empty scroll area, so that callers can add content and
// connections before open().
GoalDialogFrame goalDialogFrame(QWidget *context, ProviderContainer &container, const QString &name,
                                const QString &title, const QString &cancelName, const QString &submitName)
{
    GoalDialogFrame frame;
    frame.dialog = new ResponsiveDialog(context, true);
    // Deleted after the wait: a sender deleted on close never resumes its waiter.
    frame.dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    frame.dialog->setObjectName(name);
    frame.dialog->setTitle(title);
    frame.scroll = responsiveDialogScrollArea(frame.dialog, 620);
    frame.dialog->setContent(frame.scroll);
    auto *cancel = new QPushButton(run_workspace::text(container, "common.cancel", "取消"), frame.dialog);
    cancel->setObjectName(cancelName);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    frame.dialog->addAction(cancel);
    frame.submit = new QPushButton(run_workspace::text(container, "common.ok", "确定"), frame.dialog);
    frame.submit->setObjectName(submitName);
    // As the default button it is pressed by Enter when the focused widget leaves that key to the
    // dialog.
    frame.submit->setDefault(true);
    QObject::connect(frame.submit, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    frame.dialog->addAction(frame.submit);
    return frame;
}

} // namespace goal_dialogs
