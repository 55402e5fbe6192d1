/*
 * Shared building blocks for the thread dialogs: translated text, awaiting a dialog or a yes/no
 * question, and small themed widgets. The two dialog helpers turn Qt's finished signal into
 * something a coroutine can await. The widget helpers read their colours from the parent's theme
 * once, at creation, so a later theme change needs the widgets to be rebuilt.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <memory>
#include <optional>

namespace thread_dialogs {

QString localized(ProviderContainer &container, const QString &key, const QString &fallback, const TrArgs &args)
{
    return run_workspace::i18nOf(container).tr(key, fallback, args);
}

// A plain function and not a coroutine, so the dialog is opened during the call itself and not
// when the caller awaits the task. open() returns at once; the task gives the result when the
// dialog finishes.
QCoro::Task<int> runDialog(QPointer<ResponsiveDialog> dialog)
{
    if (!dialog)
        return awaitDialogFinished(nullptr);
    dialog->open();
    return awaitDialogFinished(dialog.data());
}

QCoro::Task<bool> askConfirmation(QWidget *parent, ProviderContainer &container, QString titleKey, QString message,
                                  QString confirmKey, QString confirmObjectName, bool danger)
{
    // Shared by the callback and this coroutine, so the callback has a valid place to write
    // however long the dialog keeps it. It stays empty until an answer comes, and an empty value
    // counts as a no at the end.
    auto answer = std::make_shared<std::optional<bool>>();
    const auto done = [answer](std::optional<bool> value) { *answer = value; };
    const QString title = localized(container, titleKey);
    const QString confirmLabel = localized(container, confirmKey);
    const QString cancelLabel = localized(container, QStringLiteral("common.cancel"), QStringLiteral("取消"));
    // The two calls take their arguments in a different order: the callback stands before both
    // labels in the first, and between them in the second.
    QPointer<ResponsiveDialog> dialog =
        danger ? AppDialog::confirmDanger(parent, title, message, done, confirmLabel, cancelLabel, confirmObjectName)
               : AppDialog::confirm(parent, title, message, confirmLabel, done, cancelLabel, confirmObjectName);
    // A dialog that is missing or not visible would leave the wait below without a finished
    // signal, so it is skipped and the answer is read directly.
    if (dialog && dialog->isVisible()) {
        // Keeps the dialog from deleting itself on close while its signal is awaited; in exchange
        // it has to be deleted here. The second null test covers a dialog destroyed by then, for
        // example with its parent.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(finished);
        if (dialog)
            dialog->deleteLater();
    }
    co_return answer->value_or(false);
}

QToolButton *textButton(QWidget *parent, const QString &text, const QString &icon, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(parent).colorScheme.primary, 18));
    return button;
}

QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &tooltip, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setIcon(AppIcons::icon(icon, ThemeContextX::of(parent).colorScheme.onSurfaceVariant, 20));
    return button;
}

QLabel *centredNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(ThemeContextX::of(parent).colorScheme.onSurfaceVariant.name()));
    return label;
}

// The layout must already be installed on a widget, which becomes the parent of the ring. Three
// items are added, a stretch on either side of the ring, so removing the ring alone leaves both
// stretches behind.
void placeLoadingRing(QVBoxLayout *layout, const QString &name)
{
    QWidget *list = layout->parentWidget();
    auto *ring = new ProgressRing(ThemeContextX::of(list).colorScheme.primary, 32, 3, list);
    ring->setObjectName(name);
    layout->addStretch();
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch();
}

QLabel *placeCentredNote(QVBoxLayout *layout, const QString &text, const QString &name)
{
    QLabel *note = centredNote(text, layout->parentWidget());
    note->setObjectName(name);
    layout->addStretch();
    layout->addWidget(note);
    layout->addStretch();
    return note;
}

QWidget *chip(const QString &text, QWidget *parent, const QColor &dot)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *box = new QWidget(parent);
    box->setObjectName(MCPDebugKeys::threadDialogChip());
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#thread_dialog_chip { border: 1px solid %1; border-radius: 10px; }")
                           .arg(theme.colorScheme.outlineVariant.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    // An invalid colour gives a chip without a dot. The 8 pixel square with a radius of 4 appears
    // as a circle.
    if (dot.isValid()) {
        auto *mark = new QLabel(box);
        mark->setObjectName(MCPDebugKeys::threadDialogChipDot());
        mark->setFixedSize(8, 8);
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(dot.name()));
        // Keeps the full colour readable, since name() in the style above drops the alpha part.
        mark->setProperty("dotColor", dot);
        row->addWidget(mark);
    }
    auto *label = new QLabel(text, box);
    QFont font = label->font();
    // Slightly smaller than the normal text: 10 points become 9.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    row->addWidget(label);
    return box;
}

} // namespace thread_dialogs
