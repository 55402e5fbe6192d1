/*
 * Builds a dialog with one text field, opens it without waiting, and hands the outcome to a
 * callback. The submit handler and the finished handler share one optional that starts out unset:
 * only an accepted submit fills it, so closing the dialog in another way reports nothing. The
 * callback runs from the finished signal alone, so accepting and cancelling take the same path
 * out.
 */
#include "features/space_management/ui/widgets/space_text_prompt.h"

#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

ResponsiveDialog *showSpaceTextPrompt(ProviderContainer *container, QWidget *parent, const SpaceTextPrompt &prompt,
                                      std::function<void(std::optional<QString>)> done)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(prompt.key + QStringLiteral("_dialog"));
    // The dialog deletes itself once closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(prompt.title);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!prompt.label.isEmpty())
        column->addWidget(new QLabel(prompt.label, content));
    auto *field = new QLineEdit(prompt.initialValue, content);
    field->setObjectName(prompt.key + QStringLiteral("_field"));
    // The limit also cuts a longer initial value, and it counts characters before submit trims
    // them.
    field->setMaxLength(100);
    field->setAccessibleName(prompt.label.isEmpty() ? prompt.title : prompt.label);
    column->addWidget(field);
    if (!prompt.note.isEmpty()) {
        auto *note = new QLabel(prompt.note, content);
        note->setWordWrap(true);
        note->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(parent).textTheme.bodySmall,
                                                   ThemeContextX::semantic(parent).textTertiary));
        column->addWidget(note);
    }
    dialog->setContent(content);
    auto *cancel = new QPushButton(i18n::tr(container, QStringLiteral("common.cancel"), QStringLiteral("取消")));
    cancel->setObjectName(prompt.key + QStringLiteral("_cancel"));
    auto *confirm = new QPushButton(prompt.confirmLabel);
    confirm->setObjectName(prompt.key + QStringLiteral("_confirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    cancel->setAutoDefault(false);
    confirm->setAutoDefault(false);
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    auto result = std::make_shared<std::optional<QString>>();
    // Copied because prompt is a reference that may be gone by the time the user submits, after
    // this function has returned.
    const bool allowEmpty = prompt.allowEmpty;
    const auto submit = [dialog, field, result, allowEmpty] {
        const QString trimmed = field->text().trimmed();
        // "  Ann " is submitted as "Ann". "   " leaves the dialog open, unless allowEmpty is set,
        // when it is submitted as an empty string.
        if (trimmed.isEmpty() && !allowEmpty)
            return;
        *result = trimmed;
        dialog->accept();
    };
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)](int) {
        if (done)
            done(*result);
    });
    dialog->open();
    field->setFocus(Qt::OtherFocusReason);
    return dialog;
}
