#include "app/WebInstallerUI.h"

#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageIds.h"
#include "ui/KQWIPageLogin.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "webservice/CatalogueConfig.h"
#include "webservice/CatalogueReply.h"
#include "webservice/WebService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The real editor, with its catalogue-progress page and close's wait in reach of the test.
class ClosingEditor : public WebInstallerUI
{
public:
    explicit ClosingEditor(uint32_t waitMilliseconds) { workerWaitMilliseconds = waitMilliseconds; }
    KQWIPageGetMetadata* progress() const { return pageGetMetadata; }
};

// A metadata service that holds each request `stallMilliseconds` before it answers with a
// mandatory update, so that the catalogue worker reports a result when the request ends.
class EditorCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(readWebServiceInfo(info, error)) << error;
        setenv("OV_TRUST_ANCHOR", info.caFile.c_str(), 1);
        std::filesystem::create_directories(root.home() + "/Library/Logs");

        CatalogueConfig config;
        config.updateNumber = "1.5.0";
        config.updateBuild = "24000";
        CatalogueLocation location;
        location.id = 0;
        location.name = "Main";
        location.folder = "/stalled/";
        config.locations.push_back(location);
        const std::string reply = CatalogueReply::catalogue(config, "localhost", "mandatory", true, "");
        service.addRoute("POST", "/ov_installer_meta.html", [this, reply](const WebRequest&, WebReply& answer) {
            answer.contentType = "text/xml; charset=UTF-8";
            arrived = true;
            answer.stream(static_cast<int64_t>(reply.size()), [this, reply](WebReplyStream& out) {
                const bool written = out.pause(stallMilliseconds) && out.write(reply.data(), reply.size());
                replied = written;
                return written;
            });
        });
        ASSERT_TRUE(service.start(info.certificateFile, info.keyFile, 0, error)) << error;
        setenv("OV_METADATA_HOST", ("localhost:" + std::to_string(service.port())).c_str(), 1);

        UserData& user = UserData::instance();
        user.agreement = false;
        user.savePass = false;
        user.stayLoggedIn = false;
        user.username = "demo@orvanta.example";
        user.pass = "demo";
    }

    void TearDown() override
    {
        service.stop();
        unsetenv("OV_METADATA_HOST");
        unsetenv("OV_TRUST_ANCHOR");
    }

    // Opens the editor and signs in; returns once the service holds the metadata request.
    void signInAndStall(ClosingEditor& editor)
    {
        ASSERT_TRUE(editor.open(nullptr));
        int page = pageIdLogin;
        int result = KQWIPageLogin::resultSignIn;
        WebInstallerUI::pageResultCallback(&editor, page, result);
        ASSERT_EQ(pageIdGetMetadata, editor.getCurrentPage());
        for (int i = 0; i < 2000 && !arrived; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(arrived.load());
        ASSERT_FALSE(replied.load());
    }

    std::string logText() const
    {
        std::ifstream file(root.home() + "/Library/Logs/OV/OV-Kitloom.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    TempRoot root;
    NoSystemBus bus;
    WebServiceInfo info;
    WebService service;
    int stallMilliseconds = 0;
    std::atomic<bool> arrived{false};
    std::atomic<bool> replied{false};
};

} // namespace

TEST_F(EditorCloseTest, CloseWaitsForTheCatalogueWorkerBeforeItFreesItsPage)
{
    stallMilliseconds = 1000;
    ClosingEditor editor(60000);
    signInAndStall(editor);

    editor.close();
    EXPECT_TRUE(replied.load()) << "close returned before the request ended";
    EXPECT_EQ(nullptr, editor.getData());
    EXPECT_EQ(nullptr, editor.getFrame());
    EXPECT_EQ(std::string::npos, logText().find("close(): ")) << logText();
}

// The request outlives close's wait: the page and the catalogue stay for the worker, and its
// late result finds the editor gone and is dropped.
TEST_F(EditorCloseTest, CloseKeepsWhatAWorkerOutlivingItsWaitStillUses)
{
    stallMilliseconds = 3000;
    auto editor = std::make_unique<ClosingEditor>(200);
    signInAndStall(*editor);
    KQWIPageGetMetadata* page = editor->progress();
    WebInstallerData* data = editor->getData();

    editor->close();
    EXPECT_FALSE(replied.load()) << "the request ended within close's wait";
    EXPECT_EQ(nullptr, editor->getData());
    EXPECT_NE(std::string::npos, logText().find("ERROR close(): 1 page(s) still run workers after 200 ms"))
        << logText();
    editor.reset();

    ASSERT_TRUE(page->workers.waitFor(30000));
    EXPECT_TRUE(replied.load());
    EXPECT_EQ("1.5.0", data->latestVersion) << "the worker read the reply into the kept catalogue";
}
