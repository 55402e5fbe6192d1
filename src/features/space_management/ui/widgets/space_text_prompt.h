#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;
class ResponsiveDialog;

// One line of text of the space screens, at most 100 characters, focused at
// once. done gets the trimmed text, or nothing when cancelled; a blank text
// is refused unless allowEmpty. Its buttons are never default, so Enter
// stays with the field (and submits it).
struct SpaceTextPrompt
{
    QString key; // the dialog's name and the prefix of its controls' names
    QString title;
    QString label;
    QString initialValue;
    QString note;
    QString confirmLabel;
    bool allowEmpty = false;
};

ResponsiveDialog *showSpaceTextPrompt(ProviderContainer *container, QWidget *parent, const SpaceTextPrompt &prompt,
                                      std::function<void(std::optional<QString>)> done);
