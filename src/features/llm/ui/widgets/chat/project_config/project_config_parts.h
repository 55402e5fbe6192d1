#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

// What the pickers, the goal control and the chat settings share.
namespace project_config {

QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {});

// A picker's title row: icon, one-line title, then select all and clear all
// (each shown by its owner as the selection allows).
class PickerTitle final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerTitle)

public:
    PickerTitle(ProviderContainer &container, const QString &icon, const QString &title, const QString &keyPrefix,
                QWidget *parent = nullptr);
    ~PickerTitle() override;

    QPushButton *selectAll() const { return m_selectAll; }
    QPushButton *clearAll() const { return m_clearAll; }

private:
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clearAll = nullptr;
};

// An icon of the given colour and size as a fixed-size label.
QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent);
// A small rounded label at most maxWidth wide, cut with an ellipsis.
QLabel *chipLabel(const QString &text, int maxWidth, QWidget *parent);

} // namespace project_config
