// Times the meeting transcript with a long meeting: filling the row model and
// laying the view out, a width change, a page of older lines put in front,
// one painted frame and one reveal step of a partial line.
#include "core/async/clock.h"
#include "core/state/providers.h"
#include "features/meeting/presentation/widgets/utterance_delegate.h"
#include "features/meeting/presentation/widgets/utterance_list.h"
#include "features/meeting/presentation/widgets/utterance_list_model.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <functional>

namespace {

// A timer factory whose ticks the bench fires by hand.
class ManualTimers final : public TimerFactory
{
public:
    class Entry final : public Timer
    {
    public:
        explicit Entry(ManualTimers &owner) : m_owner(owner) { }
        ~Entry() override { cancel(); }
        void cancel() override
        {
            if (m_owner.m_current == this)
                m_owner.m_current = nullptr;
        }
        bool isActive() const override { return m_owner.m_current == this; }

    private:
        ManualTimers &m_owner;
    };

    std::unique_ptr<Timer> singleShot(std::chrono::milliseconds, std::function<void()> callback) override
    {
        return periodic({}, std::move(callback));
    }
    std::unique_ptr<Timer> periodic(std::chrono::milliseconds, std::function<void()> callback) override
    {
        auto timer = std::make_unique<Entry>(*this);
        m_current = timer.get();
        m_callback = std::move(callback);
        return timer;
    }
    void fire()
    {
        if (m_current)
            m_callback();
    }

private:
    Timer *m_current = nullptr;
    std::function<void()> m_callback;
};

UtteranceItem line(int sequence, bool partial = false)
{
    UtteranceItem item;
    item.id = QStringLiteral("u%1").arg(sequence);
    item.sequence = sequence;
    item.speakerName = sequence % 2 ? QStringLiteral("林晓") : QStringLiteral("Wang");
    item.speakerColor = sequence % 2 ? QStringLiteral("#3366CC") : QStringLiteral("#2E7D32");
    item.startTimeMs = qint64(sequence) * 4000;
    item.text = QStringLiteral("第 %1 句：我们先看一下测试版的时间安排，然后讨论发布说明和安装程序。").arg(sequence);
    item.isPartial = partial;
    if (partial)
        item.text = item.text.repeated(12);
    return item;
}

double timed(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    ProviderContainer container;
    ManualTimers timers;
    UtteranceListModel model(timers);
    UtteranceDelegate delegate(container, &model);
    UtteranceListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    delegate.setView(&view);
    QObject::connect(&model, &UtteranceListModel::revealed, &view, [&](int row) { view.update(model.index(row)); });
    view.resize(900, 700);
    view.show();
    QCoreApplication::processEvents();

    QList<UtteranceItem> items;
    for (int i = 1; i <= count; ++i)
        items << line(i + 200, i == count);
    const double fill = timed([&] {
        model.setItems(items);
        view.settleLayout();
    });
    const double resize = timed([&] {
        view.resize(700, 700);
        QCoreApplication::processEvents();
        view.settleLayout();
    });
    QList<UtteranceItem> withOlder;
    for (int i = 1; i <= 200; ++i)
        withOlder << line(i);
    withOlder += items;
    const double prepend = timed([&] {
        model.setItems(withOlder);
        view.settleLayout();
    });
    const double frame = timed([&] { view.viewport()->grab(); });
    QCoreApplication::processEvents();
    // The partial line is on screen, at the end, as while recording.
    view.scrollToBottom();
    QCoreApplication::processEvents();
    const double reveal = timed([&] {
        for (int i = 0; i < 20; ++i) {
            timers.fire();
            QCoreApplication::processEvents();
        }
    }) / 20;
    std::printf("transcript of %d lines: fill and lay out %.1f ms, width change %.1f ms, 200 older lines in front %.1f ms,"
                " one frame %.1f ms, one reveal step %.2f ms\n",
                count, fill, resize, prepend, frame, reveal);
    return 0;
}
