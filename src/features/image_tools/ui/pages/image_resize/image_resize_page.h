/*
 * Holds the state of the resize tool and declares the calls that change it. Source size, target
 * size and scale percentage are stored side by side, and the public getters read them without
 * changing anything. Picking, loading, applying and choosing a folder are coroutines that return
 * QCoro::Task<>, so they can wait without blocking the event loop, while lock, unit, scale and
 * preset changes are plain calls. The page is a QObject and can be neither copied nor moved.
 */
#pragma once

#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

// Forward declarations are enough here, because the header uses these types through pointers and
// references alone; a source file that calls into them needs the full headers.
class ActionBottomBar;
class CheckerboardWidget;
class ImageToolLayout;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SelectSettingTile;
class SliderSettingTile;
class SwitchSettingTile;

// The resize tool: one picture, its source and target sizes (pixels with an
// optional aspect lock, a percentage or a preset), mode, quality, an optional
// file-size range and the output place.
class ImageResizePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageResizePage)

public:
    explicit ImageResizePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageResizePage() override;

    QString selectedPath() const { return m_selectedPath; }
    int sourceWidth() const { return m_sourceWidth; }
    int sourceHeight() const { return m_sourceHeight; }
    int targetWidth() const { return m_targetWidth; }
    int targetHeight() const { return m_targetHeight; }
    double scalePercent() const { return m_scalePercent; }
    bool isAspectLocked() const { return m_aspectLocked; }
    bool isProcessing() const { return m_processing; }
    QString scaleBadgeText() const;
    // "success", "warning" or "neutral".
    QString scaleBadgeRole() const;

    // These hand out the page's own widgets, not copies, so a caller that sets text or state on
    // them acts on the live page.
    QLineEdit *widthField() const { return m_widthField; }
    QLineEdit *heightField() const { return m_heightField; }
    QToolButton *lockButton() const { return m_lockButton; }

    QCoro::Task<> pickFile();
    // The coroutines take their arguments by value: the copy lives in the coroutine frame and
    // stays valid after a suspension, when the caller's own string may be gone.
    QCoro::Task<> handleDroppedPaths(QStringList paths);
    QCoro::Task<> loadFile(QString path, QString name);
    QCoro::Task<> apply();
    void toggleAspectLock();
    void setUnit(const QString &unit);
    void setScalePercent(double percent);
    void choosePreset(const QString &id);
    void clearSelection();

private:
    void onWidthEdited(const QString &text);
    void onHeightEdited(const QString &text);
    void onSizeEdited(const QString &text, bool width);
    void syncFields();
    void refresh();
    QWidget *buildSettingsPanel();
    void buildPixelFields();
    void buildPercentSlider();
    QWidget *buildPresetGrid();
    void buildQualityTiles();
    void buildOutputTiles();
    QString text(const char *key, const char *fallback) const;
    QWidget *buildPreview();
    QCoro::Task<> chooseOutputFolder();

    // Held by reference, so the container has to outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    QString m_selectedPath;
    QString m_selectedName;
    // Zero stands until a size is stored, so code that divides by a source side has to rule out
    // zero first.
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    // The starting target of 800 × 600 is fixed and does not follow from the source size or from
    // the 100 percent scale below.
    int m_targetWidth = 800;
    int m_targetHeight = 600;
    bool m_aspectLocked = false;
    QString m_mode = QStringLiteral("fit");
    int m_quality = 90;
    bool m_sizeLimit = false;
    QString m_unit = QStringLiteral("px");
    double m_scalePercent = 100;
    QString m_outputLocation = QStringLiteral("same");
    QString m_customFolder;
    QString m_suffix = QStringLiteral("_resized");
    bool m_processing = false;
    quint64 m_loadTicket = 0;

    // The widget pointers start as null, so code that uses them has to run after the matching
    // widget has been created.
    ImageToolLayout *m_layout = nullptr;
    QStackedWidget *m_body = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_originalLabel = nullptr;
    QLabel *m_outputBadge = nullptr;
    QLabel *m_imageLabel = nullptr;
    QLabel *m_targetLabel = nullptr;
    QLabel *m_scaleBadge = nullptr;
    QImage m_previewImage;
    SelectSettingTile *m_unitTile = nullptr;
    QWidget *m_pixelFields = nullptr;
    QLineEdit *m_widthField = nullptr;
    QLineEdit *m_heightField = nullptr;
    QToolButton *m_lockButton = nullptr;
    SliderSettingTile *m_percentSlider = nullptr;
    QList<QPushButton *> m_presetChips;
    QStringList m_presetIds;
    SelectSettingTile *m_modeTile = nullptr;
    SliderSettingTile *m_qualityTile = nullptr;
    SwitchSettingTile *m_limitSwitch = nullptr;
    QWidget *m_limitFields = nullptr;
    QLineEdit *m_minimumField = nullptr;
    QLineEdit *m_maximumField = nullptr;
    SelectSettingTile *m_outputTile = nullptr;
    QPushButton *m_folderRow = nullptr;
    QLineEdit *m_suffixField = nullptr;
};
