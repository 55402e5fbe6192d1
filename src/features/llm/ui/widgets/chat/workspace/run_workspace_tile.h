#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <QtCore/QList>

class QBoxLayout;
class QGridLayout;
class LineLimitedLabel;

// The one frame of the run workspace's entity tiles: icon, title, detail,
// status and actions. Compact below 600 of its own width: the status then
// sits under the title instead of in a right-hand column.
class RunWorkspaceTile : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunWorkspaceTile)

public:
    RunWorkspaceTile(ProviderContainer &container, const QString &icon, const QString &title, const QString &detail,
                     const QString &status, QList<QWidget *> actions, QWidget *parent = nullptr);
    // A tile of its own automation key, named for assistive technology by
    // its title, status and detail.
    RunWorkspaceTile(const I18nService &i18n, const QString &objectName, const QString &icon, const QString &title,
                     const QString &detail, const QString &status, QList<QWidget *> actions, QWidget *parent = nullptr);
    ~RunWorkspaceTile() override;

    QString iconName() const { return m_icon; }
    QString statusText() const;
    QString detailText() const;

    // Replaces the detail text in place (a countdown ticking).
    void setDetailText(const QString &detail);
    // How many lines the detail may take (wide, compact); 2 and 3 unless set.
    void setDetailLineLimits(int wide, int compact);
    // A full-width part under the actions (the fields of a question).
    void addBody(QWidget *body);

    bool isCompact() const { return m_compact; }
    QString titleText() const;
    // Whether the status stands under the title.
    bool statusUnderTitle() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool compact);

    QString m_icon;
    bool m_compact = false;
    int m_detailLines = 2;
    int m_detailLinesCompact = 3;
    bool m_arranged = false;
    QLabel *m_glyph = nullptr;
    LineLimitedLabel *m_title = nullptr;
    LineLimitedLabel *m_detail = nullptr;
    LineLimitedLabel *m_status = nullptr;
    QBoxLayout *m_column = nullptr;
    QBoxLayout *m_row = nullptr;
};

// A word-wrapped label of at most a number of lines, cut with an ellipsis.
class LineLimitedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit LineLimitedLabel(const QString &text, int lines, QWidget *parent = nullptr);
    void setLineLimit(int lines);
    QString fullText() const { return m_full; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString elidedFor(int width) const;

    QString m_full;
    int m_lines = 1;
};
