/*
 * Declares a button tile that shows an icon, a title, a value and a caption. The three strings
 * live in the child labels alone, so the getters read them back from there, and they are empty
 * until setContent has run.
 */
#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

class ElidedLabel;
class QLabel;

// One tile of the capability overview: announced as a button, checked while
// its view is the list's.
class LanCapabilityMetric final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanCapabilityMetric)

public:
    LanCapabilityMetric(QString icon, QWidget *parent = nullptr);
    ~LanCapabilityMetric() override;

    void setContent(const QString &icon, const QString &title, const QString &value, const QString &caption,
                    const QColor &accent, bool active, const QString &announcement);
    QString title() const;
    QString value() const;
    QString caption() const;
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_accent;
    // Independent of isChecked(): it is set by setContent alone, and clicks do not change it.
    bool m_active = false;
    QLabel *m_iconLabel = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_value = nullptr;
    ElidedLabel *m_caption = nullptr;
};
