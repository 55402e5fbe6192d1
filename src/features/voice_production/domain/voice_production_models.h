#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// One voice production project as the service lists it.
struct VoiceProductionProject
{
    QString id;
    QString name;
    QString sourcePath;
    QString outputDir;

    bool operator==(const VoiceProductionProject &) const = default;
};

// How a source text is split into chapters; llm and vlm need an AI provider.
enum class SplitterMode { local, plugin, llm, vlm };

inline bool splitterModeNeedsProvider(SplitterMode mode)
{
    return mode == SplitterMode::llm || mode == SplitterMode::vlm;
}

// What the creation dialog asks the service for.
struct CreateVoiceProjectRequest
{
    QString name;
    // Empty in manual mode.
    QString sourcePath;
    QString outputDir;
    bool isManual = false;
    SplitterMode splitterMode = SplitterMode::local;
    bool autoSplitAfterCreate = true;
    std::optional<QString> providerId;

    bool operator==(const CreateVoiceProjectRequest &) const = default;
};

struct VoiceProjectPage
{
    QList<VoiceProductionProject> projects;
    int total = 0;
};

struct ProjectListState
{
    QList<VoiceProductionProject> projects;
    bool isLoading = false;
    std::optional<QString> error;
    int total = 0;

    bool operator==(const ProjectListState &) const = default;
};
