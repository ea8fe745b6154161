#include "ui/KQWIPageVSTPath.h"

#include "tests/ui/PageTestFixture.h"
#include "catalogue/UserData.h"
#include "base/KQPackage.h"
#include "base/KQWIDataHelper.h"
#include "platform/appkit/ModalAlert.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "platform/vstgui/CTextEdit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using VSTGUI::CNewFileSelector;
using VSTGUI::CRect;

namespace {

constexpr unsigned char keyReturn = 4;

class KQWIPageVSTPathTest : public PageTestFixture
{
protected:
    KQWIPageVSTPath* page = nullptr;

    void SetUp() override
    {
        UserData::instance().vstpath.clear();
        UserData::instance().vst32path.clear();
        page = addPage(new KQWIPageVSTPath(nullptr, CRect(0, 0, 1100, 700), 7, &resources, nullptr));
        page->setupPage();
    }

    void TearDown() override
    {
        // The handlers capture locals of the test body by reference and would dangle if they
        // stayed installed after it.
        CNewFileSelector::setModalHandler(nullptr);
        ModalAlert::setHandler(nullptr);
    }

    void typeIntoField(const std::string& text)
    {
        // The click must come first: it puts the focus into the path field, where the keys then
        // go. Return ends the entry, after which the folder is expected to be stored.
        frame.click(600, 190);
        frame.type(text);
        frame.key(keyReturn);
    }
};

TEST_F(KQWIPageVSTPathTest, EveryHandOverBuildsTheViewsAgainAndStaysHidden)
{
    EXPECT_FALSE(page->isVisible());
    VSTGUI::CTextEdit* first = page->pathField;
    const uint32_t views = page->getNbViews();
    page->setupPage();
    EXPECT_FALSE(page->isVisible());
    // A second setupPage() adds new views without removing the first ones, hence twice the count.
    // As the first field is still alive, the new one cannot have the same address.
    EXPECT_NE(first, page->pathField);
    EXPECT_EQ(2 * views, page->getNbViews());
}

TEST_F(KQWIPageVSTPathTest, ShowingFillsTheTargetPlatformsDefaultFolder)
{
    data->destinationPlatform = 2;
    page->setVisible(true);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(KQWIDataHelper::getRootPath(locationVST2, 2, ""), page->pathField->getText().getString());
    EXPECT_EQ(2, page->targetPlatform());

    // An import overrides the chosen destination: destinationPlatform is still 2 here, yet the
    // imported platform 3 is the answer.
    data->importing = true;
    data->importedPlatform = 3;
    EXPECT_EQ(3, page->targetPlatform());
}

TEST_F(KQWIPageVSTPathTest, ATypedFolderIsStoredByTheDestinationPlatform)
{
    struct Case
    {
        const char* what;
        int platform;
        std::string vstpath;
        std::string vst32path;
    };
    const Case cases[] = {
        {"Windows 64-bit", 2, "D:/VST64", ""},
        {"Windows 32-bit", 3, "", "D:/VST64"},
        {"Mac", 0, "", ""},
        {"Venue", 4, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, or the path stored by the first row would still stand in vstpath
        // when the next row expects it empty.
        UserData::instance().vstpath.clear();
        UserData::instance().vst32path.clear();
        data->destinationPlatform = c.platform;
        page->setVisible(true);
        // Showing the page fills in the default folder; without this the typed text could join it
        // instead of standing alone.
        page->pathField->setText("");
        typeIntoField("D:/VST64");
        EXPECT_EQ(c.vstpath, UserData::instance().vstpath);
        EXPECT_EQ(c.vst32path, UserData::instance().vst32path);
    }
}

TEST_F(KQWIPageVSTPathTest, BrowseAsksForAFolderAndKeepsTheChoice)
{
    data->destinationPlatform = 3;
    page->setVisible(true);
    std::vector<CNewFileSelector::Request> requests;
    std::vector<std::string> answer;
    // Captures answer by reference, so the assignment further down changes what the second click
    // gets. The empty list of the first click acts as a cancelled dialog: the field keeps its
    // default and nothing is stored.
    CNewFileSelector::setModalHandler([&](const CNewFileSelector::Request& request) {
        requests.push_back(request);
        return answer;
    });

    frame.click(380, 190);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(CNewFileSelector::kSelectDirectory, requests[0].style);
    EXPECT_EQ("Select VST Destination Directory", requests[0].title);
    EXPECT_EQ(KQWIDataHelper::getRootPath(locationVST2, 3, ""), requests[0].initialDirectory);
    EXPECT_EQ(KQWIDataHelper::getRootPath(locationVST2, 3, ""), page->pathField->getText().getString());
    EXPECT_TRUE(UserData::instance().vst32path.empty());

    answer = {"/plugins/vst32"};
    frame.click(380, 190);
    EXPECT_EQ(2u, requests.size());
    EXPECT_EQ("/plugins/vst32", page->pathField->getText().getString());
    EXPECT_EQ("/plugins/vst32", UserData::instance().vst32path);
    EXPECT_TRUE(results.all().empty());
}

TEST_F(KQWIPageVSTPathTest, InstallAndGoBackReportOnceWhenPressed)
{
    page->setVisible(true);
    frame.click(700, 250);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 2}}), results.all());

    std::vector<std::string> texts;
    int choice = 0;
    ModalAlert::setHandler(
        [&](const std::string& message, const std::string& informative, const std::vector<std::string>& buttons) {
            texts = {message, informative};
            EXPECT_EQ((std::vector<std::string>{"Cancel", "Ok"}), buttons);
            return choice;
        });
    frame.click(700, 300);
    EXPECT_EQ((std::vector<std::string>{"?", "When you go back the last downloaded data will be lost."}), texts);
    EXPECT_EQ(1u, results.all().size()) << "Cancel stays on the page";

    choice = 1;
    frame.click(700, 300);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 2}, {7, 3}}), results.all());
}

TEST_F(KQWIPageVSTPathTest, PageMatchesItsReferenceImage)
{
    data->destinationPlatform = 2;
    page->setVisible(true);
    // The default folder lies in the temporary root, whose name changes from run to run.
    page->pathField->setText("C:/Program Files/VSTPlugins");
    expectReference("page_vst_path");
}

} // namespace
