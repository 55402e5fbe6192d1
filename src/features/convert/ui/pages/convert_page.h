#pragma once

#include "core/state/provider_watcher.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class ProviderContainer;
class QLabel;
class QVBoxLayout;
class ResponsiveDialog;

// One tool of the conversion home.
struct ConvertToolEntry
{
    QString group;
    QString id;
    QString title;
    QString description;
    QString semanticLabel;
    QString icon;

    bool operator==(const ConvertToolEntry &) const = default;
};

// The conversion home at "/convert": four tools in two groups. Three push their page onto
// the branch's navigator; the fourth opens the supported formats dialog.
class ConvertPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertPage)

public:
    explicit ConvertPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ConvertPage() override;

    // In the language of the container's tables (the fallbacks without them).
    static QList<ConvertToolEntry> toolEntries(ProviderContainer *container);
    // Pushes the page of convert_image, batch_convert_image or detect_format;
    // any other id does nothing.
    void openTool(const QString &id);
    ResponsiveDialog *showSupportedFormats();

private:
    void refresh();
    void styleTitle();
    QString text(const QString &key, const char *fallback) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_column = nullptr;
};
