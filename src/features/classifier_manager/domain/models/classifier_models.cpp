/*
 * Holds the value logic of the classifier's labels, categories, review items and form state. Form
 * rows become LabelNode values through toLabelNode, and form changes are made by copying a state,
 * so an existing state is not altered.
 */
#include "features/classifier_manager/domain/models/classifier_models.h"

#include <QtCore/QUuid>

QString LabelNode::displayPath() const
{
    return parent.isEmpty() ? name : parent + QStringLiteral(" / ") + name;
}

QString EmbeddingModelRef::label() const
{
    const QString display = displayName.trimmed();
    if (!display.isEmpty())
        return display;
    const QString model = modelName.trimmed();
    if (!model.isEmpty())
        return model;
    return id;
}

QStringList CategoryEntry::labelIds() const
{
    QStringList ids;
    ids.reserve(labels.size());
    for (const LabelNode &label : labels)
        ids.append(label.id);
    return ids;
}

QString ReviewItem::labelDisplay() const
{
    QStringList names;
    names.reserve(labels.size());
    for (const LabelNode &label : labels)
        names.append(label.name);
    return names.join(QStringLiteral(", "));
}

QString formatReviewSubmitTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    const QChar zero(u'0');
    // Width 2 with a zero as fill turns month 3 into "03" and minute 7 into "07".
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero)
        .arg(clock.hour(), 2, 10, zero)
        .arg(clock.minute(), 2, 10, zero);
}

LabelFormState LabelFormState::create()
{
    return LabelFormState{QUuid::createUuid().toString(QUuid::WithoutBraces), QString(), QString(), 1};
}

LabelFormState LabelFormState::copyWith(const QString &newName) const
{
    // The id stays the same, so a renamed row is still the same label.
    LabelFormState next = *this;
    next.name = newName;
    return next;
}

LabelNode LabelFormState::toLabelNode() const
{
    // Trims but does not check: callers test isValid first, or a blank id or name passes through.
    return LabelNode{id.trimmed(), name.trimmed(), parent.trimmed(), level};
}

CategoryFormState CategoryFormState::initial()
{
    CategoryFormState state;
    state.labels = {LabelFormState::create()};
    state.sampleTexts = {QString()};
    return state;
}

CategoryFormState CategoryFormState::copyWith(const Changes &changes) const
{
    CategoryFormState next = *this;
    // An unset field means "keep the old value", so a change names only what it touches.
    if (changes.labels)
        next.labels = *changes.labels;
    if (changes.sampleTexts)
        next.sampleTexts = *changes.sampleTexts;
    if (changes.shared)
        next.shared = *changes.shared;
    if (changes.isSubmitting)
        next.isSubmitting = *changes.isSubmitting;
    // An unset errorMessage already means "keep", so removing the error needs its own flag; the
    // flag wins when both are given.
    if (changes.clearError)
        next.errorMessage.reset();
    else if (changes.errorMessage)
        next.errorMessage = changes.errorMessage;
    return next;
}
