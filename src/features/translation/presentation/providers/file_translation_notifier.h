#pragma once

#include "core/state/providers.h"
#include "features/translation/domain/models/translation_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>

// The file tab's queue: each file with its own status, one file translated at
// a time. The pair and the output settings are read as each file starts.
class FileTranslationNotifier final : public Notifier<FileTranslationState>
{
public:
    FileTranslationState build() override { return {}; }

    void addFiles(const QList<FileToTranslate> &files);
    void removeFile(const QString &id);
    QCoro::Task<> retranslateFile(const QString &id);
    // The idle files present when it starts, in order; one removed before its turn is skipped.
    QCoro::Task<> translateAll();
    void clearAll();
    void setOutputConfig(const FileTranslationOutputConfig &config);
    void setSourceLanguage(const QString &code);
    void setTargetLanguage(const QString &code);

private:
    QCoro::Task<> translateSingleFile(QString id);
    template <typename Change>
    void updateFile(const QString &id, Change change);
};

extern const NotifierProvider<FileTranslationNotifier> fileTranslationProvider;

// The value sent for an output format.
int translateFileOutputFormatValue(FileOutputFormat format);
