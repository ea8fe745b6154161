/*
 * Runs the program's start-up, its editor window loop and its SIGTERM handling against a scripted
 * editor. That editor records the calls it gets and, at a chosen idle pass, raises a signal, asks
 * the application to quit or closes the window; the tests then compare the call order and the
 * number of passes. Tests that run kqmain or kqmainmac do so in a forked child and judge it by its
 * exit code or log. The stop flag, the saved handler and the main loop are globals, so the fixture
 * resets the signal state around each test.
 */
#include "app/KQMain.h"

#include "app/KQApplicationDelegate.h"
#include "app/KQMessageLoop.h"
#include "app/KQWindow.h"
#include "tests/support/TempRoot.h"
#include "tests/support/XvfbDisplay.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/vstgui/PluginGUIEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An editor that writes down the calls kqmain makes and acts at a chosen idle pass.
class ScriptedEditor : public VSTGUI::PluginGUIEditor
{
public:
    ScriptedEditor() : PluginGUIEditor(nullptr)
    {
        rect.bottom = 700;
        rect.right = 1100;
    }

    bool getRect(ERect** result) override
    {
        calls.push_back("getRect");
        // With giveRect off the base class is not asked and the result is left unset.
        return giveRect && PluginGUIEditor::getRect(result);
    }
    bool open(void* parent) override
    {
        calls.push_back(parent != nullptr ? "open(view)" : "open(null)");
        return openResult;
    }
    void doIdleStuff() override
    {
        // Counted before the comparison, so the first pass is 1 and the default actAtPass of 0
        // never fires.
        ++passes;
        sawLoopDuringIdle = mainLoop != nullptr && gMessageLoopList.count(mainLoop) == 1;
        if (passes == actAtPass && action)
            action();
    }
    void close() override
    {
        calls.push_back("close");
        // Recorded at the moment of the call, because after kqrunEditorWindow returned the order
        // of the two could no longer be told.
        loopGoneAtClose = mainLoop == nullptr && gMessageLoopList.empty();
    }

    std::vector<std::string> calls;
    bool giveRect = true;
    bool openResult = true;
    int passes = 0;
    int actAtPass = 0;
    std::function<void()> action;
    bool sawLoopDuringIdle = false;
    bool loopGoneAtClose = false;
};

// Only counts the requests to quit, so a test can see that one reached a loop which is not the
// running one.
class CountingLoop : public KQMessageLoop
{
public:
    CountingLoop() : KQMessageLoop(nullptr) {}
    void quit() override { ++quits; }
    int quits = 0;
};

// Builds an argv whose entries point into `texts`, so both vectors must outlive its use and
// `texts` must not change meanwhile. The closing null pointer is not an argument: argc is
// texts.size(), not pointers.size().
char** arguments(std::vector<std::string>& texts, std::vector<char*>& pointers)
{
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers.data();
}

class KQMainTest : public ::testing::Test
{
protected:
    void SetUp() override { gTerminateRequested.store(false); }
    void TearDown() override
    {
        signal(SIGTERM, SIG_DFL);
        gSigtermHandler = nullptr;
        gTerminateRequested.store(false);
    }
};

void countingHandler(int)
{
    // A signal handler may write a static object of this type without undefined behaviour.
    static volatile sig_atomic_t count = 0;
    count = count + 1;
}

} // namespace

TEST_F(KQMainTest, UnattendedModeArgumentScan)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        bool unattended;
    };
    // A mode takes the next argument as its value, and the scan goes on after that value. In
    // --mode --mode unattended the second --mode is therefore a value, and unattended stands
    // alone. Any other argument is skipped singly, so -x does not hide the --mode after it.
    const Case cases[] = {
        {"mode and value at 1 and 2", {"OV-Kitloom", "--mode", "unattended"}, true},
        {"later position", {"OV-Kitloom", "-x", "--mode", "unattended", "-y"}, true},
        {"mode as the last argument", {"OV-Kitloom", "unattended", "--mode"}, false},
        {"second mode is the first one's value", {"OV-Kitloom", "--mode", "--mode", "unattended"}, false},
        {"a later other value keeps it on", {"OV-Kitloom", "--mode", "unattended", "--mode", "other"}, true},
        {"upper case value", {"OV-Kitloom", "--mode", "UNATTENDED"}, false},
        {"two arguments only", {"OV-Kitloom", "--mode"}, false},
        {"program name alone", {"OV-Kitloom"}, false},
        {"equals form is not the mode", {"OV-Kitloom", "--mode=unattended", "x"}, false},
        {"the program name is never scanned", {"--mode", "unattended", "x"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied because argv needs writable characters and the cases are const.
        std::vector<std::string> texts = c.args;
        std::vector<char*> pointers;
        char** argv = arguments(texts, pointers);
        EXPECT_EQ(c.unattended, kqunattendedMode(static_cast<int>(texts.size()), argv));
    }
}

TEST_F(KQMainTest, TerminateSetsTheFlagAndRestoresTheReplacedHandler)
{
    // Null stands for no handler of its own having been replaced.
    gSigtermHandler = nullptr;
    signal(SIGTERM, kqterminate);
    // raise returns only after the handler ran, so the flag can be read at once.
    raise(SIGTERM);
    EXPECT_TRUE(gTerminateRequested.load());
    // With the default handler replaced, kqterminate stays: a second SIGTERM only sets the flag.
    gTerminateRequested.store(false);
    // Had the default action been restored, this second signal would end the test process.
    raise(SIGTERM);
    EXPECT_TRUE(gTerminateRequested.load());

    gTerminateRequested.store(false);
    gSigtermHandler = countingHandler;
    signal(SIGTERM, kqterminate);
    raise(SIGTERM);
    EXPECT_TRUE(gTerminateRequested.load());
    // signal returns the handler it replaces, which is the only way used here to learn what
    // kqterminate installed.
    void (*now)(int) = signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(reinterpret_cast<void*>(countingHandler), reinterpret_cast<void*>(now));
}

TEST_F(KQMainTest, EditorWithoutRectangleEndsWithOne)
{
    ScriptedEditor editor;
    editor.giveRect = false;
    // Needs no display: the rectangle is asked for before any window is made.
    EXPECT_EQ(1, kqrunEditorWindow(editor));
    EXPECT_EQ(std::vector<std::string>{"getRect"}, editor.calls);
}

TEST_F(KQMainTest, FailedOpenEndsWithZeroAndNoLoop)
{
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    ScriptedEditor editor;
    editor.openResult = false;
    EXPECT_EQ(0, kqrunEditorWindow(editor));
    // An editor that failed to open is not closed either.
    EXPECT_EQ((std::vector<std::string>{"getRect", "open(view)"}), editor.calls);
    EXPECT_EQ(0, editor.passes);
    EXPECT_EQ(nullptr, mainLoop);
}

TEST_F(KQMainTest, SigtermEndsTheLoopInOrder)
{
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    Application::sharedApplication();
    signal(SIGTERM, kqterminate);
    ScriptedEditor editor;
    editor.actAtPass = 3;
    // Raised from inside an idle step, so the signal arrives at a known pass while the loop runs.
    editor.action = [] { raise(SIGTERM); };
    EXPECT_EQ(0, kqrunEditorWindow(editor));
    // The pass that saw the signal was the last: no idle step after it, then close.
    EXPECT_EQ(3, editor.passes);
    EXPECT_TRUE(editor.sawLoopDuringIdle);
    EXPECT_EQ((std::vector<std::string>{"getRect", "open(view)", "close"}), editor.calls);
    EXPECT_TRUE(editor.loopGoneAtClose);
}

TEST_F(KQMainTest, QuitRequestStopsEveryLoopAndIsRefused)
{
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    Application* application = Application::sharedApplication();
    ASSERT_NE(nullptr, application);
    KQApplicationDelegate delegate(0, nullptr);
    application->setDelegate(&delegate);
    // Lives beside the loop that kqrunEditorWindow makes; the quit request must reach both.
    CountingLoop other;
    ScriptedEditor editor;
    editor.actAtPass = 2;
    editor.action = [application] { application->terminate(); };
    EXPECT_EQ(0, kqrunEditorWindow(editor));
    // The application object is shared and outlives this test, while the delegate is a local, so
    // the pointer must be taken back.
    application->setDelegate(nullptr);
    EXPECT_EQ(2, editor.passes);
    EXPECT_EQ((std::vector<std::string>{"getRect", "open(view)", "close"}), editor.calls);
    // Still here: the request was cancelled, and the other loop was told to stop as well.
    EXPECT_EQ(1, other.quits);
}

TEST_F(KQMainTest, AsRootNoWindowIsMadeAndTheBundleIsStartedAnew)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root";
    TempRoot root;
    const std::string logs = root.home() + "/Library/Logs";
    // mkdir makes one level at a time, so the parent comes first.
    ASSERT_EQ(0, mkdir((root.home() + "/Library").c_str(), 0755));
    ASSERT_EQ(0, mkdir(logs.c_str(), 0755));
    // kqmain runs in a child so that its environment changes and the state it leaves stay out of
    // the test process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No session user and no display: the restart starts nothing and no window can open.
        unsetenv("SUDO_UID");
        unsetenv("PKEXEC_UID");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // _exit skips the destructors and exit handlers copied from the parent, such as that of
        // `root`, which the parent still uses.
        _exit(kqmain(0, nullptr));
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::ifstream log(logs + "/OV/OV-Kitloom.log");
    std::stringstream text;
    text << log.rdbuf();
    // The first text shows that the restart was reached; the absence of the second shows that no
    // window was tried, since the child has no display to open one on.
    EXPECT_NE(std::string::npos, text.str().find("Automatic Update: Perform restart"));
    EXPECT_EQ(std::string::npos, text.str().find("no display"));
}

TEST_F(KQMainTest, CloseButtonEndsTheLoopAndCloseStillRuns)
{
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    Application::sharedApplication();
    ScriptedEditor editor;
    editor.actAtPass = 2;
    // Goes through the running loop to its platform window, as the window exists only inside
    // kqrunEditorWindow.
    editor.action = [] { static_cast<Window*>(mainLoop->getWindow()->getPlatformWindow())->performClose(); };
    EXPECT_EQ(0, kqrunEditorWindow(editor));
    // The close request is handled within the next passes, which then end the loop.
    EXPECT_GE(editor.passes, 2);
    EXPECT_LE(editor.passes, 4);
    EXPECT_EQ((std::vector<std::string>{"getRect", "open(view)", "close"}), editor.calls);
}

// Which way kqmainmac starts kqmain; as root kqmain itself only asks for the restart.
TEST_F(KQMainTest, StartUpMakesTheApplicationObjectUnlessUnattended)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root, so that kqmain opens no window";
    XvfbDisplay display;
    if (!display.available())
        GTEST_SKIP() << display.failure();
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        bool application;
    };
    const Case cases[] = {
        {"interactive", {"OV-Kitloom"}, true},
        {"unattended", {"OV-Kitloom", "--mode", "unattended"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoot root;
        // One child per case: an application object made by the interactive case would otherwise
        // still exist in the unattended one.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            unsetenv("SUDO_UID");
            unsetenv("PKEXEC_UID");
            std::vector<std::string> texts = c.args;
            std::vector<char*> pointers;
            const int code = kqmainmac(static_cast<int>(texts.size()), arguments(texts, pointers));
            // Reads the installed handler by replacing it; kqmainmac must have left kqterminate
            // there.
            const bool handlerInstalled = signal(SIGTERM, SIG_DFL) == kqterminate;
            // The exit code carries the findings to the parent: 10 with an application object, 11
            // without one, and 1 when the start-up failed or the handler was missing.
            _exit(code == 0 && handlerInstalled ? (Application::current() != nullptr ? 10 : 11) : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.application ? 10 : 11, WEXITSTATUS(status));
    }
}
