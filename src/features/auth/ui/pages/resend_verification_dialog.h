#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;
class ResponsiveDialog;

// Asks for the address the verification mail goes to again. The send button
// closes only for a valid address and hands it over trimmed; cancel and a
// press outside hand over nothing.
ResponsiveDialog *openResendVerificationDialog(ProviderContainer &container, QWidget *parent,
                                               const QString &initialEmail,
                                               std::function<void(std::optional<QString>)> done);
