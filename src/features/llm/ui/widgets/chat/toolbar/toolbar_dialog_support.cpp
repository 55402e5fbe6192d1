#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"

#include "core/i18n/language_providers.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QPushButton>

#include <memory>

namespace toolbar_dialogs {

QString uiText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

I18nService i18nOf(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    return service ? *service : I18nService();
}

QCoro::Task<> waitUntilFinished(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    if (dialog->isVisible()) {
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(finished);
    }
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<bool> confirmed(std::function<ResponsiveDialog *(AppDialog::Done)> open)
{
    auto answer = std::make_shared<std::optional<bool>>();
    QPointer<QDialog> dialog = open([answer](std::optional<bool> value) { *answer = value; });
    auto waiting = waitUntilFinished(dialog);
    co_await std::move(waiting);
    co_return answer->value_or(false);
}

QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key)
{
    auto *button = new QPushButton(label, parent);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

}  // namespace toolbar_dialogs
