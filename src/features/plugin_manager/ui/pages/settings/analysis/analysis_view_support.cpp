/*
 * Builds the small widgets, dialog parts and notices that the analysis views are put together
 * from. The functions keep no state of their own: what they need comes in as the container, a
 * parent widget or a layout, and the widgets they make are owned through the Qt parent tree. An
 * import dialog joins two of them: addImportFileRow makes the path box and fills it from the
 * platform picker, and addImportButtons reads that same box when the user confirms. Work that ends
 * later, such as a file pick or a delete confirmation, holds a QPointer and does nothing if its
 * widget is gone by then.
 */
#include "features/plugin_manager/ui/pages/settings/analysis/analysis_view_support.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace analysis_view {

// The key is read as Latin-1, so keep keys plain ASCII; the fallback is already a QString and may
// hold any script.
QString text(ProviderContainer &container, const char *key, const QString &fallback)
{
    return i18n::tr(&container, QString::fromLatin1(key), fallback);
}

QPushButton *button(QWidget *parent, const QString &label, const QString &icon, const char *variant)
{
    auto *b = new QPushButton(label, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    // Only the exact word "filled" gets the onPrimary icon colour; any other variant, "tonal"
    // included, gets primary. The colour is read once, while the button is built.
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

// The field may arrive without a parent. From here box owns it and deletes it with itself, so the
// caller keeps only a borrowed pointer. As the caption's buddy, the field also takes the focus
// when a mnemonic in the caption is used.
QWidget *captioned(QWidget *parent, const QString &label, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label, box);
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
    // The row has no parent until addLayout hands it to the column. Equal stretch shares the width
    // left after the gap: in a column 412 wide each widget gets (412 - 12) / 2 = 200, unless a
    // minimum size asks for more.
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

// body is the caller's own pointer, passed by reference so that it names the new widget
// afterwards; null means nothing has been shown yet. next must be a real widget, and nobody else
// may delete body, since the next call still uses it.
void replaceBody(QVBoxLayout *layout, QWidget *&body, QWidget *next)
{
    if (body) {
        layout->removeWidget(body);
        body->hide();
        // Deletion waits for the event loop because the call may come from a signal of a widget
        // inside the old body. Hiding it first keeps it from showing beside its successor in the
        // meantime.
        body->deleteLater();
    }
    body = next;
    layout->addWidget(body, 1);
}

QLineEdit *addImportFileRow(ProviderContainer &container, QWidget *content, QVBoxLayout *column, const QString &prefix)
{
    auto *row = new QHBoxLayout;
    auto *path = new QLineEdit;
    path->setObjectName(prefix + QStringLiteral("-path"));
    path->setReadOnly(true);
    path->setPlaceholderText(text(container, "plugin_manager.analysis.no_file", QStringLiteral("未选择文件")));
    row->addWidget(
        captioned(content, text(container, "plugin_manager.analysis.import_file", QStringLiteral("导入文件")), path),
        1);
    auto *pick = button(content, text(container, "plugin_manager.analysis.select_file", QStringLiteral("Select file")),
                        QStringLiteral("attach_file"), "outlined");
    pick->setObjectName(prefix + QStringLiteral("-pick"));
    row->addWidget(pick, 0, Qt::AlignBottom);
    column->addLayout(row);
    // The pick can outlast the dialog, so the coroutine gets a pointer that turns null when the
    // box is destroyed.
    QPointer<QLineEdit> field(path);
    QObject::connect(pick, &QPushButton::clicked, path, [field] {
        FilePicker *picker = Platform::instance().filePicker.get();
        if (!picker)
            return;
        // Picker and field are passed as arguments, not captured: the lambda object dies at the
        // end of this statement, while a coroutine keeps copies of its parameters in its frame
        // across the co_await.
        fireAndForget([](FilePicker *picker, QPointer<QLineEdit> field) -> QCoro::Task<> {
            auto pick = picker->pickFile(FilePickRequest({QStringLiteral("txt")}));
            std::optional<QString> chosen = co_await pick;
            // An absent result is a cancelled pick and leaves an earlier choice in place; a null
            // field means the dialog went away while the picker was open.
            if (chosen && field)
                field->setText(*chosen);
        }(picker, field));
    });
    return path;
}

QLabel *styledLabel(const QString &value, const TextStyle &style, const QColor &color, QWidget *parent,
                    const QString &extraCss)
{
    auto *label = new QLabel(value, parent);
    label->setStyleSheet(ThemeContextX::textCss(style, color) + extraCss);
    return label;
}

QLabel *hint(QWidget *parent, const QString &message)
{
    auto *label = new QLabel(message, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.bodySmall,
                                                ThemeContextX::semantic(parent).textSecondary));
    return label;
}

void warnImportFileRequired(ProviderContainer &container)
{
    ScaffoldMessengerX::showWarning(container, text(container, "plugin_manager.dictionary.import_file_required",
                                                    QStringLiteral("请选择要导入的文件")));
}

ResponsiveDialog *newDialog(QWidget *parent, const QString &name, const QString &title, bool barrierDismissible)
{
    auto *dialog = new ResponsiveDialog(parent, barrierDismissible);
    dialog->setObjectName(name);
    dialog->setTitle(title);
    return dialog;
}

// Confirm is returned unconnected and does not close the dialog by itself, so the caller can check
// the input first and keep the dialog open when it is refused.
QPushButton *addDialogButtons(ProviderContainer &container, ResponsiveDialog *dialog, const QString &confirmLabel,
                              const QString &confirmName)
{
    auto *cancel =
        button(dialog, text(container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), {}, "text");
    auto *confirm = button(dialog, confirmLabel, {}, "filled");
    confirm->setObjectName(confirmName);
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return confirm;
}

void addImportButtons(ProviderContainer &container, ResponsiveDialog *dialog, QLineEdit *path,
                      const QString &confirmName, std::function<void(const QString &path)> onImport)
{
    QPushButton *confirm = addDialogButtons(
        container, dialog, text(container, "plugin_manager.analysis.import", QStringLiteral("Import")), confirmName);
    // The handler keeps a bare pointer to the container, which therefore has to outlive the
    // dialog.
    ProviderContainer *c = &container;
    QObject::connect(confirm, &QPushButton::clicked, dialog, [c, dialog, path, onImport = std::move(onImport)] {
        const QString chosen = path->text();
        if (chosen.isEmpty()) {
            warnImportFileRequired(*c);
            return;
        }
        // Closed first; its fields go only on the next pass, so onImport may still read them.
        dialog->accept();
        onImport(chosen);
    });
}

ResponsiveDialog *confirmDelete(QWidget *parent, ProviderContainer &container, const QString &title,
                                const QString &message, const QString &confirmName, std::function<void()> onConfirmed)
{
    // Callers may capture their view as a bare pointer in onConfirmed. The guard turns null once
    // parent is destroyed, so pass the object that the callback uses as parent. An answer without
    // a value counts as no.
    QPointer<QWidget> guard(parent);
    return AppDialog::confirmDanger(
        parent, title, message,
        [guard, onConfirmed = std::move(onConfirmed)](std::optional<bool> confirmed) {
            if (guard && confirmed.value_or(false))
                onConfirmed();
        },
        text(container, "plugin_manager.analysis.delete", QStringLiteral("删除")),
        text(container, "plugin_manager.analysis.cancel", QStringLiteral("取消")), confirmName);
}

void showLoadFailure(ProviderContainer &container, const std::exception_ptr &error)
{
    ScaffoldMessengerX::showError(container, publicErrorMessage(error));
}

} // namespace analysis_view
