#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QFrame>

#include <optional>

class ProviderContainer;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct ConvertResultCardData
{
    bool success = false;
    QString message;
    std::optional<qint64> originalSize;
    std::optional<qint64> convertedSize;
    // Which open buttons a successful outcome shows.
    bool openFileButton = false;
    bool openFolderButton = false;
    QString objectName = QStringLiteral("convert_result_card");
};

// The outcome of one conversion: the message row; on success also the sizes
// with the change badge and the open buttons.
class ConvertResultCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertResultCard)

public:
    ConvertResultCard(ProviderContainer &container, const ThemeData &theme, ConvertResultCardData data,
                      QWidget *parent = nullptr);
    ~ConvertResultCard() override;

    // "-75%" when smaller, else "+50%" / "+0%": whole percent, rounded.
    static QString changeBadgeText(qint64 original, qint64 converted);

    QWidget *sizePanel() const { return m_sizes; }
    QLabel *badge() const { return m_badge; }
    QPushButton *openFileButton() const { return m_openFile; }
    QPushButton *openFolderButton() const { return m_openFolder; }
    QColor toneColor() const { return m_tone; }
    QColor badgeColor() const { return m_badgeColor; }

Q_SIGNALS:
    void openFileRequested();
    void openFolderRequested();

private:
    void buildSizes(ProviderContainer &container, const ThemeData &theme, const ConvertResultCardData &data,
                    QVBoxLayout *column);
    QColor m_tone;
    QColor m_badgeColor;
    QWidget *m_sizes = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_openFile = nullptr;
    QPushButton *m_openFolder = nullptr;
};

// The busy panel: a turning spinner and the message.
class ConvertProgressIndicator final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertProgressIndicator)

public:
    ConvertProgressIndicator(const ThemeData &theme, double progress, const QString &message,
                             QWidget *parent = nullptr);
    ~ConvertProgressIndicator() override;
};
