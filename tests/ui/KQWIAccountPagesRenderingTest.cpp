#include "tests/support/PageTestSupport.h"
#include "tests/support/UITestFrame.h"

#include "ui/CKQWIProgressBar.h"
#include "ui/KQWIPageEula.h"
#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageInstallationComplete.h"
#include "ui/KQWIPageInstallationFailed.h"
#include "ui/KQWIPageLogin.h"
#include "ui/KQWIPageWelcome.h"
#include "ui/KQWIResources.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using VSTGUI::CRect;

namespace {

// Each page as the editor shows it, drawn off-screen and compared with its reference image.
class AccountPagesRenderingTest : public ::testing::Test
{
protected:
    AccountPagesRenderingTest() : frame(CRect(0, 0, 1100, 700))
    {
        resources.viewRect = CRect(0, 0, 1100, 700);
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
        UserData& user = UserData::instance();
        user.username = "demo@orvanta.example";
        user.pass.clear();
        user.savePass = false;
        user.stayLoggedIn = false;
    }

    void expectMatches(KQWIPageBase* page, const std::string& name)
    {
        frame->addView(page);
        expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, name);
    }

    TempRoot root;
    NoSystemBus bus;
    KQWIResources resources;
    UITestFrame frame;
    std::unique_ptr<WebInstallerData> data;
};

} // namespace

TEST_F(AccountPagesRenderingTest, Licence)
{
    auto* page = new KQWIPageEula(nullptr, CRect(0, 0, 1100, 700), 0, &resources, nullptr);
    page->setupPage();
    page->setVisible(true);
    expectMatches(page, "page_licence");
}

TEST_F(AccountPagesRenderingTest, Welcome)
{
    auto* page = new KQWIPageWelcome(nullptr, CRect(0, 0, 1100, 700), 1, &resources, nullptr);
    page->setupPage();
    page->setVisible(true);
    expectMatches(page, "page_welcome");
}

TEST_F(AccountPagesRenderingTest, SignIn)
{
    auto* page = new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr);
    page->setVisible(true, frame.get());
    expectMatches(page, "page_signin");
}

TEST_F(AccountPagesRenderingTest, CatalogueProgressAndMessage)
{
    auto* page = new KQWIPageGetMetadata(nullptr, CRect(0, 0, 1100, 700), 3, &resources, nullptr);
    page->data = data.get();
    // Shown without starting a fetch: the views as the first steps of one leave them.
    page->statusLabel->setText("Connecting to Orvanta Web Service");
    page->progressBar->value = 0.4f;
    page->setVisible(true);
    expectMatches(page, "page_catalogue_progress");

    page->line1Text = "Information: Could not connect to server.";
    page->line2Text = "Only import and installation of packages possible.";
    page->messageRequested.exchange(1);
    page->doIdleThings();
    expectMatchesReference(frame.get(), KQ_UI_TEST_DATA, "page_catalogue_message");
}

TEST_F(AccountPagesRenderingTest, InstallationComplete)
{
    auto* page = new KQWIPageInstallationComplete(nullptr, CRect(0, 0, 1100, 700), 9, &resources, nullptr);
    page->setupPage();
    page->data = data.get();
    page->setVisible(true, frame.get());
    expectMatches(page, "page_complete");
}

// Installation type 1 stands for an export, which selects the headline and the source of the two
// error lines.
TEST_F(AccountPagesRenderingTest, ExportFailed)
{
    auto* page = new KQWIPageInstallationFailed(nullptr, CRect(0, 0, 1100, 700), 10, &resources, nullptr);
    page->setupPage();
    page->data = data.get();
    data->installationType = 1;
    KQWIDataHelper::lastErrorStr1 = "Error (ExportError 2)";
    KQWIDataHelper::lastErrorStr2 = "Couldn't write header data";
    page->setVisible(true, frame.get());
    // The texts are shared by the process. The page has picked them up in setVisible, so they can
    // be emptied before the picture is taken, and no later test sees them.
    KQWIDataHelper::lastErrorStr1.clear();
    KQWIDataHelper::lastErrorStr2.clear();
    expectMatches(page, "page_export_failed");
}
