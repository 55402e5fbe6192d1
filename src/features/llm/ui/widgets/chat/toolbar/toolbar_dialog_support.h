#pragma once

#include "core/state/providers.h"
#include "core/i18n/i18n_service.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QPushButton;

// Shared pieces of the chat toolbar's dialogs and pages.
namespace toolbar_dialogs {

QString uiText(ProviderContainer &container, const char *key, const char *fallback = "", const TrArgs &args = {});
I18nService i18nOf(ProviderContainer &container);

// Waits until the open dialog has finished, then deletes it. Delete-on-close
// is turned off first: a dialog deleted on close never resumes its waiter.
QCoro::Task<> waitUntilFinished(QPointer<QDialog> dialog);

// Opens one of AppDialog's questions and waits: true only for an explicit confirm.
QCoro::Task<bool> confirmed(std::function<ResponsiveDialog *(AppDialog::Done)> open);

QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key = {});

}  // namespace toolbar_dialogs
