#pragma once

#include "core/i18n/i18n_service.h"

#include <QtWidgets/QFrame>

#include <functional>

class ElidedLabel;
class ProviderContainer;
class QHBoxLayout;
class QResizeEvent;
class QScrollArea;
class QToolButton;

// A translated text of the LAN screens.
QString lanTr(ProviderContainer *container, const char *key, const char *fallback, const TrArgs &args = {});

// A 40 × 40 icon button of an app bar.
QToolButton *lanAppBarButton(const QString &key, QWidget *parent);

// A frameless area that scrolls its content vertically only.
QScrollArea *lanVerticalScroll(const QString &key);

// count shimmering placeholders from make, inside a margin.
QWidget *lanPlaceholders(const QString &key, const std::function<QWidget *()> &make, int count, int margin);

// The frame of the pages pushed from the LAN peers page: they paint the
// surface and render again, once per pass, after a theme change or when the
// width crosses the compact class.
class LanPushedPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPushedPage)

public:
    explicit LanPushedPage(QWidget *parent = nullptr);
    ~LanPushedPage() override;

protected:
    virtual void render() = 0;
    void scheduleRender();
    bool isCompactWidth() const { return m_compact; }

    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_renderQueued = false;
    bool m_compact = false;
};

// The 56 high bar of the pages pushed from the LAN peers page: a leading
// button (by default back, which pops the page), a one-line title cut with
// an ellipsis and icon actions at the end.
class LanPageAppBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanPageAppBar)

public:
    explicit LanPageAppBar(const QString &key, QWidget *parent = nullptr);
    ~LanPageAppBar() override;

    void setTitle(const QString &title);
    QString title() const;
    QToolButton *leading() const { return m_leading; }
    // What the leading button shows; unless the page handles it (leadingPressed)
    // it pops the page.
    void setLeading(const QString &icon, const QString &tooltip, bool handledByPage = false);
    QToolButton *addAction(const QString &key, const QString &icon, const QString &tooltip);
    void setActionIcon(QToolButton *button, const QString &icon);

Q_SIGNALS:
    void leadingPressed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    ElidedLabel *m_title = nullptr;
    QToolButton *m_leading = nullptr;
    QString m_leadingIcon = QStringLiteral("arrow_back");
    bool m_leadingHandled = false;
    QHBoxLayout *m_actions = nullptr;
};
