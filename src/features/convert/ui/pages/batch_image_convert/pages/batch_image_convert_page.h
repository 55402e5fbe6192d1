#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/ui/pages/batch_image_convert/widgets/batch_image_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class BatchImageFileGrid;
class BatchImageHeaderCard;
class ConvertSettingsPanel;
class FileDropArea;
class ProviderContainer;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Converts a list of pictures into one folder, one after another on a
// worker. Pick replaces the list, scan and drop append; cancel stops after
// the file being converted. Files that arrive during a run wait and are
// listed when it ends, so the run never sees its list change.
class BatchImageConvertPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchImageConvertPage)

public:
    explicit BatchImageConvertPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~BatchImageConvertPage() override;

    QCoro::Task<> pickFiles();
    QCoro::Task<> scanFolder();
    void dropFiles(const QStringList &paths);
    QCoro::Task<> pickOutputFolder();
    void clear();
    void cancel();
    QCoro::Task<> start();
    void changeTargetFormat(const QString &label);
    void setQuality(int quality);
    void setLossless(bool lossless);

    const QList<BatchImageFile> &files() const;
    BatchImageListModel *model() const { return m_model; }
    std::optional<QString> outputFolder() const { return m_outputFolder; }
    QString target() const { return m_target; }
    bool isConverting() const { return m_converting; }
    bool isCancelling() const { return m_cancelling; }
    bool isResultShown() const { return m_resultShown; }
    QString summaryText() const;
    BatchImageFileGrid *grid() const { return m_grid; }
    ConvertSettingsPanel *settingsPanel() const { return m_settings; }
    FileDropArea *listArea() const { return m_listArea; }

Q_SIGNALS:
    // A file of the run turned to processing (its row).
    void fileStarted(int row);

private:
    // The text of key in the page's language, fallback without tables.
    QString text(const char *key, const char *fallback) const;
    void buildFileList(QWidget *content, QVBoxLayout *column);
    void addPaths(const QStringList &paths);
    void setResultShown(bool shown);
    void setListHover(bool hover);
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    ConvertCapabilityPolicy m_policy;
    BatchImageListModel *m_model = nullptr;
    QStringList m_waiting;
    QString m_target = QStringLiteral("PNG");
    int m_quality = 85;
    bool m_lossless = false;
    bool m_converting = false;
    bool m_cancelling = false;
    bool m_resultShown = false;
    std::optional<QString> m_outputFolder;
    bool m_listHover = false;

    QPushButton *m_clear = nullptr;
    BatchImageHeaderCard *m_header = nullptr;
    FileDropArea *m_listArea = nullptr;
    QFrame *m_listFrame = nullptr;
    QLabel *m_listHint = nullptr;
    BatchImageFileGrid *m_grid = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_summary = nullptr;
    ConvertSettingsPanel *m_settings = nullptr;
};
