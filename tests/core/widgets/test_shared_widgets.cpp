/*
 * Drives the shared widgets one at a time and checks their geometry, texts, painted pixels,
 * accessibility data and callbacks. Children are looked up by the object names in MCPDebugKeys, so
 * renaming one breaks these tests. The AI-core tests take their time from m_now, which they set to
 * zero and then move by hand, so the frame numbers are exact and nothing waits for an animation. A
 * test may change the application's theme, because cleanup puts the minimal light theme back after
 * each one.
 */
#include "core/debug/keys/core.h"
#include "core/layout/adaptive_side_panel_layout.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/access/permission_blocked_view.h"
#include "core/widgets/ai_core/ai_core_widget.h"
#include "core/widgets/cards/context_menu_region.h"
#include "core/widgets/cards/empty_state.h"
#include "core/widgets/cards/feature_guide_card.h"
#include "core/widgets/cards/shimmer.h"
#include "core/widgets/cards/tool_card.h"
#include "core/widgets/focus/desktop_focus_outline.h"
#include "core/widgets/focus/focused_items.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QStringListModel>
#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace std::chrono;

// Cards, empty states, shimmer, focus ring, context menus, the side-panel
// layout, the page-blocking view and the AI-core mark.
class TestSharedWidgets final : public QObject
{
    Q_OBJECT

    microseconds m_now{0};
    // The clock given to the widget reads m_now through this at each call, so moving m_now moves
    // time for all marks made here at once. At the default size of 256 a rendered frame matches
    // the animation's canvas pixel for pixel.
    std::unique_ptr<AiCoreWidget> mark(AiCoreState state, double activity, int size = 256)
    {
        return std::make_unique<AiCoreWidget>(
            AiCoreWidget::Options{.state = state, .activity = activity, .size = size, .now = [this] { return m_now; }});
    }
    // The signal-light checks need only the alpha: zero means nothing was painted at that point.
    static int alphaAt(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); }

    // A missing label gives a marker text instead of an empty string, so a test can tell a label
    // that is absent from one that is there but blank.
    static QString labelText(const QWidget *root, const char *name)
    {
        const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    // QtTest calls this after each test function and data row, also after a failed one, so the
    // theme applied in focusRing does not leak into later tests.
    void cleanup() { ThemeContextX::apply(AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor())); }

    void emptyStates()
    {
        // The factories return widgets without a parent, so the unique_ptr has to delete them.
        std::unique_ptr<EmptyState> search(EmptyState::search(QStringLiteral("没有结果")));
        QCOMPARE(labelText(search.get(), MCPDebugKeys::text::emptyStateSubtitle), QStringLiteral("请尝试其他关键词"));
        QCOMPARE(search->iconName(), QStringLiteral("search_off"));
        // Leaving the subtitle out gives the default hint, while passing an empty one keeps the
        // label and shows nothing in it.
        std::unique_ptr<EmptyState> blank(EmptyState::search(QStringLiteral("没有结果"), QString()));
        QCOMPARE(labelText(blank.get(), MCPDebugKeys::text::emptyStateSubtitle), QString());
        std::unique_ptr<EmptyState> error(EmptyState::error(QStringLiteral("加载失败")));
        QCOMPARE(labelText(error.get(), MCPDebugKeys::text::emptyStateSubtitle),
                 QStringLiteral("请检查网络连接后重试"));
        std::unique_ptr<EmptyState> list(
            EmptyState::list(QStringLiteral("暂无"), new QPushButton(QStringLiteral("新建"))));
        // A list state has no subtitle label at all, which labelText reports with its marker.
        QCOMPARE(labelText(list.get(), MCPDebugKeys::text::emptyStateSubtitle), QStringLiteral("<none>"));
        QVERIFY(list->findChild<QPushButton *>());
    }

    void toolSections()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *empty = new ToolSection(QStringLiteral("空"), QStringLiteral("build"), Qt::red, {});
        layout->addWidget(empty);
        int tapped = 0;
        std::vector<ToolCard *> tools;
        // The three cards share one counter, so the click further down proves that exactly one
        // callback ran.
        for (const char *name : {"压缩", "裁剪", "旋转"})
            tools.push_back(new ToolCard(QStringLiteral("image"), QString::fromUtf8(name), QStringLiteral("图片工具"),
                                         [&tapped] { ++tapped; }));
        auto *full = new ToolSection(QStringLiteral("图片"), QStringLiteral("image"), Qt::blue, tools);
        layout->addWidget(full);
        page.resize(800, 600);
        page.show();
        // isHidden() is true only for a widget that is itself hidden, not for one whose parent is
        // out of sight, so the section without tools must have hidden itself.
        QVERIFY(empty->isHidden());
        QCOMPARE(empty->height() == 0 || empty->isHidden(), true);
        QVERIFY(full->isVisible());
        QCOMPARE(full->visibleToolCount(), 3);
        // The cards have a fixed width of 180, so with the gap of 16 the second starts 196 to the
        // right of the first.
        QCOMPARE(tools[0]->width(), 180);
        // Wrapped 16 apart.
        QCOMPARE(tools[1]->x() - tools[0]->x(), 196);
        QTest::mouseClick(tools[2], Qt::LeftButton);
        QCOMPARE(tapped, 1);
        QCOMPARE(tools[0]->accessibleName(), QStringLiteral("压缩"));

        // Under a scope with a query only the matching tools stay.
        ToolCatalogSearchScope scope(QStringLiteral("裁"));
        // The section finds its query through the scope given as its parent. Only the first card
        // contains the searched character, so one of the two stays.
        auto *scoped = new ToolSection(QStringLiteral("图片"), QStringLiteral("image"), Qt::blue,
                                       {new ToolCard(QStringLiteral("image"), QStringLiteral("裁剪"), QString(), {}),
                                        new ToolCard(QStringLiteral("image"), QStringLiteral("旋转"), QString(), {})},
                                       &scope);
        QCOMPARE(ToolCatalogSearchScope::queryOf(scoped), QStringLiteral("裁"));
        QCOMPARE(scoped->visibleToolCount(), 1);
        // The earlier section lives under the page and outside the scope, so the query must not
        // reach it.
        QCOMPARE(ToolCatalogSearchScope::queryOf(full), QString());
    }

    // One-line descriptions of any length give cards of one height: the
    // wrapped labels' own guesses at a width must not decide it.
    void toolCardsOfOneLineShareAHeight()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        std::vector<ToolCard *> tools;
        // The lengths differ widely, from a single character to more than a dozen, while each
        // should fit on one line.
        for (const char *description : {"合并多个 PDF 文件", "按页数或范围拆分 PDF", "将多张图片合成为 PDF", "短"})
            tools.push_back(
                new ToolCard(QStringLiteral("image"), QStringLiteral("工具"), QString::fromUtf8(description), {}));
        layout->addWidget(new ToolSection(QStringLiteral("PDF"), QStringLiteral("image"), Qt::blue, tools));
        // Four cards of 180 and three gaps of 16 need 768, so a page of 1000 has room for them in
        // one row.
        page.resize(1000, 600);
        page.show();
        QTRY_VERIFY(tools[0]->isVisible());
        for (ToolCard *card : tools)
            QCOMPARE(card->height(), tools[0]->height());
    }

    // A catalogue card the keyboard is on shows the ring all round; without
    // the focus its edge is the plain border.
    void toolCardShowsItsFocus()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *card = new ToolCard(QStringLiteral("image"), QStringLiteral("PDF 拆分"),
                                  QStringLiteral("按页数或范围拆分"), [] {});
        // This button holds the focus during the first picture, since the card might otherwise
        // receive it when the window becomes active.
        auto *other = new QPushButton(QStringLiteral("其他"));
        layout->addWidget(card);
        layout->addWidget(other);
        page.show();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QColor ring = ThemeContextX::of(card).colorScheme.primary;
        // Samples the middle of each of the four edges, one pixel in from the border. A difference
        // of up to 40 per channel is accepted, which leaves room for blending. One edge that
        // misses gives false, so a ring with a gap on one side fails.
        const auto edgeIsRing = [&](const QImage &image) {
            for (const QPoint &at : {QPoint(1, image.height() / 2), QPoint(image.width() - 2, image.height() / 2),
                                     QPoint(image.width() / 2, 1), QPoint(image.width() / 2, image.height() - 2)}) {
                const QColor seen = image.pixelColor(at);
                if (std::abs(seen.red() - ring.red()) > 40 || std::abs(seen.green() - ring.green()) > 40
                    || std::abs(seen.blue() - ring.blue()) > 40)
                    return false;
            }
            return true;
        };
        // Without the focus at least one edge must differ from the ring colour; this also shows
        // that the probe can fail.
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(!edgeIsRing(card->grab().toImage()));
        card->setFocus(Qt::TabFocusReason);
        QVERIFY(card->hasFocus());
        QVERIFY(edgeIsRing(card->grab().toImage()));
    }

    void guideCardSteps()
    {
        QCOMPARE(FeatureGuideCard::stepTileWidth(719), 719.0);
        // From 720 on, three tiles share a row with two gaps of 12: (720 - 24) / 3 = 232. At 719
        // one tile takes the whole width.
        QCOMPARE(FeatureGuideCard::stepTileWidth(720), 232.0);
        FeatureGuideCard plain(
            QStringLiteral("提示"), QStringLiteral("说明"),
            {{QStringLiteral("一"), QStringLiteral("a")}, {QStringLiteral("二"), QStringLiteral("b")}},
            {.expandTooltip = QStringLiteral("展开"), .collapseTooltip = QStringLiteral("收起")});
        // The dismiss button exists only when an onDismiss callback is given, as it is for the
        // second card below.
        QVERIFY(!plain.findChild<QToolButton *>(MCPDebugKeys::featureGuideDismiss()));
        QVERIFY(!plain.isExpanded());
        auto *toggle = plain.findChild<QToolButton *>(MCPDebugKeys::featureGuideToggle());
        QCOMPARE(toggle->toolTip(), QStringLiteral("展开"));
        toggle->click();
        QVERIFY(plain.isExpanded());
        QCOMPARE(toggle->toolTip(), QStringLiteral("收起"));
        plain.resize(752, 400); // a body 720 wide: three steps a row
        plain.show();
        const auto steps = plain.findChildren<QWidget *>(MCPDebugKeys::featureGuideStep());
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0]->width(), 232);
        // The second step starts after the first tile and one gap: 232 + 12 = 244.
        QCOMPARE(steps[1]->x(), 244);
        // One pixel less leaves a body of 719, so the steps stack at full width and the second
        // goes back to x 0.
        plain.resize(751, 400);
        QCOMPARE(steps[0]->width(), 719);
        QCOMPARE(steps[1]->x(), 0);

        // Declared before the card, so the flag outlives the callback that refers to it.
        bool dismissed = false;
        FeatureGuideCard closable(QStringLiteral("提示"), QString(), {},
                                  {.onDismiss = [&dismissed] { dismissed = true; }});
        auto *dismiss = closable.findChild<QToolButton *>(MCPDebugKeys::featureGuideDismiss());
        QVERIFY(dismiss);
        QCOMPARE(dismiss->toolTip(), QString());
        dismiss->click();
        QVERIFY(dismissed);
    }

    void shimmerCardInsets()
    {
        ShimmerCardTile tall(72);
        QCOMPARE(tall.height(), 72);
        QCOMPARE(tall.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
        // 72 is the lowest height with 16 above and below; at 71 the vertical insets drop to 12
        // while the sides stay at 16.
        ShimmerCardTile low(71);
        QCOMPARE(low.layout()->contentsMargins(), QMargins(16, 12, 16, 12));
        ShimmerListTile tile(40, 160, 240);
        const auto boxes = tile.findChildren<ShimmerBox *>();
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[0]->height(), 40);
        // Inside a shimmer, boxes paint the sweeping gradient: two phases differ.
        auto *box = new ShimmerBox(std::nullopt, 40);
        ShimmerLoading shimmer(box);
        shimmer.resize(200, 40);
        shimmer.show();
        // The phase is set by hand right before each picture, so the difference does not hang on
        // how much time passes between the two.
        shimmer.setPhase(0.25);
        const QImage a = box->grab().toImage();
        shimmer.setPhase(0.5);
        const QImage b = box->grab().toImage();
        QVERIFY(a != b);
    }

    void contextMenus()
    {
        QVariant chosen;
        auto *target = new QLabel(QStringLiteral("项目"));
        ContextMenuRegion region(target, {{QStringLiteral("重命名"), 1}, {QStringLiteral("删除"), 2}},
                                 [&chosen](const QVariant &v) { chosen = v; });
        region.show();
        // The event goes to the inner label, as a real right click would, so the region has to
        // pick it up from its child.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &event);
        // sendEvent has returned by now, so the menu must open without blocking; one run with
        // exec() would hold the test at that call.
        QMenu *menu = region.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        // The callback gets the value paired with the entry, here 2, and not the entry's index or
        // text.
        menu->actions().at(1)->trigger();
        QCOMPARE(chosen, QVariant(2));
        menu->close();

        auto *plainTarget = new QLabel(QStringLiteral("项目"));
        // With no entries the same event must not open an empty menu.
        ContextMenuRegion none(plainTarget, {}, [&chosen](const QVariant &v) { chosen = v; });
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(2, 2), plainTarget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(plainTarget, &again);
        QVERIFY(!none.openMenu());
    }

    void focusRing()
    {
        // The minimal themes have no desktop interaction settings: no ring.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        auto *plain = new DesktopFocusOutline(field, 8);
        layout->addWidget(plain);
        window.show();
        // The result does not stop the test: the checks right below only ask that no ring exists,
        // which holds in an inactive window too.
        QVERIFY(QTest::qWaitForWindowActive(&window) || true);
        field->setFocus();
        QVERIFY(!plain->ring());
        QVERIFY(!plain->findChild<QWidget *>(MCPDebugKeys::desktopFocusOutlineDecoration()));

        const ThemeData aiCore = AppTheme::lightThemeFor(AppThemeFamily::aiCore, defaultThemeSeedColor());
        QVERIFY(aiCore.desktopInteraction);
        // The theme changes while the widgets are alive, so the outline has to build its ring in
        // answer to the change and not only in its constructor.
        ThemeContextX::apply(aiCore);
        QTRY_VERIFY(plain->ring());
        QCOMPARE(plain->ring()->objectName(), MCPDebugKeys::desktopFocusOutlineDecoration());
        // The ring lies around the field and must let clicks through to what is beneath it.
        QVERIFY(plain->ring()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The field moves in by the gap plus the ring's width, rounded up to whole pixels, so the
        // ring has room inside the outline. A gap of 2 and a width of 1.5, for instance, would
        // give 4.
        const int outset = static_cast<int>(
            std::ceil(aiCore.desktopInteraction->focusRingGap + aiCore.desktopInteraction->focusRingWidth));
        QCOMPARE(field->x(), outset);

        auto *other = new QLineEdit;
        layout->addWidget(other);
        other->show();
        // The third argument makes this outline follow the focus of another widget instead of its
        // own child, a label that takes no focus here.
        auto *sourced = new DesktopFocusOutline(new QLabel(QStringLiteral("x")), 8, other);
        layout->addWidget(sourced);
        sourced->show();
        QApplication::setActiveWindow(&window);
        // Focusing each field in turn shows that an outline reacts to its own source only: one
        // ring appears and the other goes.
        field->setFocus();
        QTRY_VERIFY(plain->isRingShown());
        QVERIFY(!sourced->isRingShown());
        other->setFocus();
        QTRY_VERIFY(sourced->isRingShown());
        QVERIFY(!plain->isRingShown());
    }

    void currentItemIsFocusedOnlyWithTheKeyboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list") << "list";
        QTest::newRow("grid of tiles") << "grid";
        QTest::newRow("tab bar") << "tabs";
    }

    // A view keeps its current item or tab when the focus moves on: a reader
    // then finds one focused object, the control that has the keyboard; the
    // item keeps its name, place and selection.
    void currentItemIsFocusedOnlyWithTheKeyboard()
    {
        QFETCH(QString, kind);
        // Done before the views exist, because Qt keeps an accessible interface once it has
        // created it for a widget.
        FocusedItems::install();
        const QStringList texts{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *view = nullptr;
        QAccessible::Role itemRole = QAccessible::ListItem;
        if (kind == QLatin1String("tabs")) {
            auto *bar = new QTabBar;
            for (const QString &text : texts)
                bar->addTab(text);
            // Set outright so that the bar accepts the focus from both Tab and a click, whatever
            // its default is.
            bar->setFocusPolicy(Qt::StrongFocus);
            view = bar;
            itemRole = QAccessible::PageTab;
        } else {
            auto *list = new QListView;
            // A view does not own its model, so the list is made the model's parent to have both
            // deleted together.
            list->setModel(new QStringListModel(texts, list));
            if (kind == QLatin1String("grid")) {
                // Tiles run left to right, so Right moves among them. With selection off, the
                // focused item can be known only from the current index.
                list->setFlow(QListView::LeftToRight);
                list->setWrapping(true);
                list->setSelectionMode(QAbstractItemView::NoSelection);
            }
            view = list;
        }
        auto *run = new QPushButton(QStringLiteral("Run"));
        layout->addWidget(view);
        layout->addWidget(run);
        window.resize(480, 320);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        // One key press goes from the first entry to the second, so the checks below expect index
        // 1 and the name "two".
        QTest::keyClick(view, kind == QLatin1String("list") ? Qt::Key_Down : Qt::Key_Right);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
        QVERIFY(face);
        // At least, not exactly: a tab bar also exposes its scroll buttons as children.
        QVERIFY(face->childCount() >= texts.size());
        QAccessibleInterface *current = face->child(1);
        QVERIFY(current);
        QCOMPARE(current->role(), itemRole);
        QCOMPARE(current->text(QAccessible::Name), texts.at(1));
        QVERIFY(current->state().focused);
        // The index and the screen position must both lead back to the same object, or a reader
        // that walks the tree would lose its place.
        QCOMPARE(face->indexOfChild(current), 1);
        QCOMPARE(face->childAt(current->rect().center().x(), current->rect().center().y()), current);
        QVERIFY(!face->child(0)->state().focused);

        run->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), run);
        // The whole window is searched, so an item still claiming the focus beside the button
        // would show up as a second entry.
        QCOMPARE(Screens::focusedObjects(&window), QStringList{QStringLiteral("Button: Run")});
        // The interface fetched before the focus moved is used again, so its state has to be
        // worked out when asked and not stored.
        QVERIFY(!current->state().focused);
        QCOMPARE(current->text(QAccessible::Name), texts.at(1));
        if (kind == QLatin1String("tabs"))
            QVERIFY(current->state().selected);
    }

    void sidePanelPlacement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("panelWidth");
        // The minimum widths of 560 and 300 add up to only 860, yet 899 still stacks the parts;
        // the switch comes at 900.
        QTest::newRow("899 stacks") << 899 << false << 899;
        // 0.3 of 900 is 270, which is raised to the minimum of 300. In the next row 0.3 of 1400 is
        // 420, which is cut to the maximum of 380.
        QTest::newRow("900 beside") << 900 << true << 300;
        QTest::newRow("1400 beside") << 1400 << true << 380;
    }
    void sidePanelPlacement()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QFETCH(int, panelWidth);
        auto *panelContent = new QLabel(QStringLiteral("设置"));
        AdaptiveSidePanelLayout layout(new QLabel(QStringLiteral("内容")), panelContent,
                                       {.primaryFlex = 3,
                                        .sidePanelFlex = 2,
                                        .minPrimaryWidth = 560,
                                        .minSidePanelWidth = 300,
                                        .maxSidePanelWidth = 380,
                                        .sidePanelWidthFactor = 0.3});
        layout.resize(width, 500);
        layout.show();
        QCOMPARE(layout.isSideBySide(), beside);
        QCOMPARE(layout.scope()->width(), panelWidth);
        // The panel's content can ask which way the parts are laid out, and the answer follows the
        // current arrangement.
        QCOMPARE(AdaptiveSidePanelScope::maybeAxisOf(panelContent),
                 std::optional(beside ? Qt::Horizontal : Qt::Vertical));
        if (beside) {
            QCOMPARE(layout.primary()->width(), width - panelWidth);
        } else {
            // Without a height cap the parts share the height 3 : 2.
            QCOMPARE(layout.scope()->height(), 200);
            // Of the height of 500, three fifths are 300 for the content and two fifths are 200
            // for the panel.
            QCOMPARE(layout.primary()->height(), 300);
        }
        // Only what lies inside the panel has an axis; the primary part gets none.
        QVERIFY(!AdaptiveSidePanelScope::maybeAxisOf(layout.primary()));
        QVERIFY(!layout.scope()->isDecorated());
    }

    void cappedStackedPanel()
    {
        auto *tall = new QWidget;
        // Taller than the cap of 380, so the test shows that the cap wins over the content's own
        // minimum.
        tall->setMinimumHeight(600);
        AdaptiveSidePanelLayout layout(new QLabel(QStringLiteral("内容")), tall,
                                       {.minPrimaryWidth = 560,
                                        .maxSidePanelWidth = 380,
                                        .sidePanelWidthFactor = 0.3,
                                        .stackedSidePanelMaxHeight = 380,
                                        .dividerColor = QColor(Qt::gray)});
        layout.resize(700, 1000);
        layout.show();
        QVERIFY(!layout.isSideBySide());
        QCOMPARE(layout.scope()->height(), 380);
        // The primary part takes what the capped panel leaves: 1000 - 380 = 620.
        QCOMPARE(layout.primary()->height(), 620);
        QVERIFY(layout.scope()->isDecorated());
        // The same widget is made wider, so the switch from stacked to side by side must work
        // after it is shown.
        layout.resize(1200, 1000);
        QVERIFY(layout.isSideBySide());
        QCOMPARE(layout.scope()->axis(), Qt::Horizontal);
    }

    void blockedViewTexts()
    {
        PermissionBlockedView login(AccessBlock{.reason = AccessBlockReason::unauthenticated}, {});
        QCOMPARE(labelText(&login, MCPDebugKeys::text::permissionBlockedTitle), QStringLiteral("需要登录"));
        QCOMPARE(labelText(&login, MCPDebugKeys::text::permissionBlockedMessage),
                 QStringLiteral("请先登录账号，然后重新加载当前页面。"));
        // The given message replaces the default one, with the blanks and the line break around it
        // removed.
        PermissionBlockedView offline(AccessBlock{.reason = AccessBlockReason::nodeAgentUnavailable,
                                                  .message = QStringLiteral("  Connection refused \n")},
                                      {});
        QCOMPARE(labelText(&offline, MCPDebugKeys::text::permissionBlockedTitle), QStringLiteral("后台服务未连接"));
        QCOMPARE(labelText(&offline, MCPDebugKeys::text::permissionBlockedMessage),
                 QStringLiteral("Connection refused"));
        // A message of blanks alone counts as none, so the default text for this reason appears.
        PermissionBlockedView blank(
            AccessBlock{.reason = AccessBlockReason::nodeAgentUnavailable, .message = QStringLiteral("  ")}, {});
        QCOMPARE(labelText(&blank, MCPDebugKeys::text::permissionBlockedMessage),
                 QStringLiteral("请确认本地处理服务已启动后重试。"));
        auto *retry = offline.findChild<QPushButton *>(MCPDebugKeys::permissionBlockedRetry());
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("重新加载"));
        offline.resize(1000, 700);
        offline.show();
        // The view is 1000 wide, but the text column stays within 760.
        QVERIFY(offline.findChild<QLabel *>(MCPDebugKeys::permissionBlockedTitle())->width() <= 760);
    }

    void reloadRunsOnceAtATime()
    {
        int started = 0;
        bool release = false;
        bool fail = false;
        PermissionBlockedView view(AccessBlock{.reason = AccessBlockReason::nodeAgentUnavailable},
                                   [&]() -> QCoro::Task<> {
                                       // Counts the real starts, then sleeps in steps of 1 ms
                                       // until the test sets release. The reload thus stays
                                       // pending for as long as the test needs, while the event
                                       // loop keeps running.
                                       ++started;
                                       while (!release) {
                                           QTimer timer;
                                           timer.start(1);
                                           co_await timer;
                                       }
                                       if (fail)
                                           throw std::runtime_error("reload failed");
                                   });
        auto *retry = view.findChild<QPushButton *>(MCPDebugKeys::permissionBlockedRetry());
        // A QCoro task starts at once and runs to its first suspension, so the flag and the
        // disabled button can be checked right after the call.
        QCoro::Task<> first = view.reload();
        QVERIFY(view.isRetrying());
        QVERIFY(!retry->isEnabled());
        QCoro::Task<> second = view.reload();
        // release is still false, so this wait ends only because the second call returns without
        // starting the callback or joining the first one.
        waitForTask(std::move(second));
        QCOMPARE(started, 1);
        release = true;
        waitForTask(std::move(first));
        QVERIFY(!view.isRetrying());
        QVERIFY(retry->isEnabled());

        // A failure reaches whoever awaits the press, and the flag clears.
        release = false;
        fail = true;
        // The task must be suspended before release is set; it then wakes, sees fail and throws.
        QCoro::Task<> failing = view.reload();
        release = true;
        bool threw = false;
        try {
            // waitForTask passes on the exception that the task carries.
            waitForTask(std::move(failing));
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!view.isRetrying());
        // Three calls to reload() but two starts: the call made during the first one never ran the
        // callback.
        QCOMPARE(started, 2);
    }

    void aiCoreMarkPlaysOnFakeTime()
    {
        m_now = microseconds(0);
        // The widget is created at time zero, which becomes the start of its run.
        auto w = mark(AiCoreState::executing, 0.65, 192);
        QVERIFY(w->isCompositionLoaded());
        QCOMPARE(w->objectName(), MCPDebugKeys::aiCore());
        QVERIFY(w->findChild<QWidget *>(MCPDebugKeys::aiCoreVisualSurface()));
        QVERIFY(w->findChild<QWidget *>(MCPDebugKeys::aiCoreBrandImage()));
        QCOMPARE(w->accessibleName(), QStringLiteral("正在执行任务"));
        // The bundled animation: 600 frames, 10 s.
        QCOMPARE(w->controller().compositionDuration(), microseconds(seconds(10)));
        QCOMPARE(w->currentFrame(), 0);
        // Executing is an ongoing state and loops; success below plays once and stops.
        QVERIFY(w->controller().isLooping());
        m_now += seconds(1);
        QVERIFY(w->currentFrame() > 0);
        QVERIFY(w->glowOpacity() > 0.18);
        const QImage frame = w->renderAnimationFrame();
        QCOMPARE(frame.size(), QSize(192, 192));

        // A new state starts its run from frame 0 at the current time, although the clock already
        // stands at one second.
        w->setState(AiCoreState::success);
        QCOMPARE(w->currentFrame(), 0);
        // 600 frames in 10 s are 60 a second, so 35 frames last 35 / 60 s, or 583333 microseconds.
        QCOMPARE(w->controller().runDuration(), microseconds(583333));
        m_now += microseconds(583333);
        QCOMPARE(w->currentFrame(), 35);
        QVERIFY(!w->controller().isAnimating());
        // A run that is over holds its last frame, however far the clock moves on.
        m_now += seconds(5);
        QCOMPARE(w->currentFrame(), 35);
    }

    void aiCoreRestingStates()
    {
        m_now = microseconds(0);
        // Full activity is given on purpose: the unavailable state must stay still, flat and
        // without glow regardless of it.
        auto unavailable = mark(AiCoreState::unavailable, 1);
        m_now += seconds(3);
        QCOMPARE(unavailable->currentFrame(), 0);
        QVERIFY(unavailable->isFlat());
        QCOMPARE(unavailable->glowOpacity(), 0.0);
        auto error = mark(AiCoreState::error, 0);
        m_now += seconds(3);
        QCOMPARE(error->currentFrame(), 0);
        // The error state rests on the first frame as well, but unlike unavailable it is not drawn
        // flat.
        QVERIFY(!error->isFlat());

        // Not animated: a running state rests on its first frame, glow kept.
        auto resting = std::make_unique<AiCoreWidget>(AiCoreWidget::Options{
            .state = AiCoreState::thinking, .activity = 0.5, .size = 256, .animated = false, .now = [this] {
                return m_now;
            }});
        m_now += seconds(3);
        QCOMPARE(resting->currentFrame(), 0);
        QVERIFY(!resting->controller().isAnimating());
        QVERIFY(!resting->isFlat());
        // Changing from one running state to another must not set a mark in motion that was
        // created as not animated.
        resting->setState(AiCoreState::executing);
        m_now += seconds(2);
        QCOMPARE(resting->currentFrame(), 0);
        // The counterpart: the same state with animation on does move in three seconds, so the
        // zeros above are not due to a clock that stands still.
        auto moving = mark(AiCoreState::thinking, 0.5);
        m_now += seconds(3);
        QVERIFY(moving->currentFrame() > 0);

        auto still = mark(AiCoreState::thinking, 0.5);
        // Switching animations off at run time keeps the animation's widget in place but drops the
        // glow to zero.
        still->setAnimationsDisabled(true);
        m_now += seconds(2);
        QVERIFY(still->findChild<QWidget *>(MCPDebugKeys::aiCoreAnimation()));
        QCOMPARE(still->currentFrame(), 0);
        QCOMPARE(still->glowOpacity(), 0.0);

        auto contrast = mark(AiCoreState::thinking, 0.5);
        // High contrast replaces both the animation and the brand image with the fallback. The
        // children are looked up with no event-loop turn in between, so the swap must be complete
        // when the call returns.
        contrast->setHighContrast(true);
        QVERIFY(!contrast->findChild<QWidget *>(MCPDebugKeys::aiCoreAnimation()));
        QVERIFY(contrast->findChild<QWidget *>(MCPDebugKeys::aiCoreBrandFallback()));
        QVERIFY(!contrast->findChild<QWidget *>(MCPDebugKeys::aiCoreBrandImage()));
    }

    void aiCoreSignalLightsFollowStateAndActivity()
    {
        m_now = microseconds(0);
        // Drawn 1:1 on the animation's 256 canvas: bottom points at x 58 + 20 i, y 226.
        auto idle = mark(AiCoreState::executing, 0);
        idle->setAnimationsDisabled(true); // rests on frame 0, step 0
        QImage image = idle->renderAnimationFrame();
        // With no activity the first three of the eight bottom points are lit, at x 58, 78 and 98;
        // those from 118 to 198 stay dark.
        for (int i = 0; i < 8; ++i)
            QVERIFY2((alphaAt(image, 58 + 20 * i, 226) > 0) == (i < 3), qPrintable(QString::number(i)));
        // executing lights all four left points; idle only the first.
        for (int i = 0; i < 4; ++i)
            QVERIFY(alphaAt(image, 36, 92 + 24 * i) > 0);
        // Full activity lights the whole bottom row without a change of state.
        idle->setActivity(1);
        image = idle->renderAnimationFrame();
        for (int i = 0; i < 8; ++i)
            QVERIFY(alphaAt(image, 58 + 20 * i, 226) > 0);
        // The cloud traffic points stay dark.
        QCOMPARE(alphaAt(image, 72, 22), 0);

        auto one = mark(AiCoreState::idle, 0);
        one->setAnimationsDisabled(true);
        image = one->renderAnimationFrame();
        QVERIFY(alphaAt(image, 36, 92) > 0);
        // The left points are 24 apart from y 92, so this is the second one, which the executing
        // state lit and idle leaves dark.
        QCOMPARE(alphaAt(image, 36, 116), 0);
        // The right chase is shifted by two places.
        QCOMPARE(alphaAt(image, 220, 92), 0);
        // 140 is 92 + 2 * 24, the third place: the right side lights this one while the left side
        // lights its first.
        QVERIFY(alphaAt(image, 220, 140) > 0);
        // Activity is 1 here, yet even the first bottom point, lit in the executing state with no
        // activity at all, stays dark.
        QCOMPARE(alphaAt(mark(AiCoreState::unavailable, 1)->renderAnimationFrame(), 58, 226), 0);
    }

    void aiCorePresentations()
    {
        // The presentation is worked out from a theme value alone, so this part needs no widget
        // and no applied theme.
        const ThemeData theme = AppTheme::lightThemeFor(AppThemeFamily::minimal, defaultThemeSeedColor());
        const AiCorePresentation unavailable = aiCorePresentationOf(theme, AiCoreState::unavailable);
        QCOMPARE(unavailable.label, QStringLiteral("AI Core 状态暂不可用"));
        QCOMPARE(unavailable.icon, QStringLiteral("cloud_off"));
        QCOMPARE(unavailable.color, ThemeDataVisualX::statusVisual(theme).neutral);
        QCOMPARE(aiCorePresentationOf(theme, AiCoreState::network).color, theme.colorScheme.tertiary);
        QCOMPARE(aiCorePresentationOf(theme, AiCoreState::localGpu).color,
                 ThemeDataVisualX::statusVisual(theme).warning);
        // A label given by the caller takes the place of the name derived from the state. The size
        // is left out here, so the default of 56 applies.
        auto labelled = std::make_unique<AiCoreWidget>(
            AiCoreWidget::Options{.state = AiCoreState::idle, .semanticLabel = QStringLiteral("助手")});
        QCOMPARE(labelled->accessibleName(), QStringLiteral("助手"));
        QCOMPARE(labelled->size(), QSize(56, 56));
    }
};

APP_TEST(TestSharedWidgets)
#include "test_shared_widgets.moc"
