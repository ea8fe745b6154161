/*
 * Pins how a page hands results to its owner, and checks the resources, constants and helper
 * functions of the user interface. Reports made on the test's own thread are stored in one shared
 * vector, which a test clears before use. The threaded test holds a worker's report at a Gate
 * instead, to show that clearing the callback waits for it. Message box tests answer through an
 * alert handler, so they need no user.
 */
#include "tests/support/UITestFrame.h"

#include "ui/KQWIMessageBox.h"
#include "ui/KQWIPageBase.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"

#include "platform/appkit/ModalAlert.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/SharedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using VSTGUI::CRect;

namespace {

// Holds copies of the page and result, because the callback receives them by reference and they
// may be gone once it returns.
struct Result
{
    void* context;
    int page;
    int result;
};

// No lock guards this vector, so recordResult may run only on the test's thread. The worker
// threads report through the atomics of Gate.
std::vector<Result> results;

void recordResult(void* context, int& page, int& result)
{
    results.push_back({context, page, result});
}

} // namespace

TEST(KQWIPageBaseTest, ReportsOnlyWithCallbackAndContext)
{
    results.clear();
    auto* page = new KQWIPageBase(nullptr, CRect(0, 0, 1100, 700), 9, nullptr, nullptr);
    // With no callback set the report is dropped, and so is the next one, whose callback has a
    // null context. Both must be present.
    page->reportResult(1);
    int context = 0;
    page->setResultCallback(recordResult, nullptr);
    page->reportResult(1);
    EXPECT_TRUE(results.empty());
    page->setResultCallback(recordResult, &context);
    // Zero is a result like any other and must be delivered, not taken for nothing to report.
    page->reportResult(0);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(&context, results[0].context);
    EXPECT_EQ(9, results[0].page);
    EXPECT_EQ(0, results[0].result);

    VstKeyCode key;
    key.virt = VKEY_RETURN;
    EXPECT_EQ(-1, page->onKeyDown(key)) << "a page consumes no key";
    page->forget();
}

namespace {

// A callback that holds a worker's report until the gate opens.
struct Gate
{
    // Atomics, because the worker, the opener and the test's thread read and write them without a
    // lock. entered tells that the worker is inside the callback, open lets it go on, and returned
    // is set as its last step.
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<bool> returned{false};
    std::atomic<int> reports{0};
};

void reportAtGate(void* context, int&, int&)
{
    auto* gate = static_cast<Gate*>(context);
    // Counted before the wait, so a report is seen even while it is held. Once the gate is open a
    // further report would pass straight through, and would show as a count of 2.
    ++gate->reports;
    gate->entered = true;
    while (!gate->open)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate->returned = true;
}

// A callback receives the context and the numbers but not the page, so detachFromInside finds the
// page here. It must be set before the page reports.
KQWIPageBase* pageForReports;

void detachFromInside(void* context, int& page, int& result)
{
    // Clears the callback that is running at this moment. If the page held a non-recursive lock
    // around the call on its own thread, this line would wait for itself.
    pageForReports->setResultCallback(nullptr, nullptr);
    recordResult(context, page, result);
}

} // namespace

// The editor clears a page's callback before it goes, while the page's worker may still run.
TEST(KQWIPageBaseTest, ClearingTheCallbackWaitsForAWorkersReportInProgress)
{
    auto* page = new KQWIPageBase(nullptr, CRect(0, 0, 1100, 700), 3, nullptr, nullptr);
    Gate gate;
    page->setResultCallback(reportAtGate, &gate);
    std::thread worker([&] { page->reportResult(1); });
    // Without this wait the callback might be cleared before the worker reports, and the test
    // would show nothing about a report in progress.
    while (!gate.entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A third thread must open the gate, since the test's thread is expected to block in
    // setResultCallback. The 50 ms give that call time to start while the gate is still closed.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open = true;
    });
    page->setResultCallback(nullptr, nullptr);
    // Must come before the join: joining waits for the worker and would make returned true in any
    // case.
    EXPECT_TRUE(gate.returned.load()) << "the callback was cleared while a report was still in it";
    worker.join();
    opener.join();

    // A report from another thread after the clearing must be dropped, which leaves the count at
    // 1.
    std::thread late([&] { page->reportResult(2); });
    late.join();
    EXPECT_EQ(1, gate.reports.load());

    // On the page's own thread the callback runs unlocked: it may change the page's callback.
    results.clear();
    int context = 0;
    pageForReports = page;
    page->setResultCallback(detachFromInside, &context);
    page->reportResult(4);
    // The first report removed the callback, so this one goes nowhere and only result 4 is stored.
    page->reportResult(5);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(4, results[0].result);
    page->forget();
}

TEST(KQWIResourcesTest, FontsBitmapsAndLogoRectangle)
{
    KQWIResources resources;
    ASSERT_GT(resources.logoBitmap->getWidth(), 0);
    // The right edge is 36 plus the width although the left edge is 34, so the rectangle is 2
    // points wider than the logo: 36 + 180 = 216, and 34 + 40 = 74.
    EXPECT_EQ(CRect(34, 34, 36 + resources.logoBitmap->getWidth(), 34 + resources.logoBitmap->getHeight()),
              resources.logoRect);
    EXPECT_EQ(CRect(34, 34, 216, 74), resources.logoRect) << "a 180 x 40 point logo";
    EXPECT_EQ(16, resources.radioBitmap->getWidth());

    struct Case
    {
        int index;
        const char* family;
        double size;
        int32_t style;
    };
    // Fonts are found by index, so their order matters: one inserted in the middle would shift
    // those after it and fail the later cases.
    const Case cases[] = {{0, "Ubuntu", 14, 0},      {1, "Eurostile", 34, 2},      {3, "Nunito", 14, 8},
                          {4, "Ubuntu Mono", 13, 0}, {15, "League Gothic", 40, 0}, {16, "Nunito", 16, 2},
                          {21, "Nunito", 12, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.family, resources.fonts[c.index]->getName().getString());
        EXPECT_EQ(c.size, resources.fonts[c.index]->getSize());
        EXPECT_EQ(c.style, resources.fonts[c.index]->getStyle());
    }
    // This compares pointers: slots 2 and 7 must be separate objects, so that changing one font
    // leaves the other alone.
    EXPECT_NE(resources.fonts[2], resources.fonts[7]) << "equal fonts are held separately";
}

TEST(KQWIUIConstantsTest, TableHeaderAndFileTypes)
{
    EXPECT_EQ(VSTGUI::CColor(25, 27, 31, 255), uiColorTable[4]);
    EXPECT_EQ(VSTGUI::CColor(255, 255, 255, 30), uiColorTable[7]);
    EXPECT_EQ(VSTGUI::CColor(0, 0, 0, 0), uiColorTable[10]);
    EXPECT_EQ(VSTGUI::CColor(94, 98, 105, 255), uiColorTable[23]);
    EXPECT_EQ(CRect(0, 0, 1100, 116), headerRect);
    EXPECT_EQ("ovbundle", installerFileType.getExtension().getString());
    EXPECT_EQ("Orvanta Installer", installerFileType.getDescription().getString());
    EXPECT_EQ("ovpackage", packageFileType.getExtension().getString());
    EXPECT_EQ("Orvanta Package", packageFileType.getDescription().getString());
}

TEST(KQWIUIHelpersTest, LabelsAndBitmaps)
{
    VSTGUI::SharedPointer<VSTGUI::CFontDesc> font(new VSTGUI::CFontDesc("Nunito", 13), false);
    VSTGUI::CTextLabel* label = createTextLabel(CRect(0, 0, 10, 10), "x", uiColorTable[8], uiColorTable[10],
                                                VSTGUI::kRightText, font, uiColorTable[9]);
    EXPECT_EQ(uiColorTable[8], label->getFontColor());
    EXPECT_EQ(uiColorTable[10], label->getBackColor());
    EXPECT_EQ(uiColorTable[9], label->getFrameColor());
    EXPECT_EQ(VSTGUI::kRightText, label->getHoriAlign());
    EXPECT_EQ(font.get(), label->getFont());
    EXPECT_EQ(0, label->getStyle());
    label->forget();

    // A file that cannot be found gives a bitmap of height 0 and not null, so a caller must look
    // at the size to notice. Each loaded bitmap carries a reference that the caller releases with
    // forget.
    VSTGUI::CBitmap* missing = loadBitmap("NotThere.png", 2.0);
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->getHeight());
    missing->forget();
    VSTGUI::CBitmap* frameImage = loadBitmap("ProgressBarFrame.png", 2.0);
    EXPECT_EQ(394, frameImage->getWidth());
    EXPECT_EQ(30, frameImage->getHeight());
    frameImage->forget();
    VSTGUI::CBitmap* unscaled = loadBitmap("FormatAU.png", 1.0);
    EXPECT_EQ(48, unscaled->getWidth()) << "pixels count as points at 1.0";
    unscaled->forget();
}

TEST(KQWIMessageBoxTest, ButtonsAndResults)
{
    struct Case
    {
        const char* what;
        int type;
        int chosen;
        int expected;
        size_t buttons;
    };
    // chosen is the index of the pressed button in the list given to the handler. For type 1 that
    // list is Cancel, Ok, so index 0 gives 2 and index 1 gives 1. For type 0 index 0 is the only
    // button and gives 1. An index of -1 gives 0.
    const Case cases[] = {
        {"Cancel, the default, of type 1", 1, 0, 2, 2},
        {"Ok of type 1", 1, 1, 1, 2},
        {"the single button of type 0", 0, 0, 1, 1},
        {"no dialog", 1, -1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> seen;
        std::string title;
        ModalAlert::setHandler(
            [&](const std::string& message, const std::string&, const std::vector<std::string>& buttons) {
                title = message;
                seen = buttons;
                return c.chosen;
            });
        EXPECT_EQ(c.expected, KQWIMessageBox(nullptr, "Title", "Text", c.type));
        EXPECT_EQ("Title", title);
        ASSERT_EQ(c.buttons, seen.size());
        if (c.type == 1) {
            EXPECT_EQ((std::vector<std::string>{"Cancel", "Ok"}), seen);
        }
    }
    // A null title gives 0, the same result as when no dialog could be shown.
    EXPECT_EQ(0, KQWIMessageBox(nullptr, nullptr, "Text", 0));
    // The handler outlives the loop but refers to its local variables, so it is removed before
    // another test can reach it.
    ModalAlert::setHandler({});
}
