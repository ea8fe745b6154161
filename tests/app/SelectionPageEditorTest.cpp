#include "app/WebInstallerUI.h"

#include "tests/support/PageTestSupport.h"
#include "tests/support/SelectionPageTestAccess.h"

#include "pages/CKQWILinkCheckboxOnOffButton.h"
#include "pages/KQWIPageInstallation.h"
#include "pages/KQWIPageSelection.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/KQWIHoverKickButton.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "tests/app/TestEditor.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A worker that ends when the test releases it: it stands in for an image loader that takes its
// time to end. A page that waits for it on the window's thread is held 20 seconds, then let go,
// so that such a test fails rather than hangs.
struct HeldWorker
{
    static void* run(void* argument)
    {
        auto* held = static_cast<HeldWorker*>(argument);
        std::unique_lock<std::mutex> lock(held->mutex);
        held->changed.wait_for(lock, std::chrono::seconds(20), [held] { return held->released; });
        return nullptr;
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
};

class SelectionPageEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserData::instance().installationType = 0;
        ASSERT_TRUE(editor.openWithoutBus());
        // Without image addresses the loader fetches nothing.
        WebInstallerData::addPackageFormat(editor.addReverb(1), 18);
    }

    void TearDown() override { editor.close(); }

    void report(int page, int result) { WebInstallerUI::pageResultCallback(&editor, page, result); }

    void moveTo(const VSTGUI::CView* view)
    {
        VSTGUI::CPoint where = centreInFrame(view);
        editor.getFrame()->onMouseMoved(where, VSTGUI::CButtonState());
    }

    void click(const VSTGUI::CView* view)
    {
        ASSERT_NE(nullptr, view);
        moveTo(view);
        VSTGUI::CPoint where = centreInFrame(view);
        editor.getFrame()->onMouseDown(where, VSTGUI::CButtonState(VSTGUI::kLButton));
        where = centreInFrame(view);
        editor.getFrame()->onMouseUp(where, VSTGUI::CButtonState(VSTGUI::kLButton));
    }

    TempRoot root;
    TestEditor editor;
};

} // namespace

TEST_F(SelectionPageEditorTest, TheCatalogueHandOverBuildsAndShowsThePage)
{
    KQWIPageSelection* page = editor.selectionPage();
    ASSERT_NE(nullptr, page);
    const SelectionPageTestAccess access{page};
    EXPECT_EQ(nullptr, access.logoutButton()) << "no controls before the hand-over";
    report(3, 0);
    EXPECT_EQ(5, editor.getCurrentPage());
    EXPECT_EQ(editor.getData(), page->data);
    ASSERT_NE(nullptr, access.logoutButton());
    EXPECT_TRUE(page->isVisible());

    // The editor's idle step is the page's: the row under the pointer fills the info panel.
    moveTo(access.treeRoot().children.at(0)->children.at(0)->row->label);
    editor.idle();
    EXPECT_EQ("Orvanta Reverb", access.infoTitle()->getText().getString());
}

TEST_F(SelectionPageEditorTest, ResultsOfThePageLeadWhereTheStateMachineSays)
{
    report(3, 0);
    KQWIPageSelection* page = editor.selectionPage();
    const SelectionPageTestAccess access{page};
    click(access.checkUpdatesButton());
    EXPECT_EQ(14, editor.getCurrentPage());
    report(14, 1);
    EXPECT_EQ(5, editor.getCurrentPage());

    const std::vector<KQWIHoverKickButton*> preferences = viewsOf<KQWIHoverKickButton>(page);
    ASSERT_EQ(1u, preferences.size());
    preferences[0]->setValue(1.0f);
    preferences[0]->valueChanged();
    EXPECT_EQ(13, editor.getCurrentPage());
    report(13, 0);

    click(access.importTypeRadio());
    page->showImportResult(true, "/home/me/pack.ovbundle");
    click(access.installButton());
    EXPECT_EQ(8, editor.getCurrentPage()) << "an import installs at once";
    EXPECT_FALSE(editor.getData()->importing);
    // The result comes once the installation has ended, as it would from the page. Without a bus
    // that is after the helper client's retries, about half a minute on; a worker left running
    // would keep the catalogue, with its helper client's threads, beyond the test.
    ASSERT_TRUE(editor.installationPage()->workers.waitFor(120000));
    report(9, 0);

    click(access.installTypeRadio());
    KQWITreeEntry* reverb = access.treeRoot().children.at(0)->children.at(0);
    click(reverb->row->clickArea);
    ASSERT_EQ(2, reverb->selected);
    click(access.downloadInstallButton());
    EXPECT_EQ(6, editor.getCurrentPage());
    EXPECT_TRUE(editor.getData()->products[0].selected);
}

TEST_F(SelectionPageEditorTest, SignOutReplacesThePageFromInsideItsOwnButton)
{
    report(3, 0);
    KQWIPageSelection* old = editor.selectionPage();
    click(SelectionPageTestAccess{old}.logoutButton());
    EXPECT_EQ(2, editor.getCurrentPage());
    KQWIPageSelection* fresh = editor.selectionPage();
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(old, fresh);
    EXPECT_EQ(nullptr, fresh->data);
    EXPECT_EQ(nullptr, SelectionPageTestAccess{fresh}.logoutButton());
    EXPECT_TRUE(fresh->isDescendantOf(editor.getFrame()));
    EXPECT_EQ(1u, editor.retired()) << "the old page lives until a loop pass finds its loader ended";
    ASSERT_TRUE(old->workers.waitFor(30000));
    editor.doIdleStuff();
    EXPECT_EQ(0u, editor.retired());

    report(3, 0);
    EXPECT_EQ(5, editor.getCurrentPage());
    EXPECT_NE(nullptr, SelectionPageTestAccess{fresh}.logoutButton()) << "the next sign-in builds the new page";
}

TEST_F(SelectionPageEditorTest, ARetiredPageStaysUntilItsWorkersEndAndNoPassWaitsForThem)
{
    report(3, 0);
    KQWIPageSelection* old = editor.selectionPage();
    ASSERT_TRUE(old->workers.waitFor(30000)) << "the loader has nothing to fetch";
    // Static: it outlives the worker on every way out of the test.
    static HeldWorker held;
    ASSERT_TRUE(old->workers.start(HeldWorker::run, &held));

    click(SelectionPageTestAccess{old}.logoutButton());
    EXPECT_EQ(2, editor.getCurrentPage());
    editor.doIdleStuff();
    EXPECT_EQ(1u, editor.retired()) << "a page goes only once its workers have ended";
    EXPECT_EQ(1, old->workers.running()) << "the loop pass waited for the worker";

    // The next sign-in builds the new page meanwhile; the old one, released later, leaves the
    // catalogue's links to the new page's controls alone.
    report(3, 0);
    KQWIPageSelection* fresh = editor.selectionPage();
    ASSERT_EQ(5, editor.getCurrentPage());
    held.release();
    ASSERT_TRUE(old->workers.waitFor(30000));
    editor.doIdleStuff();
    EXPECT_EQ(0u, editor.retired());
    CKQWICheckboxOnOffButton* box = editor.getData()->formats.at(0).checkbox;
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->isDescendantOf(fresh));
}

// Close waits for a retired page's workers as for the others, and keeps the page, with the
// catalogue, for a worker that outlives its wait.
TEST_F(SelectionPageEditorTest, CloseKeepsARetiredPageWhoseWorkerOutlivesItsWait)
{
    report(3, 0);
    KQWIPageSelection* old = editor.selectionPage();
    ASSERT_TRUE(old->workers.waitFor(30000)) << "the loader has nothing to fetch";
    static HeldWorker held;
    ASSERT_TRUE(old->workers.start(HeldWorker::run, &held));
    click(SelectionPageTestAccess{old}.logoutButton());
    ASSERT_EQ(1u, editor.retired());
    WebInstallerData* data = editor.getData();

    editor.setWorkerWait(100);
    editor.close();
    EXPECT_EQ(0u, editor.retired());
    EXPECT_EQ(nullptr, editor.getData()) << "the catalogue is kept for the worker";
    EXPECT_EQ(1, old->workers.running()) << "the page is kept while its worker runs";

    held.release();
    EXPECT_TRUE(old->workers.waitFor(30000));
    // Close keeps the catalogue until the process ends, and with it its helper client's threads;
    // the worker done, the test ends them before the fixture restores the environment.
    delete data;
}
