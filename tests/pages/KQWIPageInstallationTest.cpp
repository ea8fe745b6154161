#include "pages/KQWIPageInstallation.h"

#include "tests/pages/InstallationPageFixture.h"
#include "tests/support/PageTestSupport.h"
#include "ui/CKQWIProgressBar.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using InstallationPageTest = InstallationPageFixture;

std::string text(const VSTGUI::CTextLabel* label)
{
    return label->getText().getString();
}

} // namespace

// Where the controls lie is the reference image's (DrawnWhileInstalling); built, the page waits
// hidden for its show and starts nothing.
TEST_F(InstallationPageTest, BuildsHiddenAndStartsNothing)
{
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ("INSTALLATION PROGRESS", text(page->titleLabel));
    EXPECT_EQ("", text(page->barLabel));
    EXPECT_FALSE(page->connectionLabel->isVisible());
    EXPECT_EQ(0, page->workers.running());
    EXPECT_TRUE(page->recordedPosts().empty());
    EXPECT_TRUE(results.all().empty());
}

TEST_F(InstallationPageTest, IdleStepShowsTheLastStatusPost)
{
    struct Case
    {
        const char* what;
        InstallationStatus posted;
        bool barShown;
        float value;
        const char* label;
    };
    // Each case starts from what the one before left.
    const Case cases[] = {
        {"installing",
         {"Installing Alpha (VST3)", InstallationStatus::stateInstalling, 0.375f},
         true,
         0.375f,
         "Installing Alpha (VST3) (37%)"},
        {"exporting, clamped above",
         {"Exporting Beta", InstallationStatus::stateExporting, 1.5f},
         true,
         1.0f,
         "Exporting Beta (100%)"},
        {"clamped below",
         {"Installing...", InstallationStatus::stateInstalling, -0.5f},
         true,
         0.0f,
         "Installing... (0%)"},
        {"finished hides the bar", {"", InstallationStatus::stateFinished, 0.0f}, false, 0.0f, "Installing... (0%)"},
        {"nothing yet changes nothing",
         {"Ignored", InstallationStatus::stateNothing, 0.9f},
         false,
         0.0f,
         "Installing... (0%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->updateStatus(c.posted);
        page->doIdleThings();
        EXPECT_EQ(c.barShown, page->bar->isVisible());
        EXPECT_EQ(c.barShown, page->barFrame->isVisible());
        EXPECT_EQ(c.barShown, page->barLabel->isVisible());
        EXPECT_FLOAT_EQ(c.value, page->bar->value);
        EXPECT_EQ(c.label, text(page->barLabel));
    }

    // While a worker holds the lock the step sees an all-zero record and changes nothing.
    page->updateStatus({"Installing Gamma", InstallationStatus::stateInstalling, 0.5f});
    page->status.lock->lock();
    std::thread idle([this] { page->doIdleThings(); });
    idle.join();
    page->status.lock->unlock();
    EXPECT_FALSE(page->bar->isVisible());
    page->doIdleThings();
    EXPECT_TRUE(page->bar->isVisible());
    EXPECT_EQ("Installing Gamma (50%)", text(page->barLabel));
}

TEST_F(InstallationPageTest, ConnectionLineSaysWhetherTheHelperIsReady)
{
    // No bus here, so the helper never becomes ready.
    page->doIdleThings();
    EXPECT_EQ("Not connected to OV Installation Helper!", text(page->connectionLabel));
    EXPECT_FALSE(page->connectionLabel->isVisible());
    page->data = nullptr;
    page->doIdleThings();
    EXPECT_EQ("", text(page->connectionLabel));
}

TEST_F(InstallationPageTest, ShowingStartsTheWorkerOfTheInstallationType)
{
    const std::string package = file("alpha.ovpackage", pluginPackage("Alpha.vst3"));
    addDownload(package, "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    data->packageFiles = {package};
    page->answer = [](const RecordingInstallationPage::Installation&) { return true; };
    const std::string venue = root.home() + "/Venue";
    const std::string bundle = root.home() + "/Installer";

    struct Case
    {
        const char* what;
        int type;
        int platform;
        const char* title;
        bool barShownAtOnce;
        int result;
        // The install root asked of the helper; null when nothing is installed.
        const char* root;
    };
    const Case cases[] = {
        {"download and install", 0, 0, "Installation Progress", false, KQWIPageInstallation::resultInstalled, ""},
        {"import and install", 2, 0, "Installation Progress", false, KQWIPageInstallation::resultInstalled, ""},
        {"export to a Venue folder", 1, 4, "Export Progress", true, KQWIPageInstallation::resultInstalled,
         "/Venue/AAX Plug-Ins"},
        {"export to a bundle", 1, 2, "Export Progress", false, KQWIPageInstallation::resultExported, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->installationType = c.type;
        data->destinationPlatform = c.platform;
        page->destinationFolder = venue;
        page->exportPath = bundle;
        page->installations.clear();
        page->bar->setVisible(false);
        const size_t reported = results.all().size();
        page->setVisible(true, nullptr);
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(c.title, text(page->titleLabel));
        EXPECT_EQ(c.barShownAtOnce, page->bar->isVisible());
        ASSERT_TRUE(page->workers.waitFor(30000));
        ASSERT_EQ(reported + 1, results.all().size());
        EXPECT_EQ(std::make_pair(8, c.result), results.all().back());
        if (c.root == nullptr) {
            EXPECT_TRUE(page->installations.empty());
            EXPECT_TRUE(std::filesystem::exists(bundle + ".ovbundle"));
            continue;
        }
        ASSERT_EQ(1u, page->installations.size());
        EXPECT_EQ(package, page->installations[0].path);
        EXPECT_EQ(*c.root == '\0' ? std::string() : root.home() + c.root, page->installations[0].root);
        EXPECT_EQ(c.type == 2 ? "" : "Alpha (VST3)", page->installations[0].name);
    }
    page->setVisible(false, nullptr);
    EXPECT_FALSE(page->isVisible());
}

TEST_F(InstallationPageTest, AShowStartsFromAnEmptyBarWhateverThePreviousRunLeft)
{
    const std::string package = file("alpha.ovpackage", pluginPackage("Alpha.vst3"));
    addDownload(package, "Alpha (VST3)", "Alpha.vst3.mac64.ovpackage");
    page->answer = [](const RecordingInstallationPage::Installation&) { return true; };
    page->exportPath = root.home() + "/Installer";
    const struct
    {
        const char* what;
        int type;
    } cases[] = {{"installation", 0}, {"export", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data->installationType = c.type;
        // The previous run's last post as an idle step showed it; its worker's end took the
        // editor to the result page before another idle step came.
        page->updateStatus({"Installing Ember Saturator (AU)", InstallationStatus::stateInstalling, 0.77f});
        page->doIdleThings();
        ASSERT_EQ("Installing Ember Saturator (AU) (77%)", text(page->barLabel));

        // The new worker waits in its first post until the checks are done.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        page->onPost = [released](const InstallationStatus&) { released.wait(); };
        page->setVisible(true, nullptr);
        EXPECT_FLOAT_EQ(0.0f, page->bar->value);
        EXPECT_EQ("", text(page->barLabel));
        page->doIdleThings();
        EXPECT_FLOAT_EQ(0.0f, page->bar->value);
        EXPECT_EQ("", text(page->barLabel));
        release.set_value();
        ASSERT_TRUE(page->workers.waitFor(30000));
        page->onPost = nullptr;
    }
}

TEST_F(InstallationPageTest, ExportPathGetsTheBundleExtensionUnlessItHasItAnywhere)
{
    data->installationType = 1;
    const struct
    {
        const char* chosen;
        const char* used;
    } cases[] = {
        {"Installer", "Installer.ovbundle"},
        {"Mine.bundle", "Mine.bundle.ovbundle"},
        {"Installer.ovbundle", "Installer.ovbundle"},
        {"Old.ovbundle.zip", "Old.ovbundle.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        page->exportPath = root.home() + "/" + c.chosen;
        run();
        EXPECT_EQ(root.home() + "/" + c.used, page->exportPath);
        EXPECT_TRUE(std::filesystem::is_regular_file(page->exportPath));
    }
}

TEST_F(InstallationPageTest, DrawnWhileInstalling)
{
    page->titleLabel->setText("Installation Progress");
    page->updateStatus({"Installing Alpha (VST3)", InstallationStatus::stateInstalling, 0.4f});
    page->doIdleThings();
    page->KQWIPageBase::setVisible(true);
    std::string message;
    EXPECT_LT(compareWithReference(frame.get(), KQ_PAGES_TEST_DATA, "page_installation", message), 0.002) << message;
}
