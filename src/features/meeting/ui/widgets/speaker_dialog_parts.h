#pragma once

#include <QtWidgets/QPushButton>

// What the speaker management and registration dialogs share.
namespace speaker_dialog_parts {

inline QPushButton *actionButton(QWidget *parent, const QString &label, const QString &key, const char *variant)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    button->setProperty("variant", QString::fromLatin1(variant));
    return button;
}

} // namespace speaker_dialog_parts
