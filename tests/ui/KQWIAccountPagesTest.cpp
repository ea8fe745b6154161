#include "tests/support/PageTestSupport.h"
#include "tests/support/PageWorkers.h"
#include "tests/support/UITestFrame.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIOnOffButton.h"
#include "ui/CKQWIProgressBar.h"
#include "ui/CKQWIScrollView.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQWIPageEula.h"
#include "ui/KQWIPageGetMetadata.h"
#include "ui/KQWIPageInstallationComplete.h"
#include "ui/KQWIPageInstallationFailed.h"
#include "ui/KQWIPageLogin.h"
#include "ui/KQWIPageWelcome.h"
#include "ui/KQWIResources.h"
#include "services/KQWIInstallationHelperConnection.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQData.h"
#include "base/KQWIDataHelper.h"
#include "tests/support/EnvironmentGuard.h"
#include "tests/support/TempRoot.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"
#include "platform/vstgui/VstKeyCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using VSTGUI::CPoint;
using VSTGUI::CRect;

namespace {

// Results reported by a page, from any thread.
class ResultLog
{
public:
    // A static function, because the page holds a plain callback and a context pointer; the
    // context is the log itself. The lock is needed since a page may report from a thread other
    // than the test's.
    static void callback(void* context, int& page, int& result)
    {
        auto* log = static_cast<ResultLog*>(context);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->results.emplace_back(page, result);
    }
    // Returns a copy made under the lock, so the caller can compare it while further results
    // arrive.
    std::vector<std::pair<int, int>> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<int, int>> results;
};

// The editor's side of every page: resources, an off-screen frame of the editor's size, a
// result log; the settings record starts empty.
class AccountPageTest : public ::testing::Test
{
protected:
    AccountPageTest() : frame(CRect(0, 0, 1100, 700))
    {
        resources.viewRect = CRect(0, 0, 1100, 700);
        // One record serves the whole process, so values left by an earlier test are cleared
        // before a page is built from them.
        UserData& user = UserData::instance();
        user.username.clear();
        user.pass.clear();
        user.agreement = false;
        user.savePass = false;
        user.stayLoggedIn = false;
        user.installationType = 0;
    }

    // The pages' workers end before what they use goes, a derived fixture's catalogue too.
    void TearDown() override { stopAndWaitForPageWorkers(frame.get()); }

    // Connects the callback before the page joins the frame, so no report is lost, and hands the
    // page back under its own type.
    template <typename Page>
    Page* add(Page* page)
    {
        page->setResultCallback(&ResultLog::callback, &log);
        frame->addView(page);
        return page;
    }

    // Sends the click through the frame at the middle of the view, so the position and visibility
    // of the view count as they do for a user.
    void click(const VSTGUI::CView* view)
    {
        const CPoint where = centreInFrame(view);
        frame.click(where.x, where.y);
    }

    // Returns the first view of type T with the tag. A title narrows the search further, but only
    // for types that have a titleLabel; for others it is ignored at compile time. Without a match
    // the result is null, which callers assert before use.
    template <typename T>
    T* control(const VSTGUI::CViewContainer* page, int32_t tag, const std::string& title = {})
    {
        for (T* found : viewsOf<T>(page)) {
            if (found->getTag() != tag)
                continue;
            if constexpr (requires { found->titleLabel; }) {
                if (!title.empty() && found->titleLabel->getText().getString() != title)
                    continue;
            }
            return found;
        }
        return nullptr;
    }

    KQWIResources resources;
    UITestFrame frame;
    ResultLog log;
};

// The licence page with a text of the test's own.
class TextEula : public KQWIPageEula
{
public:
    TextEula(KQWIResources* resources, std::string text)
        : KQWIPageEula(nullptr, CRect(0, 0, 1100, 700), 0, resources, nullptr)
        , text(std::move(text))
    {}

protected:
    std::string readAgreement() const override { return text; }

private:
    std::string text;
};

using Results = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(AccountPageTest, LicenceLinesAreLabelsAndLinksAreButtonsOverTheirCharacters)
{
    OpenedLinks& opened = OpenedLinks::instance();
    opened.clear();
    const std::string link = "https://www.orvanta.example/terms.html";
    auto* page = add(new TextEula(&resources, "Terms of use\nSee " + link
                                                  + " for all terms.\n"
                                                    "No button for https://www.orvanta.example/account here."));
    page->setupPage();
    page->setVisible(true);

    auto* scroll = viewsOf<CKQWIScrollView>(page).at(0);
    EXPECT_EQ(CRect(470, 136, 1063, 632), scroll->getViewSize());
    // Two line feeds: the lines are counted by their feeds.
    EXPECT_EQ(CRect(0, 0, 650, 2 * 17 + 46), scroll->getContainerSize());
    const struct
    {
        const char* text;
        CRect rect;
    } lines[] = {{"Terms of use", CRect(6, 6, 587, 23)},
                 {"See https://www.orvanta.example/terms.html for all terms.", CRect(6, 23, 587, 40)},
                 {"No button for https://www.orvanta.example/account here.", CRect(6, 40, 587, 57)}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        VSTGUI::CTextLabel* label = findLabel(scroll, line.text);
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(line.rect, label->getViewSize());
        EXPECT_EQ(resources.fonts[4], label->getFont());
    }

    ASSERT_EQ(1u, page->linkButtons.size());
    CKQWILinkButton* button = page->linkButtons[0];
    EXPECT_EQ(CRect(6 + 4 * 6.5, 23, 6 + (4 + link.size()) * 6.5, 40), button->getViewSize());
    EXPECT_EQ(link, button->url);
    EXPECT_EQ(link, button->titleLabel->getText().getString());

    click(button);
    EXPECT_EQ(std::vector<std::string>{link}, opened.waitFor(1));
    EXPECT_TRUE(log.taken().empty());
}

// 300 lines hold 299 line feeds, which gives 299 * 17 + 46 = 5129. The label of the last line has
// to exist, so a long text is not cut off.
TEST_F(AccountPageTest, LicenceContainerHeightCountsLineFeeds)
{
    std::string text;
    for (int line = 0; line < 300; ++line)
        text += (line > 0 ? "\n" : "") + std::string("line ") + std::to_string(line);
    auto* page = add(new TextEula(&resources, text));
    page->setupPage();
    auto* scroll = viewsOf<CKQWIScrollView>(page).at(0);
    EXPECT_EQ(299 * 17 + 46, scroll->getContainerSize().getHeight());
    EXPECT_NE(nullptr, findLabel(scroll, "line 299"));
    // setupPage builds the views but does not show the page.
    EXPECT_FALSE(page->isVisible());
}

TEST_F(AccountPageTest, LicenceFromTheBundleAcceptAndDecline)
{
    auto* page = add(new KQWIPageEula(nullptr, CRect(0, 0, 1100, 700), 0, &resources, nullptr));
    page->setupPage();
    page->setVisible(true);

    // The text as the bundle holds it, wrapped as the page wraps it.
    KQData file;
    ASSERT_TRUE(file.fromResource("LicenseAgreement.txt", 0));
    const std::string wrapped =
        KQWIDataHelper::wordWrap(std::string(reinterpret_cast<const char*>(file.getPtr()), file.getSize()), 72);
    const auto lineFeeds = std::count(wrapped.begin(), wrapped.end(), '\n');
    auto* scroll = viewsOf<CKQWIScrollView>(page).at(0);
    EXPECT_EQ(lineFeeds * 17 + 46, scroll->getContainerSize().getHeight());
    EXPECT_NE(nullptr, findLabel(scroll, wrapped.substr(0, wrapped.find('\n'))));
    for (const char* text : {"Thank you for", "downloading the", "Orvanta", "Kitloom"})
        EXPECT_NE(nullptr, findLabel(page, text)) << text;

    auto* accept = control<CKQWIKickButton>(page, 1, "Accept");
    auto* decline = control<CKQWIKickButton>(page, 2, "Decline");
    ASSERT_NE(nullptr, accept);
    ASSERT_NE(nullptr, decline);
    EXPECT_EQ(CRect(796, 644, 900, 680), accept->getViewSize());
    EXPECT_EQ(CRect(908, 644, 1010, 680), decline->getViewSize());

    click(accept);
    EXPECT_TRUE(UserData::instance().agreement);
    EXPECT_EQ((Results{{0, 1}}), log.taken());
    click(decline);
    EXPECT_EQ((Results{{0, 1}, {0, 2}}), log.taken());
}

// Checks the two headline rows, which meet at 359, and the two ways to go on: a click on the
// button and the Return key.
TEST_F(AccountPageTest, WelcomeGetStartedAndReturn)
{
    auto* page = add(new KQWIPageWelcome(nullptr, CRect(0, 0, 1100, 700), 1, &resources, nullptr));
    page->setupPage();
    EXPECT_FALSE(page->isVisible());
    page->setVisible(true);
    EXPECT_EQ(CRect(0, 299, 1100, 359), findLabel(page, "Welcome to the")->getViewSize());
    EXPECT_EQ(CRect(0, 359, 1100, 419), findLabel(page, "Orvanta Kitloom")->getViewSize());

    auto* start = control<CKQWIKickButton>(page, 1, "Get Started");
    ASSERT_NE(nullptr, start);
    EXPECT_EQ(CRect(438, 461, 663, 500), start->getViewSize());
    click(start);
    EXPECT_EQ((Results{{1, 1}}), log.taken());

    // Keys go to the focused view, so the page needs the focus. Enter changes nothing, while
    // Return gives the same result as the button.
    frame->setFocusView(page);
    frame.key(VKEY_ENTER);
    EXPECT_EQ(1u, log.taken().size());
    frame.key(VKEY_RETURN);
    EXPECT_EQ((Results{{1, 1}, {1, 1}}), log.taken());
}

// Checks the positions, texts and link targets of the sign-in page, most of them before it is
// shown, so the constructor has to have set them.
TEST_F(AccountPageTest, SignInControlsAndLinks)
{
    OpenedLinks& opened = OpenedLinks::instance();
    opened.clear();
    // The website is needed only while the page is built: the variable is gone again before the
    // addresses are checked, so they are fixed at construction.
    setenv("OV_WEBSITE", "https://site.test", 1);
    // Set before the page is created, because the e-mail field is expected to be filled before the
    // page is first shown.
    UserData::instance().username = "maker@orvanta.example";
    auto* page = add(new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr));
    unsetenv("OV_WEBSITE");
    EXPECT_FALSE(page->isVisible());

    EXPECT_EQ(CRect(410, 292, 692, 324), page->emailField->getViewSize());
    EXPECT_EQ("type e-mail address", page->emailField->getWatermark());
    EXPECT_EQ("maker@orvanta.example", page->emailField->getText().getString());
    EXPECT_FALSE(page->emailField->getSecureStyle());
    EXPECT_EQ(CRect(410, 338, 692, 370), page->passwordField->getViewSize());
    EXPECT_EQ("type password", page->passwordField->getWatermark());
    EXPECT_TRUE(page->passwordField->getSecureStyle());
    EXPECT_EQ(VSTGUI::kRoundRectStyle, page->passwordField->watermarkLabel->getStyle() & VSTGUI::kRoundRectStyle);

    const double w = page->radioBitmap->getWidth();
    // A box is only half as high as its bitmap, so the views are measured against half the height.
    const double h = page->radioBitmap->getHeight() / 2;
    EXPECT_EQ(CRect(420, 448, 420 + w, 448 + h), page->savePasswordBox->getViewSize());
    EXPECT_EQ(CRect(420, 468, 420 + w, 468 + h), page->stayLoggedInBox->getViewSize());
    ASSERT_NE(nullptr, control<CKQWIOnOffButton>(page, 5, "Save Password?"));
    ASSERT_EQ(page->stayLoggedInLabel, control<CKQWIOnOffButton>(page, 6, "Stay logged in?"));
    ASSERT_NE(nullptr, control<CKQWIKickButton>(page, 8, "Log In"));

    ASSERT_EQ(2u, page->linkButtons.size());
    EXPECT_EQ("Register for a Free Account.", page->linkButtons[0]->titleLabel->getText().getString());
    EXPECT_EQ(std::string("https://site.test/register"), page->linkButtons[0]->url);
    EXPECT_EQ(CRect(420, 497, 590, 517), page->linkButtons[0]->getViewSize());
    EXPECT_EQ("Forgot Password?", page->linkButtons[1]->titleLabel->getText().getString());
    EXPECT_EQ(std::string("https://site.test/forgotpassword"), page->linkButtons[1]->url);

    page->setVisible(true, frame.get());
    // The links are clicked in reverse order, so a mix-up of the two addresses would show in the
    // result.
    click(page->linkButtons[1]);
    click(page->linkButtons[0]);
    EXPECT_EQ((std::vector<std::string>{"https://site.test/forgotpassword", "https://site.test/register"}),
              opened.waitFor(2));
    EXPECT_TRUE(log.taken().empty());
}

// Typing writes straight into the settings record, without a separate step to confirm. The page
// also asks for the focus when shown.
TEST_F(AccountPageTest, SignInEditsGoToTheSettingsAndLogInReportsOnce)
{
    auto* page = add(new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr));
    page->setVisible(true, frame.get());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(1, page->focusRequested.load());

    click(page->emailField);
    frame.type("a@b.c");
    EXPECT_EQ("a@b.c", UserData::instance().username);
    click(page->passwordField);
    frame.type("pw");
    EXPECT_EQ("pw", UserData::instance().pass);
    // Return in the password field raises a flag on that field only, and asking for the flag
    // clears it. It adds no result of its own, as the single entry at the end shows.
    frame.key(VKEY_RETURN);
    EXPECT_TRUE(page->passwordField->getAndClearReturnPressed());
    EXPECT_FALSE(page->emailField->getAndClearReturnPressed());

    click(control<CKQWIKickButton>(page, 8, "Log In"));
    EXPECT_EQ((Results{{2, 8}}), log.taken());
}

TEST_F(AccountPageTest, IdleStepSignsInOnReturnWhileCurrentAndMovesTheFocus)
{
    auto* page = add(new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr));
    page->setVisible(true, frame.get());
    page->doIdleThings(false);
    EXPECT_TRUE(page->emailField->isFocused());
    EXPECT_EQ(0, page->focusRequested.load());

    // Not current: the Return waits in its field.
    frame.key(VKEY_RETURN);
    page->doIdleThings(false);
    EXPECT_TRUE(log.taken().empty());
    page->doIdleThings(true);
    EXPECT_EQ((Results{{2, 8}}), log.taken());
    page->doIdleThings(true);
    EXPECT_EQ(1u, log.taken().size());

    // A Return in each field within one step signs in once; the password field's stays.
    click(page->emailField);
    frame.key(VKEY_RETURN);
    click(page->passwordField);
    frame.key(VKEY_RETURN);
    page->doIdleThings(true);
    EXPECT_EQ((Results{{2, 8}, {2, 8}}), log.taken());
    EXPECT_TRUE(page->passwordField->getAndClearReturnPressed());
}

// Follows the tie between the two boxes. With save-password off, showing the page empties the
// password in the settings and the field; stay-logged-in keeps its value but is drawn inactive and
// ignores clicks.
TEST_F(AccountPageTest, SavePasswordOffEmptiesThePasswordAndGreysStayLoggedIn)
{
    UserData& user = UserData::instance();
    user.username = "a@b.c";
    user.pass = "secret";
    user.stayLoggedIn = true;
    auto* page = add(new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr));
    page->setVisible(true, frame.get());
    EXPECT_EQ("", user.pass);
    EXPECT_EQ("", page->passwordField->getText().getString());
    EXPECT_EQ(0.0f, page->savePasswordBox->getValue());
    EXPECT_EQ(1.0f, page->stayLoggedInBox->getValue());
    EXPECT_EQ(page->radioInactiveBitmap, page->stayLoggedInBox->getBackground());

    // Neither the box nor its title changes stay-logged-in while save-password is off.
    click(page->stayLoggedInBox);
    click(page->stayLoggedInLabel);
    EXPECT_EQ(1.0f, page->stayLoggedInBox->getValue());
    EXPECT_TRUE(user.stayLoggedIn);

    auto* saveTitle = control<CKQWIOnOffButton>(page, 5, "Save Password?");
    // The title works like the box itself. Once save-password is on, stay-logged-in has its active
    // bitmap again and can be changed by its title or its box.
    click(saveTitle);
    EXPECT_TRUE(user.savePass);
    EXPECT_EQ(1.0f, page->savePasswordBox->getValue());
    EXPECT_EQ(page->radioBitmap, page->stayLoggedInBox->getBackground());
    click(page->stayLoggedInLabel);
    EXPECT_FALSE(user.stayLoggedIn);
    click(page->stayLoggedInBox);
    EXPECT_TRUE(user.stayLoggedIn);

    // Switching save-password off again greys the second box but leaves its setting true, so the
    // choice is back when saving is turned on.
    click(page->savePasswordBox);
    EXPECT_FALSE(user.savePass);
    EXPECT_EQ(page->radioInactiveBitmap, page->stayLoggedInBox->getBackground());
    EXPECT_TRUE(user.stayLoggedIn);
    EXPECT_TRUE(log.taken().empty());
}

// With save-password on, showing the page keeps the password and fills the field. Hiding the page
// must not empty the setting either.
TEST_F(AccountPageTest, SavedPasswordIsShownAgain)
{
    UserData& user = UserData::instance();
    user.pass = "secret";
    user.savePass = true;
    auto* page = add(new KQWIPageLogin(nullptr, CRect(0, 0, 1100, 700), 2, &resources, nullptr));
    page->setVisible(true, frame.get());
    EXPECT_EQ("secret", page->passwordField->getText().getString());
    EXPECT_EQ(1.0f, page->savePasswordBox->getValue());
    EXPECT_EQ(0.0f, page->stayLoggedInBox->getValue());
    EXPECT_EQ(page->radioBitmap, page->stayLoggedInBox->getBackground());
    page->setVisible(false, frame.get());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ("secret", user.pass);
}

namespace {

// A catalogue object as the editor makes it: in a root of its own, with no system bus.
class DataPageTest : public AccountPageTest
{
protected:
    DataPageTest() { data = std::make_unique<WebInstallerData>(nullptr, nullptr); }

    // The catalogue object is made again with the service at `host`: its helper client reads the
    // environment on threads of its own, so the variable changes only while none of them runs.
    void serveMetadataFrom(const std::string& host)
    {
        data.reset();
        metadataHost.emplace("OV_METADATA_HOST", host);
        data = std::make_unique<WebInstallerData>(nullptr, nullptr);
    }

    // Runs the idle step as the editor does until the page shows its message or reports.
    bool waitForOutcome(KQWIPageGetMetadata* page)
    {
        // Counts the results already there, so that one from an earlier step is not taken for the
        // new outcome.
        const size_t reported = log.taken().size();
        // At most 600 steps of 25 ms, about 15 seconds; false then means that neither a message
        // nor a result came.
        for (int step = 0; step < 600; ++step) {
            page->doIdleThings();
            if (page->messageShown.load() != 0 || log.taken().size() > reported)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    // The page gets a plain pointer and the fixture keeps the object. It has to be set before the
    // page is shown or the idle step is run.
    KQWIPageGetMetadata* addProgressPage()
    {
        auto* page = add(new KQWIPageGetMetadata(nullptr, CRect(0, 0, 1100, 700), 3, &resources, nullptr));
        page->data = data.get();
        return page;
    }

    TempRoot root;
    NoSystemBus bus;
    std::optional<EnvironmentGuard> metadataHost;
    std::unique_ptr<WebInstallerData> data;
};

// A loopback port that nothing listens on.
int closedPort()
{
    // The address has port 0, so bind lets the system pick a free one and getsockname reads it
    // back. The socket never listens and is closed, so a connection to that port is refused.
    const int socketId = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length);
    close(socketId);
    return ntohs(address.sin_port);
}

} // namespace

TEST_F(DataPageTest, ProgressPageLayoutAndModes)
{
    auto* page = addProgressPage();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ("Get Orvanta Server Information", page->titleLabel->getText().getString());
    EXPECT_EQ(CRect(0, 0, 1100, 116), page->titleLabel->getViewSize());
    const CRect frameRect = page->progressFrame->getViewSize();
    EXPECT_EQ(353, frameRect.left);
    EXPECT_EQ(156, frameRect.top);
    EXPECT_EQ(CRect(frameRect.left + 2, frameRect.top + 3, frameRect.right - 2, frameRect.bottom - 2),
              page->progressBar->getViewSize());
    EXPECT_EQ(page->progressBar->getViewSize(), page->statusLabel->getViewSize());
    EXPECT_EQ(CRect(0, 300, 1100, 320), page->line1Label->getViewSize());
    EXPECT_EQ(CRect(0, 320, 1100, 340), page->line2Label->getViewSize());
    EXPECT_EQ(CRect(470, 370, 632, 409), page->okButton->getViewSize());
    EXPECT_EQ(4, page->okButton->getTag());
    for (VSTGUI::CView* view :
         {static_cast<VSTGUI::CView*>(page->progressFrame), static_cast<VSTGUI::CView*>(page->progressBar),
          static_cast<VSTGUI::CView*>(page->statusLabel)})
        EXPECT_TRUE(view->isVisible());
    for (VSTGUI::CView* view :
         {static_cast<VSTGUI::CView*>(page->line1Label), static_cast<VSTGUI::CView*>(page->line2Label),
          static_cast<VSTGUI::CView*>(page->okButton)})
        EXPECT_FALSE(view->isVisible());
}

// A new report is taken over at once; without one, each idle step adds 0.01. From 0.3 the next
// step shows 0.31, and 100 more steps stop at the ceiling of 0.9. Only a report of 1.0 gets the
// bar past it.
TEST_F(DataPageTest, ProgressJumpsToReportsAndCreepsUpToTheCeiling)
{
    auto* page = addProgressPage();
    data->setProgress(0.3f);
    page->doIdleThings();
    EXPECT_FLOAT_EQ(0.3f, page->progressBar->value);
    page->doIdleThings();
    EXPECT_NEAR(0.31, page->progressBar->value, 1e-6);
    for (int step = 0; step < 100; ++step)
        page->doIdleThings();
    EXPECT_NEAR(0.9, page->progressBar->value, 1e-6);
    data->setProgress(1.0f);
    page->doIdleThings();
    EXPECT_FLOAT_EQ(1.0f, page->progressBar->value);
    page->doIdleThings();
    EXPECT_FLOAT_EQ(1.0f, page->progressBar->value) << "clamped to 1";

    // The lock busy: the step leaves the bar alone.
    data->progressMutex.lock();
    page->shownProgress = 0.2;
    page->doIdleThings();
    data->progressMutex.unlock();
    EXPECT_FLOAT_EQ(1.0f, page->progressBar->value);
}

// Without e-mail address and password the fetch ends in a message. The page reports nothing until
// OK is clicked, and then gives 1, which differs from the 0 reported when the server is down.
TEST_F(DataPageTest, NoCredentialsLeadsBackToSignIn)
{
    auto* page = addProgressPage();
    page->setVisible(true, frame.get());
    EXPECT_EQ("Connecting to Orvanta Web Service", page->statusLabel->getText().getString());
    ASSERT_TRUE(waitForOutcome(page));
    EXPECT_EQ("Error: Please enter your e-mail address and password or create a new account.",
              page->line1Label->getText().getString());
    EXPECT_EQ("", page->line2Label->getText().getString());
    EXPECT_TRUE(page->okButton->isVisible());
    EXPECT_FALSE(page->progressBar->isVisible());
    EXPECT_TRUE(log.taken().empty());
    click(page->okButton);
    EXPECT_EQ((Results{{3, 1}}), log.taken());

    // A second show starts over in progress mode.
    page->setVisible(false, frame.get());
    UserData::instance().username = "a@b.c";
    // Showing the page again has to undo the message mode: bar visible and at zero, button hidden.
    page->setVisible(true, frame.get());
    EXPECT_FALSE(page->okButton->isVisible());
    EXPECT_TRUE(page->progressBar->isVisible());
    EXPECT_FLOAT_EQ(0.0f, page->progressBar->value);
    // Waits for the second run as well, so the test does not end while it is still under way.
    ASSERT_TRUE(waitForOutcome(page));
}

TEST_F(DataPageTest, ServerDownSwitchesToImportOffline)
{
    serveMetadataFrom("localhost:" + std::to_string(closedPort()));
    UserData& user = UserData::instance();
    user.username = "a@b.c";
    user.pass = "pw";
    data->sendCredentials = true;
    auto* page = addProgressPage();
    page->setVisible(true, frame.get());
    ASSERT_TRUE(waitForOutcome(page));
    EXPECT_EQ("Information: Could not connect to server.", page->line1Label->getText().getString());
    EXPECT_EQ("Only import and installation of packages possible.", page->line2Label->getText().getString());
    EXPECT_TRUE(data->offline);
    EXPECT_EQ(2, data->installationType);
    EXPECT_EQ(2, user.installationType);
    page->okButton->setValue(0.0f);
    page->valueChanged(page->okButton);
    EXPECT_TRUE(log.taken().empty()) << "the release report is ignored";
    click(page->okButton);
    EXPECT_EQ((Results{{3, 0}}), log.taken());
}

// The headline is chosen when the page is shown, so each case sets the type first and hides the
// page afterwards. Only type 1 reads as an export.
TEST_F(DataPageTest, CompletePageHeadlineFollowsTheInstallationType)
{
    auto* page = add(new KQWIPageInstallationComplete(nullptr, CRect(0, 0, 1100, 700), 9, &resources, nullptr));
    page->setupPage();
    page->data = data.get();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(CRect(0, 352, 1100, 452), page->titleLabel->getViewSize());
    const struct
    {
        int type;
        const char* title;
    } cases[] = {{0, "Installation complete"}, {1, "Export complete"}, {2, "Installation complete"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        data->installationType = c.type;
        page->setVisible(true, frame.get());
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(c.title, page->titleLabel->getText().getString());
        page->setVisible(false, frame.get());
        EXPECT_FALSE(page->isVisible());
    }
    page->setVisible(true, frame.get());
    auto* another = control<CKQWIKickButton>(page, 0, "Build Another");
    auto* exitButton = control<CKQWIKickButton>(page, 1, "Exit");
    EXPECT_EQ(CRect(420, 450, 544, 486), another->getViewSize());
    EXPECT_EQ(CRect(552, 450, 676, 486), exitButton->getViewSize());
    // Both buttons report their own tag, 0 for another build and 1 for exit.
    click(another);
    click(exitButton);
    EXPECT_EQ((Results{{9, 0}, {9, 1}}), log.taken());
}

// Fills both sources of error texts with different words, so the labels show which one was used.
// Types 0 and 2 take the helper connection's texts. An export takes those of KQWIDataHelper,
// except for platform 4, where the helper connection's are shown again.
TEST_F(DataPageTest, FailedPageShowsTheReasonOfItsKind)
{
    auto* page = add(new KQWIPageInstallationFailed(nullptr, CRect(0, 0, 1100, 700), 10, &resources, nullptr));
    page->setupPage();
    page->data = data.get();
    ASSERT_NE(nullptr, data->helperConnection);
    data->helperConnection->errorMessage = "Installation refused";
    data->helperConnection->errorDetail = "(DaemonTimeoutError 1)";
    KQWIDataHelper::lastErrorStr1 = "Error (ExportError 2)";
    KQWIDataHelper::lastErrorStr2 = "Couldn't write header data";
    const struct
    {
        int type;
        int platform;
        const char* title;
        const char* line1;
        const char* line2;
    } cases[] = {{0, 0, "Installation failed", "Installation refused", "(DaemonTimeoutError 1)"},
                 {2, 0, "Installation failed", "Installation refused", "(DaemonTimeoutError 1)"},
                 {1, 0, "Export failed", "Error (ExportError 2)", "Couldn't write header data"},
                 {1, 4, "Export failed", "Installation refused", "(DaemonTimeoutError 1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.platform));
        // Type and platform have to be set before the page is shown, since that is when the texts
        // are chosen.
        data->installationType = c.type;
        data->destinationPlatform = c.platform;
        page->setVisible(true, frame.get());
        EXPECT_EQ(c.title, page->titleLabel->getText().getString());
        EXPECT_EQ(c.line1, page->line1Label->getText().getString());
        EXPECT_EQ(c.line2, page->line2Label->getText().getString());
        EXPECT_EQ(CRect(0, 540, 1100, 560), page->line1Label->getViewSize());
        page->setVisible(false, frame.get());
    }
    // The texts are static and would otherwise stay for later tests.
    KQWIDataHelper::lastErrorStr1.clear();
    KQWIDataHelper::lastErrorStr2.clear();

    // The loop left the page hidden, and the clicks below need it visible.
    page->setVisible(true, frame.get());
    const struct
    {
        int tag;
        const char* title;
        CRect rect;
    } buttons[] = {{0, "Build Another", CRect(354, 450, 478, 486)},
                   {1, "Exit", CRect(486, 450, 610, 486)},
                   {2, "Retry", CRect(618, 450, 742, 486)}};
    for (const auto& b : buttons) {
        auto* button = control<CKQWIKickButton>(page, b.tag, b.title);
        ASSERT_NE(nullptr, button) << b.title;
        EXPECT_EQ(b.rect, button->getViewSize());
        click(button);
    }
    EXPECT_EQ((Results{{10, 0}, {10, 1}, {10, 2}}), log.taken());
}
