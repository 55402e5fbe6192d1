#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_settings.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class BarcodeView;
class Clock;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// One barcode, drawn live while it is edited and saved into a chosen folder.
class ImageBarcodePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageBarcodePage)

public:
    explicit ImageBarcodePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageBarcodePage() override;

    void setClock(const Clock &clock) { m_clock = &clock; }

    QString barcodeData() const { return m_data; }
    std::optional<QString> barcodeError() const { return m_error; }
    const BarcodeSettingsState &settings() const { return m_settings; }
    BarcodeSettings *settingsWidgets() const { return m_settingsWidgets; }
    BarcodeView *barcodeView() const { return m_view; }
    QLineEdit *contentField() const { return m_content; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *sizeLabel() const { return m_sizeLabel; }
    // The text of the preview's empty or error view.
    QString placeholderText() const;
    // "barcode_<type>_<ms>.<format>", normalised.
    QString outputFileName() const;
    // The error view's text of a refusal.
    QString errorMessage(const QString &error) const;

    QCoro::Task<> selectOutputDir();
    QCoro::Task<> saveBarcode();

private:
    QWidget *buildPreview();
    QWidget *buildPanel();
    // A refusal of the view, kept only while it belongs to the content now shown.
    void setBarcodeError(const QString &type, const QString &data, const QString &error);
    // The current content cannot be saved: a stored refusal, or one the view drew but has not reported yet.
    bool contentRefused() const;
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    const Clock *m_clock = nullptr;
    QString m_data = QStringLiteral("1234567890");
    BarcodeSettingsState m_settings;
    std::optional<QString> m_error;
    bool m_isSaving = false;
    BarcodeSettings *m_settingsWidgets = nullptr;
    QLineEdit *m_content = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_card = nullptr;
    QStackedWidget *m_stack = nullptr;
    BarcodeView *m_view = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_emptyView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_sizeLabel = nullptr;
};
