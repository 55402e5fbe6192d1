#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ResponsiveDialog;

// What the checkpoint, collaboration, inbox and memory history dialogs share.
namespace thread_dialogs {

QString localized(ProviderContainer &container, const QString &key, const QString &fallback = {},
                  const TrArgs &args = {});
// Opens the dialog and waits until it closes, then deletes it. Delete-on-close
// is turned off: a dialog gone before its queued finished never resumes the wait.
QCoro::Task<int> runDialog(QPointer<ResponsiveDialog> dialog);
// AppDialog's confirm (or its danger form), awaited: true only for a confirm.
QCoro::Task<bool> askConfirmation(QWidget *parent, ProviderContainer &container, QString titleKey, QString message,
                                  QString confirmKey, QString confirmObjectName, bool danger = false);
// A flat button with text beside its icon in the primary colour.
QToolButton *textButton(QWidget *parent, const QString &text, const QString &icon, const QString &objectName);
// An icon-only button with a tooltip.
QToolButton *iconButton(QWidget *parent, const QString &icon, const QString &tooltip, const QString &objectName);
// A centred label in the muted colour, word-wrapped.
QLabel *centredNote(const QString &text, QWidget *parent);
// A list's only content, centred in its column: a loading ring named name, or a note.
void placeLoadingRing(QVBoxLayout *layout, const QString &name);
QLabel *placeCentredNote(QVBoxLayout *layout, const QString &text, const QString &name);
// A small rounded chip with an optional dot of the given colour in front.
QWidget *chip(const QString &text, QWidget *parent, const QColor &dot = {});

} // namespace thread_dialogs
