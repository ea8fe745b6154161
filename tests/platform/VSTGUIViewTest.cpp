/*
 * Tests rectangles, the ownership and order of views in containers, the routing of mouse events,
 * and scrolling. Events are given to a frame in frame coordinates, and it passes them down to the
 * view concerned, converting the point on the way. Probe views write what reaches them, and their
 * own deletion, into a shared log that is compared as a whole, so both missing and extra events
 * show up. The tests rely on reference counts: giving up a container or frame also releases the
 * views it holds.
 */
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/CScrollView.h"
#include "platform/vstgui/CScrollbar.h"
#include "platform/vstgui/CViewContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VSTGUI::CButtonState;
using VSTGUI::CFrame;
using VSTGUI::CMouseEventResult;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::CScrollView;
using VSTGUI::CView;
using VSTGUI::CViewContainer;

namespace {

// Records the mouse events it gets, with the point in its parent's coordinates.
class ProbeView : public CView
{
public:
    // The log is kept by reference and written to even by the destructor, so it has to be declared
    // before the views and outlive them.
    ProbeView(const CRect& size, std::vector<std::string>& log, std::string name)
        : CView(size)
        , log(log)
        , name(std::move(name))
    {}
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        log.push_back(name + " down " + std::to_string(int(where.x)) + "," + std::to_string(int(where.y)));
        return VSTGUI::kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        log.push_back(name + " up");
        return VSTGUI::kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        log.push_back(name + " enter");
        return VSTGUI::kMouseEventNotHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        log.push_back(name + " exit");
        return VSTGUI::kMouseEventNotHandled;
    }
    // Shows the moment when the last reference is given up, which is how the ownership tests tell
    // a release from a deletion.
    ~ProbeView() override { log.push_back(name + " deleted"); }

private:
    std::vector<std::string>& log;
    std::string name;
};

const CButtonState left(VSTGUI::kLButton);

} // namespace

TEST(VSTGUIRectTest, EdgesAndIntersections)
{
    const CRect r(10, 20, 110, 70);
    EXPECT_TRUE(r.pointInside(CPoint(10, 20)));
    EXPECT_FALSE(r.pointInside(CPoint(110, 50))) << "the right edge is outside";
    EXPECT_FALSE(r.pointInside(CPoint(50, 70))) << "the bottom edge is outside";
    // bound and unite change the rectangle they are called on, so each check works on a copy of r.
    CRect a = r;
    // The intersection takes the larger left and top and the smaller right and bottom: 50 over 10,
    // 20 over 0, 110 over 200, 40 over 70.
    EXPECT_EQ(CRect(50, 20, 110, 40), a.bound(CRect(50, 0, 200, 40)));
    CRect b = r;
    EXPECT_TRUE(b.bound(CRect(200, 200, 300, 300)).isEmpty());
    CRect c = r;
    EXPECT_EQ(CRect(0, 0, 110, 70), c.unite(CRect(0, 0, 5, 5)));
    EXPECT_FALSE(r.rectOverlap(CRect(110, 20, 120, 30))) << "touching rectangles do not overlap";
    EXPECT_FALSE(CRect().pointInside(CPoint(0, 0))) << "an empty mouse area never takes the mouse";
}

TEST(VSTGUIViewTest, ContainerOwnsItsViewsAndReleasesThem)
{
    std::vector<std::string> log;
    auto* container = new CViewContainer(CRect(0, 0, 100, 100));
    auto* kept = new ProbeView(CRect(0, 0, 10, 10), log, "kept");
    // Gives the test a reference of its own beside the one the container takes over, so this view
    // survives the container and the other doesn't.
    kept->remember();
    container->addView(kept);
    container->addView(new ProbeView(CRect(0, 0, 10, 10), log, "owned"));
    EXPECT_FALSE(container->addView(kept)) << "a view has one parent";
    container->forget();
    EXPECT_EQ(std::vector<std::string>{"owned deleted"}, log);
    // The container clears the parent of its views as it goes, so a surviving view isn't left
    // pointing at a deleted one.
    EXPECT_EQ(nullptr, kept->getParentView());
    kept->forget();
    // The second entry comes from the deletion of the kept view, now that its last reference is
    // gone.
    EXPECT_EQ(2u, log.size());
}

TEST(VSTGUIViewTest, ViewsGoInOrderAndLeaveFromAnyPlace)
{
    auto* container = new CViewContainer(CRect(0, 0, 100, 100));
    std::vector<CView*> views;
    for (int i = 0; i < 4; ++i)
        views.push_back(new CView(CRect(0, 0, 10, 10)));
    container->addView(views[0]);
    container->addView(views[2]);
    // The second argument names the view to insert before; null, as in the next call, means at the
    // end. View 1 therefore goes between 0 and 2.
    container->addView(views[1], views[2]);
    container->addView(views[3], nullptr);
    auto order = [&] {
        std::vector<CView*> found;
        for (uint32_t i = 0; i < container->getNbViews(); ++i)
            found.push_back(container->getView(i));
        return found;
    };
    EXPECT_EQ(views, order());
    views[1]->remember();
    // With false, the container doesn't give up its reference but leaves it to the caller.
    // Together with the one from remember that makes two, so two calls of forget are needed below.
    EXPECT_TRUE(container->removeView(views[1], false));
    EXPECT_FALSE(container->removeView(views[1]));
    EXPECT_EQ((std::vector<CView*>{views[0], views[2], views[3]}), order());
    // Without the second argument the container's reference is dropped. It was the only one, so
    // views[0] must not be used from here on.
    EXPECT_TRUE(container->removeView(views[0]));
    EXPECT_EQ((std::vector<CView*>{views[2], views[3]}), order());
    views[1]->forget();
    EXPECT_EQ(1, views[1]->getNbReference()) << "the caller took the container's reference";
    views[1]->forget();
    container->forget();
}

TEST(VSTGUIViewTest, MouseGoesToTheTopmostViewInLocalCoordinates)
{
    std::vector<std::string> log;
    auto* frame = new CFrame(CRect(0, 0, 400, 300), nullptr);
    ASSERT_TRUE(frame->open(nullptr));
    auto* panel = new CViewContainer(CRect(100, 50, 300, 250));
    frame->addView(panel);
    panel->addView(new ProbeView(CRect(10, 10, 60, 60), log, "under"));
    panel->addView(new ProbeView(CRect(30, 30, 80, 80), log, "over"));
    // This view and the next cover the whole panel and lie above both probes. They must be passed
    // over, one for being hidden and the other for its empty mouse area.
    auto* hidden = new ProbeView(CRect(0, 0, 200, 200), log, "hidden");
    panel->addView(hidden);
    hidden->setVisible(false);
    auto* noMouse = new ProbeView(CRect(0, 0, 200, 200), log, "nomouse");
    panel->addView(noMouse);
    noMouse->setMouseableArea(CRect());

    CPoint p(140, 90); // (40, 40) in the panel: both probes, "over" lies on top
    frame->onMouseDown(p, left);
    frame->onMouseUp(p, left);
    // (15, 15) in the panel, which is inside "under" only. The press alone, without a move before
    // it, must bring the exit from one probe and the entry into the other.
    CPoint q(115, 65);
    frame->onMouseDown(q, left);
    EXPECT_EQ((std::vector<std::string>{"over enter", "over down 40,40", "over up", "over exit", "under enter",
                                        "under down 15,15"}),
              log);
    frame->forget();
}

TEST(VSTGUIViewTest, EnterAndExitFollowTheMouseAndRemovedViews)
{
    std::vector<std::string> log;
    auto* frame = new CFrame(CRect(0, 0, 400, 300), nullptr);
    frame->open(nullptr);
    auto* a = new ProbeView(CRect(0, 0, 100, 100), log, "a");
    frame->addView(a);
    frame->addView(new ProbeView(CRect(200, 0, 300, 100), log, "b"));
    CPoint p(50, 50);
    frame->onMouseMoved(p, CButtonState());
    // A second move at the same place must not report another entry.
    frame->onMouseMoved(p, CButtonState());
    CPoint q(250, 50);
    frame->onMouseMoved(q, CButtonState());
    frame->onMouseMoved(p, CButtonState());
    // The mouse is still inside this view when it is removed. The frame has to forget it, because
    // the next move would otherwise send an exit to a deleted view; the log therefore ends with
    // the deletion.
    frame->removeView(a);
    CPoint r(350, 250);
    frame->onMouseMoved(r, CButtonState());
    EXPECT_EQ((std::vector<std::string>{"a enter", "a exit", "b enter", "b exit", "a enter", "a deleted"}), log);
    frame->forget();
}

TEST(VSTGUIViewTest, MovesWithoutAPressReachTheViewsUnderTheMouse)
{
    // A row container that watches the mouse, as product rows do, with a plain child.
    struct Row : CViewContainer
    {
        using CViewContainer::CViewContainer;
        CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override
        {
            // Copied before the base class is called, as that call gets the point by reference.
            seen.push_back(where);
            return CViewContainer::onMouseMoved(where, buttons);
        }
        std::vector<CPoint> seen;
    };
    auto* frame = new CFrame(CRect(0, 0, 400, 300), nullptr);
    frame->open(nullptr);
    auto* list = new CViewContainer(CRect(20, 100, 320, 300));
    frame->addView(list);
    auto* row = new Row(CRect(10, 20, 210, 46));
    list->addView(row);
    row->addView(new CView(CRect(0, 0, 100, 26)));
    // The list starts at (20, 100), so this is (40, 30) in the list and inside the row, which
    // covers (10, 20) to (210, 46).
    CPoint p(60, 130);
    frame->onMouseMoved(p, CButtonState());
    ASSERT_EQ(1u, row->seen.size());
    EXPECT_EQ(CPoint(40, 30), row->seen[0]) << "in the list's coordinates, the row's parent";
    frame->forget();
}

TEST(VSTGUIScrollViewTest, OffsetMovesTheContentAndIsClamped)
{
    auto* frame = new CFrame(CRect(0, 0, 400, 400), nullptr);
    frame->open(nullptr);
    // The view is 114 wide: 100 for the content and 14 for the scrollbar.
    auto* scroll = new CScrollView(CRect(0, 0, 114, 100), CRect(0, 0, 100, 300), CScrollView::kVerticalScrollbar, 14);
    frame->addView(scroll);
    auto* row = new CView(CRect(0, 150, 100, 170));
    scroll->addView(row);
    ASSERT_NE(nullptr, scroll->getVerticalScrollbar());
    EXPECT_EQ(nullptr, scroll->getHorizontalScrollbar());

    scroll->setScrollOffset(CPoint(0, 120));
    EXPECT_EQ(CPoint(0, 120), scroll->getScrollOffset());
    EXPECT_EQ(CRect(0, 30, 100, 50), row->getViewSize()) << "children move with the offset";
    // The largest offset is 300 - 100 = 200, and the scrollbar's value runs from 0 to 1 over that
    // range.
    scroll->setScrollOffset(CPoint(0, 1000));
    EXPECT_EQ(CPoint(0, 200), scroll->getScrollOffset()) << "content 300 high in a view of 100";
    EXPECT_FLOAT_EQ(1.0f, scroll->getVerticalScrollbar()->getValue());
    scroll->resetScrollOffset();
    EXPECT_EQ(CRect(0, 150, 100, 170), row->getViewSize());

    // Scrolls no further than needed: the bottom edge at 170 less the view's height of 100 gives
    // 70.
    scroll->makeRectVisible(CRect(0, 150, 100, 170));
    EXPECT_EQ(CPoint(0, 70), scroll->getScrollOffset()) << "the bottom edge comes into view";

    // One wheel unit towards the user scrolls kWheelStep points down.
    scroll->resetScrollOffset();
    EXPECT_TRUE(frame->onWheel(CPoint(50, 50), VSTGUI::kMouseWheelAxisY, -1.0f, CButtonState()));
    EXPECT_EQ(CPoint(0, CScrollView::kWheelStep), scroll->getScrollOffset());

    // Shrinking the content must correct the offset left by the wheel, since nothing remains to
    // scroll.
    scroll->setContainerSize(CRect(0, 0, 100, 80));
    EXPECT_EQ(CPoint(0, 0), scroll->getScrollOffset()) << "content smaller than the view";
    frame->forget();
}

TEST(VSTGUIScrollViewTest, DraggingTheScrollerScrolls)
{
    auto* frame = new CFrame(CRect(0, 0, 400, 400), nullptr);
    frame->open(nullptr);
    auto* scroll = new CScrollView(CRect(0, 0, 114, 104), CRect(0, 0, 100, 400), CScrollView::kVerticalScrollbar, 14);
    frame->addView(scroll);
    // Taken as a copy before the drag, because the scroller moves along with the mouse.
    const CRect scroller = scroll->getVerticalScrollbar()->getScrollerRect();
    // Column 107 is in the middle of the scrollbar, which covers 100 to 114. Grabbing 5 points
    // below the scroller's top makes sure that the scroller itself is hit.
    CPoint grab(107, scroller.top + 5);
    frame->onMouseDown(grab, left);
    // The distance depends on the scroller's height, so that the drag takes it to the end of its
    // track whatever its size.
    CPoint drag(107, grab.y + (100 - scroller.getHeight()));
    frame->onMouseMoved(drag, left);
    frame->onMouseUp(drag, left);
    EXPECT_EQ(CPoint(0, 296), scroll->getScrollOffset()) << "400 - 104";
    frame->forget();
}
