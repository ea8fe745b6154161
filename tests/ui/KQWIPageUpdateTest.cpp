#include "ui/KQWIPageUpdate.h"

#include "tests/support/PageResults.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIResources.h"
#include "catalogue/WebInstallerData.h"
#include "services/WIAutoUpdate.h"
#include "base/KQPackage.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "tools/package/KQPackageWriter.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VSTGUI::CRect;

namespace {

// The helper's exchange needs the privileged helper on the system bus; these tests answer it
// themselves and record what the page asked for.
class ExchangeAnsweringPage : public KQWIPageUpdate
{
public:
    using KQWIPageUpdate::KQWIPageUpdate;

    bool exchangeApplication(const std::string& packagePath, const std::string& appName, const std::string& oldAppName,
                             const std::string& appDir) override
    {
        exchanges.push_back({packagePath, appName, oldAppName, appDir});
        return exchangeSucceeds;
    }

    // Atomic because the test changes it while the page's worker is what reads it. It starts as
    // false, so an exchange fails unless a test says otherwise.
    std::atomic<bool> exchangeSucceeds{false};
    // Not locked; tests read it once runUpdate has seen the result state, when the worker's call
    // is over.
    std::vector<std::vector<std::string>> exchanges;
};

// Only the last location gets the given host. With a count of 2 the first is "elsewhere.invalid",
// a name reserved never to resolve, so a download succeeds only if the page uses the last one.
void setLocations(WebInstallerData& data, const std::string& host, const std::string& folder, int count)
{
    data.downloadLocations.clear();
    for (int i = 0; i < count; ++i) {
        DownloadLocation location;
        location.id = i;
        std::strncpy(location.host, i + 1 == count ? host.c_str() : "elsewhere.invalid", sizeof location.host - 1);
        std::strncpy(location.folder, folder.c_str(), sizeof location.folder - 1);
        data.downloadLocations.push_back(location);
    }
}

class KQWIPageUpdateTest : public ::testing::Test
{
protected:
    TempRoot root;
    NoSystemBus bus;
    // Set before the catalogue object's helper client starts its threads, restored after they
    // have ended.
    EnvironmentGuard website{"OV_WEBSITE", "https://www.orvanta.example"};
    std::string serviceError; // only the download test needs the fixture's service
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", fixtureWebService(serviceError).caFile};
    // Links go to the process's catcher, made before anything reads the desktop settings.
    OpenedLinks& opened = OpenedLinks::instance();
    KQWIResources resources;
    UITestFrame frame{CRect(0, 0, 1100, 700)};
    std::unique_ptr<WebInstallerData> data;
    ExchangeAnsweringPage* page = nullptr;
    PageResults results;

    void expectReference(const std::string& name) { expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, name); }

    void SetUp() override
    {
        opened.clear();
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        page = new ExchangeAnsweringPage(nullptr, CRect(0, 0, 1100, 700), 12, &resources, nullptr);
        page->setResultCallback(&PageResults::callback, &results);
        frame->addView(page);
        page->data = data.get();
    }

    void TearDown() override { page->stopAndWaitForWorkers(); }

    // As the editor shows the page.
    void show(bool mandatory)
    {
        page->setMandatory(mandatory);
        page->requestPrompt();
        page->setVisible(true);
        page->doIdleThings();
    }

    // Presses "Update" (or "Retry") and runs idle steps until the worker's result is shown.
    void runUpdate(double x, double y)
    {
        frame.click(x, y);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (page->requestedState != KQWIPageUpdate::stateResult && std::chrono::steady_clock::now() < limit) {
            page->doIdleThings();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(KQWIPageUpdate::stateResult, page->requestedState.load());
        page->doIdleThings();
        ASSERT_EQ(KQWIPageUpdate::stateResult, page->shownState);
    }

    // code is the number expected in the message. The buttons and icon of the success view must be
    // hidden, since both outcomes share one result view.
    void expectFailureView(int code)
    {
        EXPECT_EQ(KQWIPageUpdate::resultFailed, page->updateResult.load());
        EXPECT_EQ("Update failed", page->resultTitle->getText().getString());
        EXPECT_EQ("The Kitloom update failed (error code " + std::to_string(code)
                      + "). Please retry or download and install the Kitloom manually from:",
                  page->resultDetail->getText().getString());
        EXPECT_TRUE(page->retryButton->isVisible());
        EXPECT_TRUE(page->resultExitButton->isVisible());
        EXPECT_TRUE(page->linkButton->isVisible());
        EXPECT_TRUE(page->failureIcon->isVisible());
        EXPECT_FALSE(page->restartButton->isVisible());
        EXPECT_FALSE(page->successIcon->isVisible());
    }
};

TEST_F(KQWIPageUpdateTest, PromptTextsFollowTheMandatoryFlag)
{
    struct Case
    {
        const char* what;
        bool mandatory;
        const char* exit;
        const char* question;
    };
    const Case cases[] = {
        {"offered", false, "Not now", "An improved version of the Kitloom is available. Would you like to update now?"},
        {"demanded", true, "Exit",
         "This Kitloom is outdated and cannot be used anymore. Would you like to update now?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->shownState = 0;
        show(c.mandatory);
        EXPECT_TRUE(page->promptView->isVisible());
        EXPECT_FALSE(page->runningView->isVisible());
        EXPECT_FALSE(page->resultView->isVisible());
        EXPECT_EQ("Update available", page->promptTitle->getText().getString());
        EXPECT_EQ("Update", page->updateButton->titleLabel->getText().getString());
        EXPECT_EQ(c.exit, page->exitButton->titleLabel->getText().getString());
        EXPECT_EQ(c.question, page->questionLabel->getText().getString());
    }
}

TEST_F(KQWIPageUpdateTest, VersionLineNamesTheBuildOnlyWithTwoLocations)
{
    struct Case
    {
        const char* what;
        std::string version;
        std::string build;
        int locations;
        std::string shown;
    };
    // The build appears only with two locations and a build text that isn't empty. The order
    // matters: the last case sets no version and expects the line left by the case before it,
    // which is why no build number shows there.
    const Case cases[] = {
        {"one location", "1.5.0", "24001", 1, "(Kitloom V1.5.0)"},
        {"two locations", "1.5.0", "24001", 2, "(Kitloom V1.5.0, build number 24001)"},
        {"no build", "1.5.0", "", 2, "(Kitloom V1.5.0)"},
        {"no version keeps the line", "", "24001", 2, "(Kitloom V1.5.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->latestVersion = c.version;
        data->latestBuild = c.build;
        setLocations(*data, "localhost", "/", c.locations);
        page->shownState = 0;
        show(false);
        EXPECT_EQ(c.shown, page->versionLabel->getText().getString());
    }
}

TEST_F(KQWIPageUpdateTest, NotNowAndExitLeaveWithTheirResults)
{
    show(false);
    // The same button leaves with 2 when the update is merely offered and with 3 when it is
    // mandatory.
    frame.click(600, 470);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{12, 2}}), results.all());
    // Leaving resets the shown state, so the next show sets up the prompt again without help from
    // the test.
    EXPECT_EQ(0, page->shownState);

    show(true);
    EXPECT_TRUE(page->promptView->isVisible());
    frame.click(600, 470);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{12, 2}, {12, 3}}), results.all());
}

TEST_F(KQWIPageUpdateTest, WithoutDownloadLocationTheResultShowsCodeNine)
{
    show(true);
    runUpdate(480, 470);
    // SetUp adds no download location, so the worker gives up with 9 before it has anything to
    // exchange, and the progress stays at 0.
    expectFailureView(9);
    EXPECT_TRUE(page->exchanges.empty());
    EXPECT_EQ("Exit", page->resultExitButton->titleLabel->getText().getString());
    EXPECT_EQ(0u, page->realPercent.load());
    EXPECT_EQ(0u, page->shownPercent);

    // Exit in the result view is 80 points lower than in the prompt and gives the same 3.
    frame.click(600, 550);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{12, 3}}), results.all());
}

TEST_F(KQWIPageUpdateTest, WhileTheUpdateRunsTheBarCreepsToNinetyPercent)
{
    show(false);
    page->requestedState = KQWIPageUpdate::stateRunning;
    page->doIdleThings();
    EXPECT_TRUE(page->runningView->isVisible());
    EXPECT_EQ(2u, page->shownPercent);
    EXPECT_FLOAT_EQ(0.02f, page->progressBar->value);
    for (int step = 1; step < 50; ++step)
        page->doIdleThings();
    EXPECT_EQ(90u, page->shownPercent);
    EXPECT_FLOAT_EQ(0.9f, page->progressBar->value);

    // The result view takes over and the bar stands.
    page->updateResult = KQWIPageUpdate::resultFailed;
    page->requestedState = KQWIPageUpdate::stateResult;
    page->doIdleThings();
    EXPECT_TRUE(page->resultView->isVisible());
    EXPECT_EQ(0u, page->shownPercent);
    EXPECT_FLOAT_EQ(0.9f, page->progressBar->value);
}

TEST_F(KQWIPageUpdateTest, LinkButtonShowsTheWebHostAndOpensTheDownloadPage)
{
    EXPECT_EQ("www.orvanta.example", page->linkButton->titleLabel->getText().getString());
    EXPECT_STREQ("https://www.orvanta.example/en/kitloom.html#downloads", page->linkButton->url);
    ASSERT_EQ(1u, page->linkButtons.size());
    EXPECT_EQ(page->linkButton, page->linkButtons[0]);
    EXPECT_EQ(8, page->linkButton->getTag());

    page->setVisible(true);
    page->updateResult = KQWIPageUpdate::resultFailed;
    page->requestedState = KQWIPageUpdate::stateResult;
    page->doIdleThings();
    const VSTGUI::CPoint link = centreInFrame(page->linkButton);
    frame.click(link.x, link.y);
    EXPECT_EQ((std::vector<std::string>{"https://www.orvanta.example/en/kitloom.html#downloads"}), opened.waitFor(1));
    EXPECT_TRUE(results.all().empty());
}

TEST_F(KQWIPageUpdateTest, WorkerDownloadsTheUpdateAndHasTheHelperExchangeIt)
{
    WebServiceInfo info;
    std::string error;
    ASSERT_TRUE(readWebServiceInfo(info, error)) << error;

    KQPackageWriter writer;
    writer.location = locationApplications;
    writer.platform = platformMac;
    writer.addDirectory("OV-Kitloom.app", 0755);
    writer.addDirectory("OV-Kitloom.app/Contents", 0755);
    writer.addFile("OV-Kitloom.app/Contents/Info.plist", std::string("<plist version=\"1.0\"><dict/></plist>"), 0644);
    const std::string folder = "/ui-update-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(info.filesDir + folder);
    const std::string served = info.filesDir + folder + KQWIPageUpdate::updatePackageName;
    ASSERT_TRUE(writer.write(served, error)) << error;
    setLocations(*data, info.host, folder, 2);

    std::string appName;
    std::string oldAppName;
    std::string appDir;
    std::string executable;
    ASSERT_TRUE(WIAutoUpdate::GetBinaryPathAndName(appName, oldAppName, appDir, executable));

    show(false);
    runUpdate(480, 470);
    expectFailureView(14);
    ASSERT_EQ(1u, page->exchanges.size());
    EXPECT_EQ((std::vector<std::string>{appName, oldAppName, appDir}),
              std::vector<std::string>(page->exchanges[0].begin() + 1, page->exchanges[0].end()));
    EXPECT_TRUE(std::filesystem::exists(page->exchanges[0][0]));
    EXPECT_EQ(executable, page->exePath);
    EXPECT_EQ("Not now", page->resultExitButton->titleLabel->getText().getString());

    page->exchangeSucceeds = true;
    runUpdate(480, 550);
    EXPECT_EQ(KQWIPageUpdate::resultSucceeded, page->updateResult.load());
    EXPECT_EQ("Update finished", page->resultTitle->getText().getString());
    EXPECT_EQ("The Kitloom has been updated successfully. Please restart the Kitloom now.",
              page->resultDetail->getText().getString());
    EXPECT_TRUE(page->restartButton->isVisible());
    EXPECT_TRUE(page->successIcon->isVisible());
    EXPECT_FALSE(page->retryButton->isVisible());
    EXPECT_FALSE(page->resultExitButton->isVisible());
    EXPECT_FALSE(page->linkButton->isVisible());
    EXPECT_FALSE(page->failureIcon->isVisible());
    EXPECT_EQ(0, page->failureCode);

    // A failed download after a failed exchange shows code 0.
    page->exchangeSucceeds = false;
    page->requestedState = KQWIPageUpdate::statePrompt;
    page->doIdleThings();
    std::filesystem::remove(served);
    runUpdate(480, 470);
    expectFailureView(0);
    EXPECT_EQ(2u, page->exchanges.size());
    std::filesystem::remove_all(info.filesDir + folder);
}

TEST_F(KQWIPageUpdateTest, ViewsMatchTheirReferenceImages)
{
    data->latestVersion = "1.5.0";
    show(true);
    expectReference("page_update_prompt");

    page->requestedState = KQWIPageUpdate::stateRunning;
    page->doIdleThings();
    page->progressBar->value = 0.4f;
    expectReference("page_update_running");

    page->failureCode = 14;
    page->updateResult = KQWIPageUpdate::resultFailed;
    page->requestedState = KQWIPageUpdate::stateResult;
    page->doIdleThings();
    expectReference("page_update_failed");

    page->updateResult = KQWIPageUpdate::resultSucceeded;
    page->shownState = 0;
    page->doIdleThings();
    expectReference("page_update_finished");
}

} // namespace
