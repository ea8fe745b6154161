/*
 * Runs the editor against a web service on localhost and follows a sign-in from the licence to the
 * page the answer leads to. SetUp writes a small catalogue, starts the service and clears the
 * shared UserData. signIn then goes from page 0 over page 2 to page 3, and each test waits there
 * for a message or for the next page: 5 after loading, 2 after a refusal, 12 for an update. The
 * editor's queue and idle steps are driven by runUntil, so every wait has to go through it.
 */
#include "tests/support/PageTestSupport.h"

#include "app/WebInstallerUI.h"
#include "ui/CKQWIKickButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIPageEula.h"
#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageLogin.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WebServiceFixture.h"
#include "tests/support/ReservedPort.h"
#include "base/KQCrypto.h"
#include "webservice/CatalogueRoutes.h"
#include "webservice/WebService.h"
#include "platform/foundation/MainThreadQueue.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/VstKeyCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using VSTGUI::CPoint;

namespace {

// The editor with its pages in reach of the test.
class RoadEditor : public WebInstallerUI
{
public:
    // These read the base class's pointers at the time of the call, so ask for a page after open,
    // as signIn does.
    KQWIPageEula* eula() const { return pageEula; }
    KQWIPageLogin* login() const { return pageLogin; }
    KQWIPageGetMetadata* progress() const { return pageGetMetadata; }
};

// A catalogue of one product in one location, with accounts for each outcome.
const char* const catalogueJson = R"({
  "update": {"default": "none", "number": "1.5.0", "build": "24000"},
  "messages": {"wrongPassword": "Wrong e-mail address or password.",
               "noCredentials": "Please enter your e-mail address and password."},
  "accounts": [
    {"email": "demo@orvanta.example", "salt": "s1", "passwordSha256": "DEMO"},
    {"email": "offered@orvanta.example", "salt": "s2", "passwordSha256": "DEMO2", "update": "optional"},
    {"email": "required@orvanta.example", "salt": "s3", "passwordSha256": "DEMO3", "update": "mandatory"}
  ],
  "locations": [{"id": 0, "name": "Main", "folder": "/road/"}],
  "vendors": [{"id": 1, "name": "Orvanta"}],
  "formats": [{"id": 4, "name": "VST3", "alias": "vst3"}],
  "products": [{"id": 10, "name": "Alpha Verb", "aliases": ["alphaverb"], "vendorId": 1, "formatIds": [4]}]
})";

// GoogleTest builds a new object for each test, so root, port, service and editor are fresh each
// time. UserData is a singleton and is not, which is why SetUp resets it.
class SignInRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(infoError.empty()) << infoError;
        ASSERT_NE(0, port.port()) << "no free port";
        const std::string folder = root.path() + "/catalogue";
        std::filesystem::create_directories(folder + "/files/road");
        std::string text = catalogueJson;
        // The markers include their quotation marks, so the search for "DEMO" cannot hit "DEMO2".
        // Each one is replaced by the digest of salt and password joined, for the first account
        // that of "s1demo".
        const std::string digests[][2] = {{"\"DEMO\"", "s1"}, {"\"DEMO2\"", "s2"}, {"\"DEMO3\"", "s3"}};
        for (const auto& [marker, salt] : digests)
            text.replace(text.find(marker), marker.size(), "\"" + sha256Hex(salt + "demo") + "\"");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // addCatalogueRoutes reads it.
        std::ofstream(folder + "/catalogue.json") << text;
        std::ofstream(folder + "/files/road/fileinfo.json")
            << R"([{"Package":"alphaverb.vst3.mac64.ovpackage","Size":100,"Version":"1.0.0"}])";
        std::string error;
        // The routes are added before the service starts to listen, so the first request already
        // finds them.
        ASSERT_TRUE(addCatalogueRoutes(service, folder, "", error)) << error;
        ASSERT_TRUE(service.start(info.certificateFile, info.keyFile, port.port(), error)) << error;

        // Values left by an earlier test in the same process would change the road; the offline
        // test, for one, leaves installationType at 2.
        UserData& user = UserData::instance();
        user.username.clear();
        user.pass.clear();
        user.agreement = false;
        user.savePass = false;
        user.stayLoggedIn = false;
        user.installationType = 0;
    }

    // The editor closes while the service can still answer. The test that stops the service itself
    // leads to a second stop here.
    void TearDown() override
    {
        editor.close();
        service.stop();
    }

    static std::string sha256Hex(const std::string& text);

    // Sends a full click to the view's centre. The move comes first, as with a real mouse, so the
    // view under the pointer is known before the press.
    void click(const VSTGUI::CView* view)
    {
        CPoint where = centreInFrame(view);
        editor.getFrame()->onMouseMoved(where, VSTGUI::CButtonState());
        editor.getFrame()->onMouseDown(where, VSTGUI::CButtonState(VSTGUI::kLButton));
        editor.getFrame()->onMouseUp(where, VSTGUI::CButtonState(VSTGUI::kLButton));
    }

    void type(const std::string& text)
    {
        for (char c : text) {
            VstKeyCode code;
            // One key event per byte, so this is for ASCII text only. The cast keeps a signed char
            // from becoming a negative code.
            code.character = static_cast<unsigned char>(c);
            editor.getFrame()->onKeyDown(code);
        }
    }

    // The main loop's passes until `done` holds, at most about 20 seconds.
    template <typename Done>
    bool runUntil(Done done)
    {
        for (int pass = 0; pass < 2000; ++pass) {
            // The queue is emptied first, then the idle step runs, and the condition is asked
            // last, so that it sees the effects of the same pass.
            MainThreadQueue::drain();
            editor.doIdleStuff();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Accepts the licence and signs in with `email` and `password` by Return in the password
    // field, or in the e-mail field when there is no password.
    void signIn(const std::string& email, const std::string& password)
    {
        // ASSERT macros need a function that returns void, so signIn returns nothing. A failure
        // leaves signIn only; the calling test goes on.
        ASSERT_TRUE(editor.open(nullptr));
        ASSERT_EQ(0, editor.getCurrentPage());
        ASSERT_NE(nullptr, editor.eula());
        for (CKQWIKickButton* button : viewsOf<CKQWIKickButton>(editor.eula()))
            if (button->getTag() == 1)
                click(button);
        ASSERT_EQ(2, editor.getCurrentPage());
        KQWIPageLogin* login = editor.login();
        // The editor's 501-ms step puts the focus into the e-mail field.
        ASSERT_TRUE(runUntil([&] { return login->emailField->isFocused(); }));
        EXPECT_EQ(login->emailField, editor.getFrame()->getFocusView());
        type(email);
        // Without a password the focus stays in the e-mail field, and the Return below is handled
        // there.
        if (!password.empty()) {
            click(login->passwordField);
            type(password);
        }
        VstKeyCode enter;
        enter.virt = VKEY_RETURN;
        editor.getFrame()->onKeyDown(enter);
        // No pass of the loop lies between the key and this check, so the name has to be stored
        // while the key is handled.
        EXPECT_EQ(email, UserData::instance().username);
        ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 2; }));
        EXPECT_EQ(3, editor.getCurrentPage());
        EXPECT_TRUE(editor.progress()->isVisible());
    }

    // Also ends when the page changes, so that a run which skips the message does not wait the
    // full 20 seconds. True therefore does not prove that a message is shown.
    bool waitForMessage()
    {
        return runUntil([&] { return editor.progress()->messageShown.load() != 0 || editor.getCurrentPage() != 3; });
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
    WebService service;
    RoadEditor editor;
};

} // namespace

std::string SignInRoadTest::sha256Hex(const std::string& text)
{
    // The digest is an array inside the context, so sizeof gives its full length of 32 bytes.
    KQCrypto::sha256Context context;
    KQCrypto::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &context);
    return KQCrypto::encodeHex(context.digest, sizeof context.digest);
}

TEST_F(SignInRoadTest, DemoAccountLoadsTheCatalogue)
{
    signIn("demo@orvanta.example", "demo");
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    // Page 5 with offline false means that the catalogue came from the server; the offline road
    // ends on the same page.
    EXPECT_EQ(5, editor.getCurrentPage());
    WebInstallerData* data = editor.getData();
    EXPECT_FALSE(data->offline);
    ASSERT_EQ(1u, data->products.size());
    EXPECT_STREQ("Alpha Verb", data->products[0].name);
    // SetUp cleared this flag, so it was set on the way, when the licence was accepted.
    EXPECT_TRUE(UserData::instance().agreement);
}

TEST_F(SignInRoadTest, WrongPasswordShowsTheServersTextAndLeadsBack)
{
    signIn("demo@orvanta.example", "wrong");
    ASSERT_TRUE(waitForMessage());
    KQWIPageGetMetadata* page = editor.progress();
    // waitForMessage also returns when the page has changed, so the page is checked before its
    // labels are read.
    ASSERT_EQ(3, editor.getCurrentPage());
    // The server's text divided at the blank nearest to its middle.
    EXPECT_EQ("Wrong e-mail", page->line1Label->getText().getString());
    // The text has 33 characters. Its blanks at 12 and 20 are both 4 away from position 16, and
    // the earlier one is taken.
    EXPECT_EQ("address or password.", page->line2Label->getText().getString());
    click(page->okButton);
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    EXPECT_EQ(2, editor.getCurrentPage());
}

TEST_F(SignInRoadTest, NoPasswordAsksForTheCredentials)
{
    signIn("demo@orvanta.example", "");
    ASSERT_TRUE(waitForMessage());
    KQWIPageGetMetadata* page = editor.progress();
    // This is not the catalogue's noCredentials text, which is shorter and has no "Error:" in
    // front, so the wording does not come from the server.
    EXPECT_EQ("Error: Please enter your e-mail address and password or create a new account.",
              page->line1Label->getText().getString());
    EXPECT_EQ("", page->line2Label->getText().getString());
    click(page->okButton);
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    EXPECT_EQ(2, editor.getCurrentPage());
}

TEST_F(SignInRoadTest, ServerDownGoesOnOfflineWithImportInstall)
{
    // Stopped before the sign-in, so the editor still has the address but finds nobody listening
    // there.
    service.stop();
    signIn("demo@orvanta.example", "demo");
    ASSERT_TRUE(waitForMessage());
    KQWIPageGetMetadata* page = editor.progress();
    EXPECT_EQ("Information: Could not connect to server.", page->line1Label->getText().getString());
    EXPECT_EQ("Only import and installation of packages possible.", page->line2Label->getText().getString());
    // The same button that leads back to the login after a refusal leads on to page 5 here.
    click(page->okButton);
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    EXPECT_EQ(5, editor.getCurrentPage());
    EXPECT_TRUE(editor.getData()->offline);
    // SetUp set the type in UserData to 0, so the 2 was written on this road, and both places must
    // hold it.
    EXPECT_EQ(2, editor.getData()->installationType);
    EXPECT_EQ(2, UserData::instance().installationType);
}

// The account's own "update" entry takes precedence over the catalogue's default of "none". The
// update page opens directly, with no message to confirm first.
TEST_F(SignInRoadTest, OfferedUpdateLeadsToTheUpdatePage)
{
    signIn("offered@orvanta.example", "demo");
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    EXPECT_EQ(12, editor.getCurrentPage());
    EXPECT_FALSE(editor.getData()->offline);
    EXPECT_EQ(0, editor.progress()->messageShown.load());
}

// A mandatory update takes the same road as an optional one up to page 12, again without a
// message.
TEST_F(SignInRoadTest, RequiredUpdateLeadsToTheUpdatePage)
{
    signIn("required@orvanta.example", "demo");
    ASSERT_TRUE(runUntil([&] { return editor.getCurrentPage() != 3; }));
    EXPECT_EQ(12, editor.getCurrentPage());
    EXPECT_EQ(0, editor.progress()->messageShown.load());
}
