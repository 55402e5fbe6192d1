#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

// What the chat toolbar's dialogs and pages share.
namespace toolbar_dialogs {

QString uiText(ProviderContainer &container, const char *key, const char *fallback = "", const TrArgs &args = {});
I18nService i18nOf(ProviderContainer &container);

// Opens one of AppDialog's questions and waits: true only for an explicit confirm.
QCoro::Task<bool> confirmed(std::function<ResponsiveDialog *(AppDialog::Done)> open);

QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key = {});

// The frame of a pushed full page: a surface background, a top bar with a
// back button, the title and a refresh button, and the column below it.
struct FullPageFrame
{
    QVBoxLayout *column;
    QToolButton *refresh;
};
FullPageFrame fullPageFrame(QWidget *page, ProviderContainer &container, const QString &pageKey, const QString &title,
                            const QString &backKey, const QString &refreshKey);

} // namespace toolbar_dialogs
