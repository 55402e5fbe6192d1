/*
 * Declares a passive view for reading a code from a picture. User actions go out as signals, and
 * the owner answers by calling setState() with the decode state, the loaded picture and whether it
 * is still loading. The getters report what is on screen, derived from the current stack pages or
 * from values kept by the last update or layout.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_page_state.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class NestedDropArea;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// The decode tab: the upload panel (a drop target and one tappable area)
// beside or above the result panel.
class QrcodeDecodeTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrcodeDecodeTab)

public:
    QrcodeDecodeTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~QrcodeDecodeTab() override;

    // picture: the chosen picture as loaded (null while loading or when it cannot be shown).
    void setState(const QrcodeDecodeState &state, const QImage &picture, bool pictureLoading);

    bool isSideBySide() const { return m_sideBySide; }
    NestedDropArea *dropArea() const { return m_dropArea; }
    QWidget *uploadArea() const { return m_uploadArea; }
    QWidget *resultPanel() const { return m_resultPanel; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *reselectButton() const { return m_reselect; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *openButton() const { return m_open; }
    // "empty", "decoding" or "content".
    QString resultView() const;
    // Empty unless the text page is up, even though the label may still hold the text of an
    // earlier result.
    QString shownText() const;
    bool showsPicture() const;
    // True only when a path is set, loading has ended and the picture is null.
    bool showsBrokenPicture() const { return m_broken; }
    int pictureSide() const;

    // Only web addresses get the open button.
    static bool isOpenableLink(const QString &text);

Q_SIGNALS:
    // Sent by the card itself and by the select button.
    void pickRequested();
    void filesDropped(const QStringList &paths);
    void reselectRequested();
    void copyRequested();
    void openRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildUploadPanel(ProviderContainer &container, const ThemeData &theme);
    QWidget *buildResultPanel(ProviderContainer &container, const ThemeData &theme);
    void arrange();
    void showPicture();

    ThemeData m_theme;
    bool m_sideBySide = false;
    bool m_broken = false;
    // Kept so that a resize can cut the square again without a new setState().
    QImage m_picture;
    bool m_pictureLoading = false;
    QBoxLayout *m_row = nullptr;
    NestedDropArea *m_dropArea = nullptr;
    QWidget *m_uploadArea = nullptr;
    // Page 0 is the prompt, page 1 the picture.
    QStackedWidget *m_uploadStack = nullptr;
    QLabel *m_pictureLabel = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_reselect = nullptr;
    QWidget *m_resultPanel = nullptr;
    // Page 0 is the hint, page 1 the busy view, page 2 the decoded text.
    QStackedWidget *m_resultStack = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_open = nullptr;
};
