// Times the meeting transcript with a long meeting as the UI thread lives
// it: the list published to the view, then every pass of the event loop
// until the view stands at the end with every row measured. Each step
// reports its longest single block of the UI thread, not only a total:
// filling, a width change, a page of older lines put in front, new lines
// arriving one by one while a partial line is revealed, and one frame.
// Run: meeting_transcript_bench [lines]
#include "bench_support.h"

#include "core/state/providers.h"
#include "features/meeting/presentation/providers/utterance_providers.h"
#include "features/meeting/ui/widgets/utterance_list.h"
#include "features/meeting/ui/widgets/utterance_list_model.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <cstdio>

namespace {

UtteranceItem line(int sequence, bool partial = false)
{
    UtteranceItem item;
    item.id = QStringLiteral("u%1").arg(sequence);
    item.sequence = sequence;
    item.speakerName = sequence % 2 ? QStringLiteral("林晓") : QStringLiteral("Wang");
    item.speakerColor = sequence % 2 ? QStringLiteral("#3366CC") : QStringLiteral("#2E7D32");
    item.startTimeMs = qint64(sequence) * 4000;
    item.text = QStringLiteral("第 %1 句：我们先看一下测试版的时间安排，然后讨论发布说明和安装程序。").arg(sequence);
    // Every seventh line wraps.
    if (sequence % 7 == 0)
        item.text = item.text.repeated(3);
    item.isPartial = partial;
    if (partial)
        item.text = item.text.repeated(12);
    return item;
}

// Rows still at their estimate; a view that lays out everything at once has none.
template <typename View>
bool fullyMeasured(View *view)
{
    if constexpr (requires { view->isFullyMeasured(); })
        return view->isFullyMeasured();
    else
        return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    ProviderContainer container;
    container.read(utteranceListProvider);
    UtteranceList list(container);
    list.resize(900, 700);
    list.show();
    BenchSupport::StallMeter settle;
    settle.drain(300);
    auto &notifier = container.notifier(utteranceListProvider);
    auto *view = list.view();
    QScrollBar *bar = view->verticalScrollBar();
    const auto settled = [&] { return fullyMeasured(view) && bar->maximum() > 0 && bar->value() == bar->maximum(); };

    // A short meeting first: what the first transcript shown in a process
    // pays once (fonts found, styles applied) is not the long one's cost.
    QList<UtteranceItem> warmup;
    for (int i = 1; i <= 20; ++i) {
        warmup << line(i);
        warmup.last().id = QStringLiteral("w%1").arg(i);
    }
    BenchSupport::StallMeter first;
    first.step([&] { notifier.setState(AsyncValue<QList<UtteranceItem>>::data(warmup)); });
    first.drain(500);
    first.print("first transcript shown (20 lines)");

    QList<UtteranceItem> items;
    for (int i = 1; i <= count; ++i)
        items << line(i + 200);
    std::printf("then a transcript of %d lines, 900 x 700 view\n", count);

    BenchSupport::StallMeter fill;
    QElapsedTimer wall;
    wall.start();
    fill.step([&] { notifier.setState(AsyncValue<QList<UtteranceItem>>::data(items)); });
    // Some layouts are put off to a timer: a third of a second of passes first.
    fill.drain(300);
    const bool filled = fill.drain(30000, settled);
    std::printf("  at the end with every row measured after %lld ms%s\n", wall.elapsed(), filled ? "" : " (timed out)");
    if (!filled)
        std::printf("  (measured %d, at %d of %d)\n", int(fullyMeasured(view)), bar->value(), bar->maximum());
    fill.print("  fill");

    BenchSupport::StallMeter resize;
    resize.step([&] { list.resize(700, 700); });
    resize.drain(300);
    resize.drain(30000, settled);
    resize.print("  width change");

    QList<UtteranceItem> withOlder;
    for (int i = 1; i <= 200; ++i)
        withOlder << line(i);
    withOlder += items;
    BenchSupport::StallMeter prepend;
    prepend.step([&] { notifier.setState(AsyncValue<QList<UtteranceItem>>::data(withOlder)); });
    prepend.drain(300);
    prepend.drain(30000, [&] { return fullyMeasured(view); });
    prepend.print("  200 older lines in front");

    // Recording: 40 new lines, one every pass or so, the last one partial.
    BenchSupport::StallMeter live;
    QList<UtteranceItem> growing = withOlder;
    for (int i = 1; i <= 40; ++i) {
        growing << line(count + 200 + i, i == 40);
        if (i > 1)
            growing[growing.size() - 2].isPartial = false;
        live.step([&] { notifier.setState(AsyncValue<QList<UtteranceItem>>::data(growing)); });
        live.drain(20);
    }
    live.drain(500);
    live.print("  40 new lines and a partial one revealed");

    BenchSupport::StallMeter frame;
    frame.step([&] { view->viewport()->grab(); });
    frame.print("  one frame");
    return 0;
}
