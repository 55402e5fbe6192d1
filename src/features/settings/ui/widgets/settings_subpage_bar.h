#pragma once

#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

class QLabel;
class QToolButton;

// The title bar of a page pushed from the settings page: back (pops the
// navigator that shows it, or moves to the fallback location when nothing
// is below), the title and room for actions at its end.
class SettingsSubpageBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSubpageBar)

public:
    SettingsSubpageBar(ProviderContainer &container, const QString &keyPrefix, QWidget *parent);
    ~SettingsSubpageBar() override;

    void setTitle(const QString &title);
    // Where back goes when there is nothing to pop (empty: nowhere).
    void setFallbackLocation(const QString &location) { m_fallback = location; }
    void addAction(QWidget *action);
    QLabel *titleLabel() const { return m_title; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    ProviderWatcher m_watcher;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QString m_fallback;
};
