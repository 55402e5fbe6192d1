#pragma once

#include "core/async/uncaught_error.h"
#include "core/feedback/async_value_shimmer_x.h"
#include "core/i18n/i18n_service.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

#include <exception>
#include <functional>

class QLabel;
class QVBoxLayout;
struct TextStyle;

// One row of an environment card: a label in a column of fixed width and the
// value beside it in a monospace font.
struct EnvRow
{
    QString label;
    QString value;
};

// The pieces every environment section is made of.
namespace EnvironmentSectionView {

// The page's text for a key, the fallback (the zh_CN text) when untranslated.
QString text(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {});
// A plain-text label in a theme text style, colour and weight.
QLabel *label(const QString &text, const TextStyle &style, const QColor &color, double weight = 400);
// An icon glyph of a fixed size.
QLabel *iconLabel(const QString &name, const QColor &color, int size);

// The header row (icon, bold title over a one-line description, refresh
// button at the right; the description elided to `descriptionLines` lines), the record's message in the error colour
// when there is one, then the cards; an always scrollable column.
QWidget *content(const QString &icon, const QString &title, const QString &description, const QString &refreshTooltip,
                 const QString &message, const QList<QWidget *> &cards, const std::function<void()> &onRefresh,
                 int descriptionLines = 1);
// A flat bordered card with its bold title over the rows.
QWidget *card(const QString &title, const QList<EnvRow> &rows, int labelWidth, QWidget *above = nullptr);
// Centred: an error icon, "检测失败: {error}" and a "重新检测" button.
QWidget *errorView(ProviderContainer &container, const QString &error, const std::function<void()> &onRetry);

} // namespace EnvironmentSectionView

// A section page: the provider's value through the shimmer builder, with
// the data's content, the error view (retry refreshes) or placeholders.
class EnvironmentSectionPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnvironmentSectionPage)

public:
    EnvironmentSectionPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~EnvironmentSectionPage() override;

    // Shows `view`, replacing what was shown.
    void show(QWidget *view);
    ProviderWatcher &watcher() { return m_watch; }
    ProviderContainer &container() { return m_container; }
    QWidget *current() const { return m_current; }

private:
    ProviderContainer &m_container;
    ProviderWatcher m_watch;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_current = nullptr;
};

QString environmentErrorText(const std::exception_ptr &error);
QWidget *environmentPlaceholderRow();

// Binds a section page to its notifier provider: data builds the section's
// content (its refresh calls the notifier's refresh), an error the error view.
template <typename Model, typename Provider>
void bindEnvironmentSection(EnvironmentSectionPage *page, const Provider &provider, int placeholderRows,
                            std::function<QWidget *(const Model &, const std::function<void()> &)> build)
{
    ProviderContainer &container = page->container();
    const std::function<void()> refresh = [&container, &provider] {
        fireAndForget(container.notifier(provider).refresh());
    };
    page->watcher().watch(
        provider, [page, &container, refresh, build, placeholderRows](const AsyncValue<Model> &value) {
            page->show(AsyncValueShimmerX::whenShimmer<Model>(
                value, [&](const Model &model) { return build(model, refresh); },
                [&](std::exception_ptr error) {
                    return EnvironmentSectionView::errorView(container, environmentErrorText(error), refresh);
                },
                environmentPlaceholderRow, placeholderRows));
        });
}
