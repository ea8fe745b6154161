// Page 8 in the real editor: the export targets it receives, its idle step and its result.
#include "app/WebInstallerUI.h"

#include "pages/KQWIPageInstallation.h"
#include "ui/KQWIPageIds.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "platform/vstgui/CTextLabel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using VSTGUI::CNewFileSelector;

namespace {

class InstallationEditor : public WebInstallerUI
{
public:
    KQWIPageInstallation* installationPage() const { return pageInstallation; }
    void handOver() { handOverCatalogue(); }
};

} // namespace

TEST(KQWIPageInstallationEditorTest, ExportRunsFromTheEditorsTargetsToTheCompletePage)
{
    TempRoot root;
    NoSystemBus bus;
    InstallationEditor editor;
    ASSERT_TRUE(editor.open(nullptr));
    KQWIPageInstallation* page = editor.installationPage();
    ASSERT_NE(nullptr, page);
    EXPECT_FALSE(page->isVisible());
    editor.handOver();
    WebInstallerData* data = editor.getData();
    EXPECT_EQ(data, page->data);
    data->installationType = 1;
    data->destinationPlatform = 0;
    data->replyText = "<catalogue/>";
    CNewFileSelector::setModalHandler(
        [&root](const CNewFileSelector::Request&) { return std::vector<std::string>{root.home() + "/Installer"}; });

    editor.CheckForVST2Win();
    CNewFileSelector::setModalHandler({});
    EXPECT_EQ(pageIdInstallation, editor.getCurrentPage());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(root.home() + "/Installer.ovbundle", page->exportPath);
    editor.idle();
    EXPECT_EQ("Not connected to OV Installation Helper!", page->connectionLabel->getText().getString());

    // The worker's result reaches the state machine at a later pass of the loop.
    for (int i = 0; i < 1000 && editor.getCurrentPage() == pageIdInstallation; ++i) {
        editor.doIdleStuff();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pageIdInstallationComplete, editor.getCurrentPage());
    EXPECT_EQ(16u + 12u, std::filesystem::file_size(root.home() + "/Installer.ovbundle"));
    editor.close();
}
