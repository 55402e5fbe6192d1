#pragma once

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class ProviderContainer;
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

// The conversion home: four tools in two groups. Three push their page onto
// the branch's navigator; the fourth opens the supported formats dialog.
class ConvertLitePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertLitePage)

public:
    explicit ConvertLitePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ConvertLitePage() override;

    static const QList<ConvertToolEntry> &toolEntries();
    // Pushes the page of convert_image, batch_convert_image or detect_format;
    // any other id does nothing.
    void openTool(const QString &id);
    ResponsiveDialog *showSupportedFormats();

private:
    ProviderContainer &m_container;
};

// What the "/convert" route shows; this edition always shows the lite home.
class ConvertPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertPage)

public:
    explicit ConvertPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ConvertPage() override;

    ConvertLitePage *litePage() const { return m_lite; }

private:
    ConvertLitePage *m_lite = nullptr;
};
