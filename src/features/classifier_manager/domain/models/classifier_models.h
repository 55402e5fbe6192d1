#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One label of a category.
struct LabelNode
{
    QString id;
    QString name;
    // Parent path; empty for a top-level label.
    QString parent;
    int level = 1;

    // "parent / name", or the name alone without a parent.
    QString displayPath() const;
    bool operator==(const LabelNode &) const = default;
};

// The text-embedding model that vectorises a category's texts.
struct EmbeddingModelRef
{
    // Id of the chosen embedding provider entry.
    QString id;
    QString modelName;
    QString displayName;

    bool isValid() const { return !id.trimmed().isEmpty(); }
    // The trimmed display name, else the trimmed model name, else the id as given.
    QString label() const;
    bool operator==(const EmbeddingModelRef &) const = default;
};

struct CategoryEntry
{
    QList<LabelNode> labels;
    QStringList sampleTexts;
    EmbeddingModelRef embeddingModel;
    bool shared = false;

    QStringList labelIds() const;
    bool operator==(const CategoryEntry &) const = default;
};

// A category that someone shared, waiting for this user's review.
struct ReviewItem
{
    QString id;
    QString submitter;
    QList<LabelNode> labels;
    QStringList sampleTexts;
    EmbeddingModelRef embeddingModel;
    QDateTime submittedAt;

    // The label names joined with ", ".
    QString labelDisplay() const;
    bool operator==(const ReviewItem &) const = default;
};

// year-MM-dd HH:mm of the local date and time; the year is not padded.
QString formatReviewSubmitTime(const QDateTime &time);

// One label row of the category form.
struct LabelFormState
{
    QString id;
    QString name;
    QString parent;
    int level = 1;

    // A new row: a random (version 4) UUID, no name, no parent, level 1.
    static LabelFormState create();
    LabelFormState copyWith(const QString &newName) const;
    bool isValid() const { return !id.trimmed().isEmpty() && !name.trimmed().isEmpty(); }
    LabelNode toLabelNode() const;
    bool operator==(const LabelFormState &) const = default;
};

struct CategoryFormState
{
    QList<LabelFormState> labels;
    QStringList sampleTexts;
    std::optional<EmbeddingModelRef> embeddingModel;
    bool shared = false;
    bool isSubmitting = false;
    std::optional<QString> errorMessage;

    // One new label row, one empty text, no model, not shared, no error.
    static CategoryFormState initial();

    struct Changes
    {
        std::optional<QList<LabelFormState>> labels;
        std::optional<QStringList> sampleTexts;
        std::optional<bool> shared;
        std::optional<bool> isSubmitting;
        std::optional<QString> errorMessage;
        bool clearError = false;
    };
    // The model is always carried over.
    CategoryFormState copyWith(const Changes &changes) const;
    bool operator==(const CategoryFormState &) const = default;
};
