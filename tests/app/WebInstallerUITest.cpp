/*
 * Checks how the editor moves between pages, hands data over, asks for export paths, paces its
 * idle work and stores its settings. One group of tests drives a double that overrides the page
 * hooks and records each call; the last three open the real editor. Results enter through the
 * static callback: on the test's own thread they act at once, from another thread they wait for
 * doIdleStuff. UserData is a singleton shared by all tests, so the fixture resets the flags that
 * decide the first page.
 */
#include "app/WebInstallerUI.h"

#include "app/KQMessageLoop.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/TempRoot.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageLogin.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CNewFileSelector.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using VSTGUI::CNewFileSelector;

namespace {

// Stands in for the pages: every page exists unless told otherwise, and what the editor does to
// a page is written down instead. Clocks and sleeps are the test's.
class RecordingEditor : public WebInstallerUI
{
public:
    RecordingEditor()
    {
        // The tests never call open() on this double, so the catalogue and the first idle due time
        // are set here.
        data = new WebInstallerData(nullptr, nullptr);
        nextIdle = 0;
    }
    ~RecordingEditor() override
    {
        // The base destructor runs after this one, so the pointers are cleared to leave it nothing
        // stale to use.
        delete data;
        data = nullptr;
        // The frame exists only after giveFrame(). VSTGUI frames are reference counted, hence
        // forget() instead of delete.
        if (frame != nullptr)
            frame->forget();
        frame = nullptr;
    }

    // Call it at most once per editor, because the destructor releases only the frame stored last.
    void giveFrame() { frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 1100, 700), this); }
    void setNextIdle(uint32_t value) { nextIdle = value; }
    uint32_t getNextIdle() const { return nextIdle; }

    bool selectionExists = true;
    std::vector<std::pair<int, bool>> shown;
    std::vector<int> handedOver;
    std::vector<bool> mandatory;
    int selectionReplaced = 0;
    int targetsPassed = 0;
    std::vector<std::string> idleCalls;
    uint32_t editorClock = 0;
    uint32_t clock = 0;
    std::vector<unsigned> sleeps;

protected:
    // Ids 0 to 14 without 4 and 11 make 13 pages, or 12 when selectionExists is false. The sizes
    // expected in the tests below rest on these two counts.
    bool hasPage(int id) const override
    {
        if (id == 5)
            return selectionExists;
        return id >= 0 && id <= 14 && id != 4 && id != 11;
    }
    void showPageView(int id, bool visible) override { shown.emplace_back(id, visible); }
    void handOverTo(int id) override { handedOver.push_back(id); }
    void setUpdateMandatory(bool value) override { mandatory.push_back(value); }
    void replaceSelectionPage() override { ++selectionReplaced; }
    void passExportTargets() override { ++targetsPassed; }
    void idleSelection() override { idleCalls.push_back("selection"); }
    void idleLogin() override { idleCalls.push_back("login"); }
    void idleMetadata() override { idleCalls.push_back("metadata"); }
    void idleScan() override { idleCalls.push_back("scan"); }
    void idleDownload() override { idleCalls.push_back("download"); }
    void idleInstallation() override { idleCalls.push_back("installation"); }
    void idleUpdate() override { idleCalls.push_back("update"); }
    // Two separate clocks: this one paces doIdleStuff, while nowTicks paces the steps that idle()
    // runs for the page shown.
    uint32_t editorTicks() override { return editorClock; }
    uint32_t nowTicks() override { return clock; }
    // Only writes the request down. editorClock does not move, so a test sees exactly what the
    // editor computed from the time it was given.
    void sleepMilliseconds(unsigned milliseconds) override { sleeps.push_back(milliseconds); }
};

// The main loop as the editor's quit sees it.
class RecordingLoop : public KQMessageLoop
{
public:
    // Registers itself as the main loop, so a quit by the editor lands here. The destructor clears
    // the pointer, which lets later tests run without a loop.
    RecordingLoop() : KQMessageLoop(nullptr) { mainLoop = this; }
    ~RecordingLoop() override { mainLoop = nullptr; }
    // Counts without calling the base, so the editor stays usable after a quit and its page can
    // still be checked.
    void quit() override { ++quits; }
    int quits = 0;
};

// The real editor, with a look at the catalogue-progress page, whose show starts a worker.
class OpenedEditor : public WebInstallerUI
{
public:
    // Until the worker that the page's show started has ended with a result or a message; the
    // page must outlive it.
    void waitForCatalogueWorker()
    {
        // Only the show of page 3 starts the worker, so on other pages there is nothing to wait
        // for.
        if (getCurrentPage() != 3 || pageGetMetadata == nullptr)
            return;
        // Up to 3000 rounds of 10 ms, about 30 seconds. The worker's result is only queued, so
        // doIdleStuff must run here for the page to change and the loop to end.
        for (int i = 0; i < 3000 && pageGetMetadata->messageRequested.load() == 0 && getCurrentPage() == 3; ++i) {
            usleep(10000);
            doIdleStuff();
        }
        // A result or message can arrive while the thread is still finishing, so the workers
        // themselves are waited for as well.
        EXPECT_TRUE(pageGetMetadata->workers.waitFor(60000));
    }
    KQWIPageLogin* loginPage() const { return pageLogin; }

    uint32_t clock = 100000;

protected:
    // Time stands still unless a test adds to clock, so polling periods end exactly where the test
    // wants them to.
    uint32_t nowTicks() override { return clock; }
};

// Reports a result the way a page does, with the editor as the context. Called on the test's
// thread it has taken effect on return; called on another thread it is only queued.
void report(WebInstallerUI& editor, int page, int result)
{
    WebInstallerUI::pageResultCallback(&editor, page, result);
}

class WebInstallerUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values set by an earlier test would otherwise still be here, as the singleton outlives
        // each fixture.
        UserData& user = UserData::instance();
        user.agreement = false;
        user.savePass = false;
        user.stayLoggedIn = false;
        // The settings file's folder; WebInstallerData's constructor makes it in the application.
        KQWIDataHelper::mkdirRecursive(KQWIDataHelper::getDataCachePath(), 0755);
    }
    // Drops the handler that the export test installs, whose lambda holds references to locals
    // that are gone by now.
    void TearDown() override { CNewFileSelector::setModalHandler({}); }

    // As a member it is built before SetUp runs and destroyed after TearDown.
    TempRoot root;
};

} // namespace

TEST_F(WebInstallerUITest, StateMachineFollowsTheResultTable)
{
    // The page shown first is from, and page is the one that reports; they differ only in rows
    // with an id that has no results. handOvers counts complete rounds, not single pages.
    struct Case
    {
        const char* what;
        int from;
        int page;
        int result;
        int expectedPage;
        int handOvers;
        int quits;
    };
    const Case cases[] = {
        {"agreement accepted, no stay-logged-in", 0, 0, 1, 2, 0, 0},
        {"agreement declined quits", 0, 0, 2, 0, 0, 1},
        {"welcome get started", 1, 1, 1, 2, 0, 0},
        {"sign-in to welcome", 2, 2, 7, 1, 0, 0},
        {"sign in", 2, 2, 8, 3, 0, 0},
        {"catalogue ready", 3, 3, 0, 5, 1, 0},
        {"back to sign-in, no hand-over", 3, 3, 1, 2, 0, 0},
        {"update required", 3, 3, 2, 12, 1, 0},
        {"update offered", 3, 3, 3, 12, 1, 0},
        {"download", 5, 5, 4, 6, 0, 0},
        {"install imported", 5, 5, 5, 8, 0, 0},
        {"sign out", 5, 5, 8, 2, 0, 0},
        {"preferences", 5, 5, 14, 13, 0, 0},
        {"update scan", 5, 5, 15, 14, 0, 0},
        {"download cancelled", 6, 6, 1, 5, 0, 0},
        {"install downloaded", 6, 6, 2, 8, 0, 0},
        {"download back", 6, 6, 3, 5, 0, 0},
        {"vst folder install", 7, 7, 2, 8, 0, 0},
        {"vst folder back", 7, 7, 3, 5, 0, 0},
        {"installed", 8, 8, 0, 9, 0, 0},
        {"installation failed", 8, 8, 1, 10, 0, 0},
        {"exported", 8, 8, 2, 9, 0, 0},
        {"export failed", 8, 8, 3, 10, 0, 0},
        {"complete, build another", 9, 9, 0, 5, 0, 0},
        {"complete, exit", 9, 9, 1, 9, 0, 1},
        {"failed, build another", 10, 10, 0, 5, 0, 0},
        {"failed, exit", 10, 10, 1, 10, 0, 1},
        {"failed, retry", 10, 10, 2, 8, 0, 0},
        {"update not now", 12, 12, 2, 5, 1, 0},
        {"update exit", 12, 12, 3, 12, 0, 1},
        {"preferences back", 13, 13, 0, 5, 0, 0},
        {"scan finished", 14, 14, 1, 5, 0, 0},
        {"pair not in the table", 5, 5, 3, 5, 0, 0},
        {"page 4 has no results", 5, 4, 1, 5, 0, 0},
        {"page 11 has no results", 5, 11, 0, 5, 0, 0},
        {"negative result", 5, 5, -1, 5, 0, 0},
        {"page out of range", 5, 1000000, 1, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor and loop for each row, so no count or page carries over to the next one.
        RecordingEditor editor;
        RecordingLoop loop;
        editor.showPage(c.from);
        report(editor, c.page, c.result);
        EXPECT_EQ(c.expectedPage, editor.getCurrentPage());
        // One round reaches 12 pages: the 13 that exist without page 3. The row "catalogue ready"
        // therefore expects 1 * 12 entries, and a plain page change expects 0.
        EXPECT_EQ(static_cast<size_t>(c.handOvers) * 12, editor.handedOver.size());
        EXPECT_EQ(c.quits, loop.quits);
    }
}

TEST_F(WebInstallerUITest, SideEffectsOfResults)
{
    RecordingEditor editor;
    // Page 2 was never shown here; a result is handled by its page and number, whichever page is
    // current.
    report(editor, 2, 8);
    EXPECT_TRUE(editor.getData()->sendCredentials);

    report(editor, 3, 2);
    report(editor, 3, 3);
    // From page 3, result 2 makes the update mandatory and result 3 makes it optional; both lead
    // to page 12.
    EXPECT_EQ((std::vector<bool>{true, false}), editor.mandatory);

    // Sign-out: page 2 is shown before and after the selection page is replaced.
    editor.showPage(5);
    // Drops what the earlier reports and showPage(5) recorded, so that only the sign-out is
    // counted.
    editor.shown.clear();
    report(editor, 5, 8);
    EXPECT_EQ(1, editor.selectionReplaced);
    // Two passes of showPage over 13 pages each.
    EXPECT_EQ(26u, editor.shown.size());
    EXPECT_EQ(2, editor.getCurrentPage());

    // Quitting without a main loop does nothing.
    report(editor, 9, 1);
    EXPECT_EQ(2, editor.getCurrentPage());
}

TEST_F(WebInstallerUITest, HandOverVisitsPagesInOrder)
{
    RecordingEditor editor;
    report(editor, 3, 0);
    // Page 7 comes after page 10, as it does in the show order, and page 3 is not visited at all.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 6, 8, 9, 10, 7, 12, 13, 14}), editor.handedOver);

    editor.handedOver.clear();
    editor.selectionExists = false;
    report(editor, 12, 2);
    // The same round without page 5: a page that does not exist is skipped and the others keep
    // their places.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 6, 8, 9, 10, 7, 12, 13, 14}), editor.handedOver);
}

TEST_F(WebInstallerUITest, ShowPageVisitsEveryPageInFixedOrder)
{
    RecordingEditor editor;
    editor.showPage(6);
    editor.shown.clear();
    editor.showPage(5);
    const std::vector<std::pair<int, bool>> expected = {
        {0, false}, {1, false},  {2, false}, {3, false},  {5, true},   {6, false},  {8, false},
        {9, false}, {10, false}, {7, false}, {12, false}, {13, false}, {14, false},
    };
    // Pages that were already hidden are told so again. Exactly one entry is true, that of the
    // requested page.
    EXPECT_EQ(expected, editor.shown);

    // Without a selection page it is skipped; an id without a page hides them all.
    editor.selectionExists = false;
    editor.shown.clear();
    editor.showPage(4);
    EXPECT_EQ(12u, editor.shown.size());
    for (const auto& [id, visible] : editor.shown) {
        EXPECT_NE(5, id);
        EXPECT_FALSE(visible);
    }
    // The id still becomes the current page although it has no view.
    EXPECT_EQ(4, editor.getCurrentPage());
}

TEST_F(WebInstallerUITest, NullContextDoesNothing)
{
    // Page 0 with result 2 is the declined agreement, which quits when there is an editor. A count
    // of 0 thus shows that the result was dropped.
    int page = 0;
    int result = 2;
    RecordingLoop loop;
    WebInstallerUI::pageResultCallback(nullptr, page, result);
    EXPECT_EQ(0, loop.quits);
}

TEST_F(WebInstallerUITest, WorkerResultsWaitForTheNextPassAndKeepTheirOrder)
{
    RecordingEditor editor;
    editor.showPage(1);
    // In this order the two end on page 3; the other way round they would end on page 2.
    std::thread worker([&editor] {
        report(editor, 1, 1);
        report(editor, 2, 8);
    });
    // After the join both results are surely queued, so the page still being 1 shows that nothing
    // was applied on the worker's thread.
    worker.join();
    EXPECT_EQ(1, editor.getCurrentPage());
    // One pass takes the whole queue: result 1 of page 1 leads to page 2, then result 8 of page 2
    // leads to page 3.
    editor.doIdleStuff();
    EXPECT_EQ(3, editor.getCurrentPage());

    // Many workers: each one's results stay in order and every result is taken once.
    editor.showPage(5);
    editor.shown.clear();
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&editor] {
            for (int i = 0; i < 50; ++i) {
                // The first report leads to page 13 and the second back to page 5. However the
                // workers interleave, the last result in the queue is some worker's second one, so
                // the run must end on page 5.
                report(editor, 5, 14);
                report(editor, 13, 0);
            }
        });
    }
    for (std::thread& thread : workers)
        thread.join();
    editor.doIdleStuff();
    EXPECT_EQ(5, editor.getCurrentPage());
    // 4 workers, 50 rounds and 2 results make 400 page changes, each with 13 entries. A lost or
    // repeated result would change the total.
    EXPECT_EQ(400u * 13, editor.shown.size());
    editor.shown.clear();
    editor.doIdleStuff();
    EXPECT_TRUE(editor.shown.empty());
}

TEST_F(WebInstallerUITest, ExportAsksForTheDestination)
{
    // A null chosen means that no dialog may open, an empty one that the user cancels, and other
    // text is the path picked.
    struct Case
    {
        const char* what;
        int installationType;
        int platform;
        const char* chosen;
        int expectedPage;
        CNewFileSelector::Style style;
        const char* title;
    };
    const Case cases[] = {
        {"install opens no dialog", 0, 0, nullptr, 8, CNewFileSelector::kSelectFile, ""},
        {"import opens no dialog", 2, 2, nullptr, 8, CNewFileSelector::kSelectFile, ""},
        {"export saves a bundle", 1, 2, "/x/Installer.ovbundle", 8, CNewFileSelector::kSelectSaveFile,
         "Export product installer..."},
        {"export cancelled stays", 1, 0, "", 10, CNewFileSelector::kSelectSaveFile, "Export product installer..."},
        {"venue export chooses a folder", 1, 4, "/x/venue", 8, CNewFileSelector::kSelectDirectory,
         "Choose destination folder..."},
        {"venue export cancelled stays", 1, 4, "", 10, CNewFileSelector::kSelectDirectory,
         "Choose destination folder..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEditor editor;
        editor.giveFrame();
        editor.getData()->installationType = c.installationType;
        editor.getData()->destinationPlatform = c.platform;
        std::vector<CNewFileSelector::Request> requests;
        // Answers in place of the modal dialog and keeps the request for the checks below. An
        // empty list of paths counts as cancelled.
        CNewFileSelector::setModalHandler([&](const CNewFileSelector::Request& request) {
            requests.push_back(request);
            std::vector<std::string> paths;
            if (c.chosen != nullptr && *c.chosen != '\0')
                paths.emplace_back(c.chosen);
            return paths;
        });
        editor.showPage(10);
        // Result 2 of page 10 is the retry. It goes on to page 8, unless an export is cancelled,
        // which leaves page 10 shown.
        report(editor, 10, 2);
        EXPECT_EQ(c.expectedPage, editor.getCurrentPage());
        if (c.chosen == nullptr) {
            EXPECT_TRUE(requests.empty());
            // There is no request to compare, and the checks below read through chosen, which is
            // null in these rows.
            continue;
        }
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(c.style, requests[0].style);
        EXPECT_EQ(c.title, requests[0].title);
        EXPECT_EQ(c.platform == 4 ? "" : "Installer.ovbundle", requests[0].defaultSaveName);
        const bool picked = *c.chosen != '\0';
        // A picked path is passed on once. Platform 4 stores it as the destination folder and the
        // others as the export path, with the unused one left empty; after a cancel both are empty
        // and nothing is passed.
        EXPECT_EQ(picked ? 1 : 0, editor.targetsPassed);
        EXPECT_EQ(picked && c.platform == 4 ? c.chosen : "", editor.getDestinationFolder());
        EXPECT_EQ(picked && c.platform != 4 ? c.chosen : "", editor.getExportPath());
    }
}

TEST_F(WebInstallerUITest, DoIdleStuffRunsIdleFiftyMillisecondsEarly)
{
    RecordingEditor editor;
    editor.showPage(5);
    editor.setNextIdle(1000);

    editor.editorClock = 900;
    // At 900 the editor sleeps 8 ms and reaches 908, still short of 950, so idle does not run.
    editor.doIdleStuff();
    EXPECT_EQ(std::vector<unsigned>{8}, editor.sleeps);
    EXPECT_TRUE(editor.idleCalls.empty());

    // 942 + 8 reaches 50 ms before the due time.
    editor.editorClock = 942;
    editor.doIdleStuff();
    EXPECT_EQ(std::vector<std::string>{"selection"}, editor.idleCalls);
    // The next due time counts from the time reached, 950 + 100, not from the old due time of
    // 1000.
    EXPECT_EQ(1050u, editor.getNextIdle());

    // On time or late: no sleep.
    editor.sleeps.clear();
    editor.editorClock = 1200;
    editor.doIdleStuff();
    EXPECT_TRUE(editor.sleeps.empty());
    // 1200 + 100: after a late call the periods missed are not made up.
    EXPECT_EQ(1300u, editor.getNextIdle());
}

TEST_F(WebInstallerUITest, IdleServesEachPageAtItsCadence)
{
    struct Case
    {
        const char* what;
        int page;
        const char* step;
        uint32_t period;
    };
    const Case cases[] = {
        {"sign-in", 2, "login", 501},    {"catalogue", 3, "metadata", 161},       {"scan", 14, "scan", 161},
        {"download", 6, "download", 81}, {"installation", 8, "installation", 81}, {"update", 12, "update", 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEditor editor;
        editor.showPage(c.page);
        const uint32_t start = 100000;
        // For a period of 81 the times are 100000, 100080, 100081, 100082 and 100167. They test
        // the first call, one tick too early, exactly due, just after a served call, and late.
        const uint32_t times[] = {start, start + c.period - 1, start + c.period, start + c.period + 1,
                                  start + 2 * c.period + 5};
        std::vector<uint32_t> served;
        for (uint32_t t : times) {
            editor.clock = t;
            editor.idleCalls.clear();
            editor.idle();
            for (const std::string& step : editor.idleCalls) {
                // Counts only the step of the page under test. A step run twice in one call would
                // add its time twice and fail the comparison.
                if (step == c.step)
                    served.push_back(t);
            }
        }
        // The first call is served at once. Each later period starts at the last served call, so
        // the one at start + period + 1 is skipped.
        EXPECT_EQ((std::vector<uint32_t>{start, start + c.period, start + 2 * c.period + 5}), served);
    }

    // The selection page is served on every call, and only while it is shown.
    RecordingEditor editor;
    editor.showPage(5);
    // The clock stays at 0 through these calls, so being served three times shows that this page
    // does not wait for a period.
    for (int i = 0; i < 3; ++i)
        editor.idle();
    editor.showPage(6);
    editor.idle();
    int selection = 0;
    for (const std::string& step : editor.idleCalls)
        selection += step == "selection";
    EXPECT_EQ(3, selection);
}

// The real editor, without page classes: which page open shows first, by the settings file.
TEST_F(WebInstallerUITest, OpenShowsTheFirstPageByTheSettings)
{
    struct Case
    {
        const char* what;
        bool agreement;
        bool savePass;
        bool stayLoggedIn;
        int expectedPage;
    };
    // Without the agreement page 0 comes first, whatever the other flags say. Page 3 needs both
    // savePass and stayLoggedIn; one alone leads to page 2.
    const Case cases[] = {
        {"first start", false, true, true, 0},          {"agreement, save and stay", true, true, true, 3},
        {"agreement, save only", true, true, false, 2}, {"agreement, stay only", true, false, true, 2},
        {"agreement only", true, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserData& user = UserData::instance();
        user.agreement = c.agreement;
        user.savePass = c.savePass;
        user.stayLoggedIn = c.stayLoggedIn;
        user.pass = "secret";
        WebInstallerData writer(nullptr, nullptr);
        ASSERT_TRUE(writer.exportUserdata());
        // The file now holds the row's flags. Turning them round in memory means the expected page
        // can come only from open() reading the file.
        user.agreement = !c.agreement;
        user.savePass = !c.savePass;
        user.stayLoggedIn = !c.stayLoggedIn;

        OpenedEditor editor;
        EXPECT_EQ(-1, editor.getCurrentPage());
        ASSERT_TRUE(editor.open(nullptr));
        EXPECT_EQ(c.expectedPage, editor.getCurrentPage());
        ASSERT_NE(nullptr, editor.getData());
        // Opening straight on page 3 skips the sign-in page, so open() itself must request that
        // the credentials be sent.
        EXPECT_EQ(c.expectedPage == 3, editor.getData()->sendCredentials);
        // Must come before close(); it returns at once in the rows that do not open on page 3.
        editor.waitForCatalogueWorker();
        ASSERT_NE(nullptr, editor.getFrame());
        editor.close();
        EXPECT_EQ(nullptr, editor.getData());
        EXPECT_EQ(nullptr, editor.getFrame());
    }
}

TEST_F(WebInstallerUITest, CloseWritesTheSettings)
{
    WebInstallerUI editor;
    ASSERT_TRUE(editor.open(nullptr));
    UserData::instance().agreement = true;
    UserData::instance().username = "maker@example.com";
    editor.close();

    // Wipes the values in memory, so the checks below pass only if close() wrote them and the
    // reader loaded them.
    UserData::instance().agreement = false;
    UserData::instance().username.clear();
    WebInstallerData reader(nullptr, nullptr);
    reader.importUserdata();
    EXPECT_TRUE(UserData::instance().agreement);
    EXPECT_EQ("maker@example.com", UserData::instance().username);
}

TEST_F(WebInstallerUITest, SignInPageTakesTheFocusAndReturnSignsIn)
{
    OpenedEditor editor;
    ASSERT_TRUE(editor.open(nullptr));
    ASSERT_EQ(0, editor.getCurrentPage());
    // SetUp left stayLoggedIn false, so accepting the agreement leads to the sign-in page.
    report(editor, 0, 1);
    ASSERT_EQ(2, editor.getCurrentPage());
    KQWIPageLogin* login = editor.loginPage();
    ASSERT_NE(nullptr, login);
    ASSERT_NE(nullptr, login->emailField);

    // This call gives the field its focus and clears the request. It is also the first served
    // poll, at 100000, so the next one is due at 100501.
    editor.idle();
    EXPECT_EQ(login->emailField, editor.getFrame()->getFocusView());
    EXPECT_EQ(0, login->focusRequested.load());

    VstKeyCode key;
    key.virt = VKEY_RETURN;
    // The key goes to the frame, not to the field, so it takes effect only if the focus was really
    // set.
    editor.getFrame()->onKeyDown(key);
    // The fields are polled every 501 ms only.
    editor.clock += 500;
    editor.idle();
    EXPECT_EQ(2, editor.getCurrentPage());
    // 100501 is exactly 501 after the first poll, so this call sees the Return key and signs in.
    editor.clock += 1;
    editor.idle();
    EXPECT_EQ(3, editor.getCurrentPage());
    EXPECT_TRUE(editor.getData()->sendCredentials);
    // Signing in showed page 3 and started its worker, which has to end before close().
    editor.waitForCatalogueWorker();
    editor.close();
}
