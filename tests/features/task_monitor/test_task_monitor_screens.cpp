/*
 * Saves pictures of the task monitor for each language and theme: empty, filled with a varied set
 * of tasks, and with the task graph dialog open. The tasks are published through the fake service,
 * so they reach the page by way of the task map as live events would. Besides the pictures it
 * checks that English pages show no Chinese characters and that the graph dialog's window title
 * matches the language.
 */
#include "features/task_monitor/ui/pages/task_monitor_page.h"
#include "features/task_monitor/ui/widgets/task_graph_dialog.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "task_monitor_test_support.h"

#include <QtTest/QtTest>
#include <QtWidgets/QDialog>

namespace {

// A mix of every kind of group and row the monitor shows.
QList<TaskSnapshotInfo> mixedScreenTasks()
{
    QList<TaskSnapshotInfo> tasks;
    // Returns a reference into the list, which the next append may invalidate. Extra fields
    // therefore have to be set before add is called again.
    auto add = [&tasks](const QString &id, MonitorTaskStatus status, TaskCategory category, const QString &name,
                        double progress, const QString &parent = {}) -> TaskSnapshotInfo & {
        TaskSnapshotInfo task = makeTask(id, status, category, parent);
        task.displayName = name;
        task.progress = progress;
        // The size is taken before the append, which spaces the tasks a minute apart: the first is
        // at 9:00, the second at 9:01 and the tenth at 9:09. Fixed times keep the order the same
        // in each run.
        task.orderTime = QDateTime(QDate(2024, 5, 12), QTime(9, 0)).addSecs(tasks.size() * 60);
        tasks.append(task);
        return tasks.last();
    };
    add("kb-import-7f3a", MonitorTaskStatus::processing, TaskCategory::knowledgeBase, QStringLiteral("导入 产品手册"),
        35)
        .detail = KnowledgeBaseDetail{120, 480, QStringLiteral("产品手册")};
    // This task and the next name the import as their parent, which gives the page a group with
    // children.
    add("split-1", MonitorTaskStatus::processing, TaskCategory::fileSplitting, QStringLiteral("2024年度财务报告.pdf"),
        62, "kb-import-7f3a");
    add("embed-1", MonitorTaskStatus::queued, TaskCategory::embedding, "architecture.pptx", 0, "kb-import-7f3a");
    add("lan-dl-1", MonitorTaskStatus::processing, TaskCategory::lanDownload, "design-assets.zip", 48).detail =
        LanTransferDetail{2'621'440, QStringLiteral("peer-42"), QStringLiteral("Office PC")};
    TaskSnapshotInfo &retrying = add("meeting-9", MonitorTaskStatus::retrying, TaskCategory::meetingTranscription,
                                     QStringLiteral("周会录音转写"), 10);
    retrying.retryCount = 2;
    // Has no display name and a fractional progress, so the picture shows how a row deals with
    // both.
    add("other-1", MonitorTaskStatus::processing, TaskCategory::other, QString(), 73.5);
    add("done-1", MonitorTaskStatus::completed, TaskCategory::ocr, QStringLiteral("客户合同扫描件.png"), 100);
    TaskSnapshotInfo &failed =
        add("fail-1", MonitorTaskStatus::failed, TaskCategory::fileProcessing, QStringLiteral("加密的报价单.pdf"), 20);
    failed.documentFailureReason = DocumentFailureReason::encryptedFile;
    TaskSnapshotInfo &exhausted =
        add("fail-2", MonitorTaskStatus::retryExhausted, TaskCategory::lanUpload, "backup-2024-05.tar", 91);
    exhausted.errorKind = TaskErrorKind::transientNetwork;
    add("cancel-1", MonitorTaskStatus::cancelled, TaskCategory::other, QStringLiteral("导出会议纪要"), 40);
    return tasks;
}

} // namespace

class TestTaskMonitorScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monitor_data() { Screens::addLanguageAndThemeRows(); }
    void monitor();
};

void TestTaskMonitorScreens::monitor()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    // Dark pictures are named by the theme alone, light ones by their language.
    const QString suffix = dark ? QStringLiteral("dark") : language;
    FakeTaskService service;
    FakeClock clock;
    std::vector<Override> overrides = taskMonitorOverrides(service, clock);
    // A container takes a single list, so the language overrides are appended to those for the
    // service and the clock.
    for (Override &o : Screens::languageOverrides(language))
        overrides.push_back(std::move(o));
    {
        // This edition: nothing to show.
        ProviderContainer container(overrides);
        // Declared after the container and so destroyed before it, which keeps the container alive
        // for as long as the page uses it.
        TaskMonitorPage page(container, std::nullopt, 0);
        page.resize(1100, 720);
        page.show();
        QVERIFY(Screens::shoot(&page, QStringLiteral("task_monitor_empty_%1.png").arg(suffix)));
        page.selectTab(1);
        QVERIFY(Screens::shoot(&page, QStringLiteral("task_monitor_history_empty_%1.png").arg(suffix)));
        // Applies to English alone, as the Chinese pages are meant to contain such characters. On
        // failure the message lists the visible texts, separated by bars.
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&page).join(QString())),
                     qPrintable(Screens::visibleTexts(&page).join('|')));
    }
    {
        ProviderContainer container(overrides);
        // Listening makes the map subscribe. Without that there would be no stream yet for publish
        // to send to.
        auto keep = container.listen(unifiedTaskMapProvider, [](const TaskMap *, const TaskMap &) {});
        for (const TaskSnapshotInfo &task : mixedScreenTasks())
            service.publish(task);
        TaskMonitorPage page(container, QStringLiteral("kb-import-7f3a-0042"), 0);
        // Lets events queued while the page was built run first, so that they cannot undo the
        // category set next.
        QCoreApplication::processEvents();
        container.notifier(selectedCategoryProvider).set(TaskCategory::unspecified);
        page.resize(1100, 900);
        page.show();
        QVERIFY(Screens::shoot(&page, QStringLiteral("task_monitor_active_%1.png").arg(suffix)));
        page.selectTab(1);
        QVERIFY(Screens::shoot(&page, QStringLiteral("task_monitor_completed_%1.png").arg(suffix)));

        QWidget host;
        host.resize(1100, 800);
        host.show();
        QDialog *dialog = showTaskGraphDialog(container, &host, "kb-import-7f3a", QString());
        // The fake service answers graph queries with an error unless realActions is set, so
        // waiting for the end of loading does not mean waiting for a graph.
        QTRY_VERIFY(!dialog->findChild<TaskGraphDialog *>()->loading());
        // A screen reader names the window by the heading it shows.
        const QHash<QString, QString> titles{{QStringLiteral("zh_CN"), QStringLiteral("任务关系图")},
                                             {QStringLiteral("zh_TW"), QStringLiteral("任務關係圖")},
                                             {QStringLiteral("en_US"), QStringLiteral("Task graph")}};
        // A language missing from the table gives an empty expected title, so a new language row
        // also needs an entry here.
        QCOMPARE(dialog->windowTitle(), titles.value(language));
        QVERIFY(Screens::shoot(dialog, QStringLiteral("task_monitor_graph_%1.png").arg(suffix)));
        dialog->close();
    }
    // The look is set for the application and not for one page, so a dark row switches back to
    // light when it is done.
    if (dark)
        Screens::applyLook(false);
}

APP_TEST(TestTaskMonitorScreens)
#include "test_task_monitor_screens.moc"
