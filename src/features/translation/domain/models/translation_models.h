#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One language the selectors offer; "auto" asks the service to detect it.
struct LanguageInfo
{
    QString code;
    QString name;

    bool operator==(const LanguageInfo &) const = default;
};

// The 14 languages offered when the service gives none, "auto" first.
const QList<LanguageInfo> &builtInTranslationLanguages();

enum class TranslationMode { plugin, llm };

// The provider the LLM mode translates with; usable only with a non-empty id.
struct LLMTranslationConfig
{
    QString providerId;

    bool operator==(const LLMTranslationConfig &) const = default;
};

// The LLM route applies only in LLM mode with a chosen provider.
bool usesLlmRoute(TranslationMode mode, const std::optional<LLMTranslationConfig> &config);

struct TranslationRecord
{
    QString sourceText;
    QString translatedText;
    QString sourceLanguage;
    QString targetLanguage;
    int durationMs = 0;

    bool operator==(const TranslationRecord &) const = default;
};

inline constexpr int kTranslationHistoryLimit = 100;

// The text tab's state. Each text has a key of its own; each result keeps the
// key of the text it translates (resultKeys, parallel to results), so a card
// shows only its own text's translation whatever was edited or removed since.
struct TextTranslationState
{
    QString sourceLanguage = QStringLiteral("auto");
    QString targetLanguage = QStringLiteral("zh");
    QStringList texts{QString()};
    QList<int> textKeys{0};
    QStringList results;
    QStringList detectedLanguages;
    QList<int> resultKeys;
    bool isTranslating = false;
    std::optional<QString> errorMessage;
    QList<TranslationRecord> history;

    // The number of texts that are not blank after trimming.
    int pendingCount() const;
    // The index into results of the text at this position, or -1.
    int resultIndexForText(int position) const;

    bool operator==(const TextTranslationState &) const = default;
};

enum class FileTranslateStatus { idle, translating, done, error };

struct FileTranslateItem
{
    QString id;
    QString name;
    QString path;
    QString mimeType;
    FileTranslateStatus status = FileTranslateStatus::idle;
    std::optional<QString> translatedContent;
    std::optional<QString> errorMessage;

    bool operator==(const FileTranslateItem &) const = default;
};

enum class FileOutputFormat { same, markdown, txt, html, docx, pdf };

struct FileTranslationOutputConfig
{
    QString outputDir;
    FileOutputFormat format = FileOutputFormat::same;
    bool preserveLayout = true;
    bool translateCodeBlocks = false;

    bool operator==(const FileTranslationOutputConfig &) const = default;
};

struct FileTranslationState
{
    QString sourceLanguage = QStringLiteral("auto");
    QString targetLanguage = QStringLiteral("zh");
    QList<FileTranslateItem> files;
    bool isTranslatingAll = false;
    FileTranslationOutputConfig outputConfig;

    bool hasFiles() const { return !files.isEmpty(); }
    int errorCount() const;
    int doneCount() const;

    bool operator==(const FileTranslationState &) const = default;
};

// A file to queue: its extension without the dot, as found.
struct FileToTranslate
{
    QString ext;
    QString name;
    QString path;
};

// The MIME type the queue records for an extension ("text/plain" when unknown).
QString translationMimeTypeForExtension(const QString &ext);

struct SubtitleEntry
{
    qint64 index = 0;
    QString timeCode;
    QString originalText;
    QString translatedText;
    bool isTranslated = false;

    bool operator==(const SubtitleEntry &) const = default;
};

struct SubtitleTranslationState
{
    QString sourceLanguage = QStringLiteral("auto");
    QString targetLanguage = QStringLiteral("zh");
    std::optional<QString> loadedFileName;
    QList<SubtitleEntry> entries;
    bool isTranslating = false;
    int translatedCount = 0;
    std::optional<QString> errorMessage;

    bool hasEntries() const { return !entries.isEmpty(); }
    // Every cue carries a translation, so an export never holds empty texts.
    bool isAllTranslated() const;
    double progress() const;
    QString toSrtContent() const;

    bool operator==(const SubtitleTranslationState &) const = default;
};

struct DetectedLanguageResult
{
    QString code;
    QString name;
    double confidence = 0;

    bool operator==(const DetectedLanguageResult &) const = default;
};

struct LanguageDetectState
{
    QString inputText;
    bool isDetecting = false;
    QList<DetectedLanguageResult> results;
    std::optional<QString> errorMessage;

    bool operator==(const LanguageDetectState &) const = default;
};
