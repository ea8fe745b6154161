#include "app/WebInstallerUI.h"

#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageIds.h"
#include "ui/KQWIPageLogin.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "tests/support/ReservedPort.h"
#include "webservice/CatalogueConfig.h"
#include "webservice/CatalogueReply.h"
#include "webservice/WebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace {

// The real editor, with its catalogue-progress page, close's wait and the start of close in
// reach of the test.
class ClosingEditor : public WebInstallerUI
{
public:
    explicit ClosingEditor(uint32_t waitMilliseconds) { workerWaitMilliseconds = waitMilliseconds; }
    KQWIPageGetMetadata* progress() const { return pageGetMetadata; }
    void close() override
    {
        if (onClose)
            onClose();
        WebInstallerUI::close();
    }

    std::function<void()> onClose;
};

// A metadata service that holds each request until the test releases it, then answers with a
// mandatory update, so that the catalogue worker reports a result when the request ends.
class EditorCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(infoError.empty()) << infoError;
        ASSERT_NE(0, port.port()) << "no free port";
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
            {
                std::lock_guard<std::mutex> lock(mutex);
                arrived = true;
            }
            changed.notify_all();
            answer.stream(static_cast<int64_t>(reply.size()), [this, reply](WebReplyStream& out) {
                std::unique_lock<std::mutex> lock(mutex);
                // Bounded, so that a test that never releases fails rather than hangs.
                changed.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
                lock.unlock();
                return out.write(reply.data(), reply.size());
            });
        });
        std::string error;
        ASSERT_TRUE(service.start(info.certificateFile, info.keyFile, port.port(), error)) << error;

        UserData& user = UserData::instance();
        user.agreement = false;
        user.savePass = false;
        user.stayLoggedIn = false;
        user.username = "demo@orvanta.example";
        user.pass = "demo";
    }

    void TearDown() override
    {
        releaseReply();
        service.stop();
    }

    void releaseReply()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

    // Opens the editor and signs in; returns once the service holds the metadata request.
    void signInAndStall(ClosingEditor& editor)
    {
        ASSERT_TRUE(editor.open(nullptr));
        int page = pageIdLogin;
        int result = KQWIPageLogin::resultSignIn;
        WebInstallerUI::pageResultCallback(&editor, page, result);
        ASSERT_EQ(pageIdGetMetadata, editor.getCurrentPage());
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [this] { return arrived; }));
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
    std::string infoError;
    WebServiceInfo info = fixtureWebService(infoError);
    // The service's address and its CA are set before the service and the editor start threads,
    // and restored once those have ended.
    ReservedPort port;
    EnvironmentGuard trustAnchor{"OV_TRUST_ANCHOR", info.caFile};
    EnvironmentGuard metadataHost{"OV_METADATA_HOST", "localhost:" + std::to_string(port.port())};
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    WebService service;
};

} // namespace

// The reply comes only once close has begun: close must wait for the worker to take it.
TEST_F(EditorCloseTest, CloseWaitsForTheCatalogueWorkerBeforeItFreesItsPage)
{
    ClosingEditor editor(60000);
    editor.onClose = [this] { releaseReply(); };
    signInAndStall(editor);
    // Held by the test too, so that its worker count can be read after close.
    KQWIPageGetMetadata* page = editor.progress();
    page->remember();
    ASSERT_EQ(1, page->workers.running());

    editor.close();
    EXPECT_EQ(0, page->workers.running()) << "close returned before the catalogue worker ended";
    page->forget();
    EXPECT_EQ(nullptr, editor.getData());
    EXPECT_EQ(nullptr, editor.getFrame());
    EXPECT_EQ(std::string::npos, logText().find("close(): ")) << logText();
}

// The request outlives close's wait: the page and the catalogue stay for the worker, and its
// late result finds the editor gone and is dropped.
TEST_F(EditorCloseTest, CloseKeepsWhatAWorkerOutlivingItsWaitStillUses)
{
    auto editor = std::make_unique<ClosingEditor>(200);
    signInAndStall(*editor);
    KQWIPageGetMetadata* page = editor->progress();
    WebInstallerData* data = editor->getData();

    editor->close();
    EXPECT_EQ(1, page->workers.running()) << "the worker is still in its request";
    EXPECT_EQ(nullptr, editor->getData());
    EXPECT_NE(std::string::npos, logText().find("ERROR close(): 1 page(s) still run workers after 200 ms"))
        << logText();
    editor.reset();

    releaseReply();
    ASSERT_TRUE(page->workers.waitFor(30000));
    EXPECT_EQ("1.5.0", data->latestVersion) << "the worker read the reply into the kept catalogue";
    // Close keeps the catalogue until the process ends, and with it its helper client's threads;
    // the worker done, the test ends them before the fixture restores the environment.
    delete data;
}
