#pragma once

#include "core/log/app_log_config.h"
#include "core/state/provider_watcher.h"
#include "core/utils/format_utils.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class AppLogService;
class ProgressRing;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SettingsTile;

// File logging on or off, its level, file size, count and age, where the
// logs are, how much room they take, the end of the current logs, and
// clearing them; all through the application's log service.
class LogSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogSettingsPage)

public:
    explicit LogSettingsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LogSettingsPage() override;

    enum class View { loading, failed, content };
    View view() const;
    bool isSaving() const { return m_saving; }
    bool cardsSideBySide() const;

    // The usage line's sizes: "512 B", "1.5 KB", "10.0 MB", no unit past MB.
    static constexpr ByteSizeStyle sizeStyle = byte_sizes::tenthsToMega;

    // Starts reading a new snapshot; the shown one stays until it arrives.
    void requestSnapshot();
    // Saves one changed setting.
    QCoro::Task<> update(AppLogConfig config);
    // Asks first; deletes the log files only on a yes.
    QCoro::Task<> clear();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *outer);
    void buildLoadingView();
    void buildFailedView();
    void buildContent();
    void buildStorageCard(QWidget *column);
    void buildPreviewCard(QWidget *column);
    void connectDropdowns();
    QString text(const QString &key, const QString &fallback = {}) const;
    QCoro::Task<> readSnapshot(quint64 generation);
    QComboBox *addDropdown(QWidget *card, QBoxLayout *column, const QString &key, QLabel **label);
    void render();
    void renderConfig();
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    AppLogService *m_service = nullptr;
    std::optional<AppLogSnapshot> m_snapshot;
    bool m_failed = false;
    bool m_saving = false;
    quint64 m_generation = 0;

    QLabel *m_title = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_views = nullptr;
    ProgressRing *m_loadingRing = nullptr;
    QLabel *m_failedIcon = nullptr;
    QLabel *m_failedText = nullptr;
    QPushButton *m_retry = nullptr;
    QBoxLayout *m_cards = nullptr;
    QWidget *m_storageCard = nullptr;
    QWidget *m_previewCard = nullptr;
    QLabel *m_storageTitle = nullptr;
    QLabel *m_privacy = nullptr;
    SettingsTile *m_enabled = nullptr;
    QLabel *m_levelLabel = nullptr;
    QComboBox *m_level = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QComboBox *m_maxSize = nullptr;
    QLabel *m_countLabel = nullptr;
    QComboBox *m_fileCount = nullptr;
    QLabel *m_retentionLabel = nullptr;
    QComboBox *m_retention = nullptr;
    QLabel *m_directoryHeading = nullptr;
    QLabel *m_directory = nullptr;
    QLabel *m_usage = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_previewTitle = nullptr;
    QLabel *m_previewDescription = nullptr;
    QStackedWidget *m_previewBox = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QLabel *m_empty = nullptr;
};
