#pragma once

#include "features/auth/domain/models/auth_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class ProviderContainer;
class QWidget;

// The account flows the user menu starts. Each reports its outcome through
// application feedback and, after every await, goes on only while the
// widget that started it is still there.
namespace UserMenuAccountDialogs {

// The login dialog without its own announcement; the menu announces the
// certificate summary of the login instead.
void showLoginDialog(ProviderContainer &container, QWidget *context);
// Logs out (or out for an account switch); false when refused, with the
// error notice already shown.
QCoro::Task<bool> logout(ProviderContainer &container, QWidget *context, LogoutMode mode);
QCoro::Task<> switchAccountWithReauthentication(ProviderContainer &container, QWidget *context);
void confirmUnbindDevice(ProviderContainer &container, QWidget *context);
QCoro::Task<> showProfileManager(ProviderContainer &container, QWidget *context);
// Asks for the typed name, then deletes; closes manager on success.
void deleteLocalProfile(ProviderContainer &container, QWidget *manager, const LocalProfileSummary &profile);
QCoro::Task<> switchSpace(ProviderContainer &container, QWidget *context, QString spaceId, QString label);

QString profileDisplayName(ProviderContainer &container, const LocalProfileSummary &profile);
QString profileSecondaryLabel(ProviderContainer &container, const LocalProfileSummary &profile);

} // namespace UserMenuAccountDialogs
