#include "tests/pages/SelectionPageFixture.h"

#include "tests/support/PageTestSupport.h"

#include "ui/CKQHoverTextLabel.h"
#include "ui/CKQWICheckboxOnOffButton.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIRadioKickButton.h"
#include "ui/KQWIHoverKickButton.h"
#include "ui/KQWIUIConstants.h"
#include "catalogue/UserData.h"
#include "platform/vstgui/CTextLabel.h"

namespace {

using Results = std::vector<std::pair<int, int>>;

class KQWIPageSelectionInputTest : public SelectionPageTest
{
protected:
    void SetUp() override
    {
        addLocations(1);
        addVendor(1, "Orvanta");
        addFormats();
        addProduct(1, "Alpha", 1, 0, {formatVst3, formatAu}, {vst3Mac64u2, vst3Win64, auMac64u2});
        addProduct(2, "Beta", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(3, "Gamma", 1, 0, {formatVst3}, {vst3Mac64u2});
        addProduct(4, "Dim", 1, 0, {formatNetDSP}, {});
    }

    std::vector<std::string> importLines() const
    {
        std::vector<std::string> lines;
        for (const VSTGUI::CTextLabel* line :
             {access.importLine1(), access.importLine2(), access.importLine3(), access.importLine4()})
            lines.push_back(line->getText().getString());
        return lines;
    }

    void press(const VSTGUI::CView* view)
    {
        const VSTGUI::CPoint centre = centreInFrame(view);
        frame.press(centre.x, centre.y);
    }

    void release(const VSTGUI::CView* view)
    {
        const VSTGUI::CPoint centre = centreInFrame(view);
        frame.release(centre.x, centre.y);
    }
};

// Records whether the catalogue's importing flag was set while the result was being reported.
struct ImportReport
{
    WebInstallerData* data;
    std::vector<bool> importing;

    static void callback(void* context, int&, int& result)
    {
        auto* report = static_cast<ImportReport*>(context);
        if (result == 5)
            report->importing.push_back(report->data->importing);
    }
};

} // namespace

TEST_F(KQWIPageSelectionInputTest, DownloadReportsOncePerClickWithTheTickedRowsMarked)
{
    show();
    product("Beta").selected = true;
    tick(row("Orvanta", "Alpha"));
    tick(row("Orvanta", "Gamma"));
    tick(row("Orvanta", "Dim"));
    press(access.downloadInstallButton());
    EXPECT_EQ((Results{{5, 4}}), results.all());
    release(access.downloadInstallButton());
    EXPECT_EQ((Results{{5, 4}}), results.all()) << "the release reports nothing";
    for (const Product& p : data->products) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(std::string(p.name) == "Alpha" || std::string(p.name) == "Gamma", p.selected);
    }
}

TEST_F(KQWIPageSelectionInputTest, TheLastTickedBoxTicksItselfAgainWithoutRebuild)
{
    tickFormats({"vst3"});
    show();
    group("Orvanta")->info = "kept";
    Format& vst3 = format("vst3");
    click(vst3.checkbox);
    EXPECT_TRUE(vst3.selected);
    EXPECT_TRUE(vst3.checkbox->getValue() > 0.5f);
    EXPECT_EQ(uiColorTable[13], vst3.checkbox->titleLabel->getFontColor());
    EXPECT_EQ(vst3.checkbox->iconBitmap->getHeight() / 2, vst3.checkbox->icon->getBackgroundOffset().y);
    EXPECT_EQ("kept", group("Orvanta")->info) << "the tree was not rebuilt";

    click(format("au").checkbox);
    group("Orvanta")->info = "kept";
    click(vst3.checkbox);
    EXPECT_FALSE(vst3.selected);
    EXPECT_NE("kept", group("Orvanta")->info);
}

TEST_F(KQWIPageSelectionInputTest, InstallationTypeAndPlatformRadiosSetTheData)
{
    show();
    click(access.exportTypeRadio());
    EXPECT_EQ(1, data->installationType);
    EXPECT_EQ(1, UserData::instance().installationType);
    EXPECT_TRUE(access.win64Radio()->isVisible());
    EXPECT_TRUE(access.platformLabel()->isVisible());
    EXPECT_FALSE(access.downloadInstallButton()->isVisible());

    click(access.win32Radio());
    EXPECT_EQ(3, data->destinationPlatform);
    EXPECT_EQ(3, UserData::instance().platform);
    for (const CKQWIRadioKickButton* radio : {access.win64Radio(), access.macRadio(), access.venueRadio()})
        EXPECT_FALSE(radio->getValue() > 0.5f);
    EXPECT_TRUE(access.win32Radio()->getValue() > 0.5f);
    EXPECT_EQ(uiColorTable[13], access.win32Radio()->titleLabel->getFontColor());
    EXPECT_EQ("All Orvanta products organized by manufacturer.", access.allProductsRadio()->info);
    EXPECT_TRUE(format("au").checkbox->locked);

    click(access.win64Radio());
    click(access.installTypeRadio());
    EXPECT_EQ(0, data->destinationPlatform) << "Download/Install is for this Mac";
    EXPECT_EQ(0, UserData::instance().platform);
    EXPECT_TRUE(access.macRadio()->getValue() > 0.5f);
    EXPECT_FALSE(access.win64Radio()->isVisible());
    EXPECT_FALSE(access.platformLabel()->isVisible());
    EXPECT_EQ("All Orvanta products organized by manufacturer incl. native Apple M1-supported products.",
              access.allProductsRadio()->info);
}

TEST_F(KQWIPageSelectionInputTest, ImportShowsTheOutcomeInFourLines)
{
    show();
    click(access.importTypeRadio());
    EXPECT_TRUE(access.importButton()->isVisible());
    click(access.importButton());
    EXPECT_EQ((std::vector<std::string>{" ", " ", " ", " "}), importLines()) << "cancelled";
    EXPECT_FALSE(access.importOkIcon()->isVisible());
    EXPECT_FALSE(access.importFailIcon()->isVisible());
    EXPECT_TRUE(access.installButton()->locked);

    data->installationType = 0;
    page->showImportResult(true, "C:\\Users\\me\\pack.ovbundle");
    EXPECT_EQ((std::vector<std::string>{"Successfully imported file", "\"pack.ovbundle\"", "Click INSTALL to",
                                        "start the installation."}),
              importLines());
    EXPECT_EQ(2, data->installationType);
    EXPECT_TRUE(access.importOkIcon()->isVisible());
    EXPECT_FALSE(access.installButton()->locked);
    EXPECT_EQ(uiColorTable[11], access.installButton()->titleLabel->getBackColor());

    data->messageLine1 = "Import failed (ImportError2)";
    data->messageLine2 = "The file is no installer.";
    page->showImportResult(false, "/home/me/broken.ovbundle");
    EXPECT_EQ((std::vector<std::string>{"Import failed for file", "\"broken.ovbundle\"", "Import failed (ImportError2)",
                                        "The file is no installer."}),
              importLines());
    EXPECT_FALSE(access.importOkIcon()->isVisible());
    EXPECT_TRUE(access.importFailIcon()->isVisible());
    EXPECT_TRUE(access.installButton()->locked);
    EXPECT_FALSE(access.importOk());
}

TEST_F(KQWIPageSelectionInputTest, InstallReportsFiveWhileTheImportingFlagIsSet)
{
    show();
    click(access.importTypeRadio());
    page->showImportResult(true, "/home/me/pack.ovbundle");
    ImportReport report{data.get(), {}};
    page->setResultCallback(&ImportReport::callback, &report);
    click(access.installButton());
    EXPECT_EQ(std::vector<bool>{true}, report.importing);
    EXPECT_FALSE(data->importing);
}

TEST_F(KQWIPageSelectionInputTest, AccountButtonsReportTheirResultsOnce)
{
    show();
    click(access.exportTypeRadio());
    click(access.checkUpdatesButton());
    const std::vector<KQWIHoverKickButton*> preferences = viewsOf<KQWIHoverKickButton>(page);
    ASSERT_EQ(1u, preferences.size());
    EXPECT_EQ(14, preferences[0]->getTag());
    click(preferences[0]);
    click(access.logoutButton());
    EXPECT_EQ((Results{{5, 15}, {5, 14}, {5, 8}}), results.all());
    EXPECT_EQ(1, data->savedInstallationType) << "the sign-out keeps the type for the next sign-in";
}
