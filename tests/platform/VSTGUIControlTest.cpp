/*
 * Drives buttons, text fields and the file selector the way a host would, with mouse and key
 * events sent to a frame, and checks what they report. The fixture owns an open frame and a
 * listener; events enter through the frame, which passes them to the view under the mouse or in
 * focus, and the control calls the listener back. The listener stores a copy of tag, value and
 * text, so a test can compare the sequence afterwards. The file selector test replaces the dialog
 * with a handler and needs no fixture.
 */
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CKickButton.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/IControlListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VSTGUI::CButtonState;
using VSTGUI::CControl;
using VSTGUI::CFrame;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::CTextEdit;

namespace {

// A snapshot taken at the time of the call, since the control's value may have changed again by
// the time a test looks.
struct Report
{
    int32_t tag;
    float value;
    std::string text;
};

class Listener : public VSTGUI::IControlListener
{
public:
    void valueChanged(CControl* control) override
    {
        auto* edit = dynamic_cast<CTextEdit*>(control);
        // The text stays empty for controls that aren't text fields.
        reports.push_back({control->getTag(), control->getValue(), edit ? edit->getText().getString() : ""});
    }
    std::vector<Report> reports;
};

// googletest builds a new fixture for each test, so reports and focus never carry over. TearDown
// gives up the frame before the listener member is destroyed, so the controls in the frame don't
// outlive the listener they point to.
class ControlTest : public testing::Test
{
protected:
    void SetUp() override { frame->open(nullptr); }
    void TearDown() override { frame->forget(); }
    void click(double x, double y)
    {
        // The frame's mouse methods take the point by reference, so it needs a name.
        CPoint p(x, y);
        frame->onMouseDown(p, CButtonState(VSTGUI::kLButton));
        frame->onMouseUp(p, CButtonState(VSTGUI::kLButton));
    }
    // A key is either a virtual key with character 0 or a character with virt 0. The character is
    // a whole code point, not a byte.
    void key(unsigned char virt, int32_t character = 0, unsigned char modifier = 0)
    {
        VstKeyCode code;
        code.virt = virt;
        code.character = character;
        code.modifier = modifier;
        frame->onKeyDown(code);
    }
    // Sends one key per byte, which is right for ASCII only; a longer character has to go through
    // key() as a single code point.
    void type(const std::string& text)
    {
        for (char c : text)
            key(0, c);
    }

    CFrame* frame = new CFrame(CRect(0, 0, 300, 200), nullptr);
    Listener listener;
};

} // namespace

TEST_F(ControlTest, KickButtonReportsPressAndRelease)
{
    frame->addView(new VSTGUI::CKickButton(CRect(10, 10, 60, 30), &listener, 7, nullptr));
    click(20, 20);
    // A kick button falls back by itself: one click gives two reports, 1 for the press and 0 for
    // the release.
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_EQ(7, listener.reports[0].tag);
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);

    // Dragged off before release: released once, not again on mouse-up.
    listener.reports.clear();
    CPoint in(20, 20), out(100, 100);
    frame->onMouseDown(in, CButtonState(VSTGUI::kLButton));
    // The move to (100, 100) leaves the button's rectangle and already brings the report of 0, so
    // the count stays at two after the mouse-up.
    frame->onMouseMoved(out, CButtonState(VSTGUI::kLButton));
    frame->onMouseUp(out, CButtonState(VSTGUI::kLButton));
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);
}

TEST_F(ControlTest, KickButtonIgnoresADragThatStartedElsewhere)
{
    frame->addView(new VSTGUI::CKickButton(CRect(10, 10, 60, 30), &listener, 7, nullptr));
    CPoint outside(200, 100), inside(20, 20);
    // The press lands on empty frame, so the button never takes the mouse and must stay silent
    // even though the release happens over it.
    frame->onMouseDown(outside, CButtonState(VSTGUI::kLButton));
    frame->onMouseMoved(inside, CButtonState(VSTGUI::kLButton));
    frame->onMouseUp(inside, CButtonState(VSTGUI::kLButton));
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(ControlTest, OnOffButtonTogglesOnEveryClick)
{
    auto* button = new VSTGUI::COnOffButton(CRect(10, 10, 30, 30), &listener, 3, nullptr);
    frame->addView(button);
    click(15, 15);
    click(15, 15);
    // Unlike the kick button, this one reports once per click and keeps its value in between: 1
    // after the first click, 0 after the second.
    ASSERT_EQ(2u, listener.reports.size());
    EXPECT_FLOAT_EQ(1.0f, listener.reports[0].value);
    EXPECT_FLOAT_EQ(0.0f, listener.reports[1].value);
}

TEST_F(ControlTest, TextEditEditsAtTheCaret)
{
    auto* edit = new CTextEdit(CRect(10, 10, 200, 40), &listener, 11, "ab");
    // Makes the field report after every edit; without this, it reports when editing ends.
    edit->setImmediateTextChange(true);
    frame->addView(edit);
    click(50, 20);
    // The frame sends keys to the focus view, so the steps below would mean nothing if the click
    // hadn't given the field focus.
    ASSERT_EQ(edit, frame->getFocusView());
    ASSERT_TRUE(edit->isEditing());

    // One key and the state expected after it. The steps run on the same field, so each builds on
    // the text and caret left by the one before, and their order matters.
    struct Step
    {
        const char* what;
        unsigned char virt;
        int32_t character;
        const char* text;
        size_t caret;
    };
    // The caret counts bytes of UTF-8, not characters. 0xE9 is stored as the two bytes C3 A9, so
    // the caret goes from 3 to 5, and one press of left takes it back to 3 without stopping inside
    // the character.
    const Step steps[] = {
        {"typing appends at the end", 0, 'c', "abc", 3},
        {"left", VKEY_LEFT, 0, "abc", 2},
        {"typing inserts", 0, 'X', "abXc", 3},
        {"home", VKEY_HOME, 0, "abXc", 0},
        {"delete removes after the caret", VKEY_DELETE, 0, "bXc", 0},
        {"backspace at the start does nothing", VKEY_BACK, 0, "bXc", 0},
        {"end", VKEY_END, 0, "bXc", 3},
        {"backspace", VKEY_BACK, 0, "bX", 2},
        {"space", VKEY_SPACE, 0, "bX ", 3},
        {"a two-byte character", 0, 0xE9, "bX \xC3\xA9", 5},
        {"left over it", VKEY_LEFT, 0, "bX \xC3\xA9", 3},
        {"delete takes both bytes", VKEY_DELETE, 0, "bX ", 3},
        {"control keys insert nothing", 0, 0x07, "bX ", 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        key(step.virt, step.character);
        EXPECT_EQ(step.text, edit->getText().getString());
        EXPECT_EQ(step.caret, edit->getCaretPosition());
    }
    ASSERT_FALSE(listener.reports.empty());
    EXPECT_EQ("bX ", listener.reports.back().text) << "every edit was reported";
    EXPECT_EQ(11, listener.reports.back().tag);

    // Return ends editing and gives up the focus, which leaves the frame with no view to send keys
    // to.
    key(VKEY_RETURN);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(nullptr, frame->getFocusView());
    const size_t before = listener.reports.size();
    type("zz");
    EXPECT_EQ(before, listener.reports.size()) << "keys without focus change nothing";
}

TEST_F(ControlTest, TextEditLosesFocusWhenClickedElsewhere)
{
    auto* edit = new CTextEdit(CRect(10, 10, 200, 40), &listener, 1);
    frame->addView(edit);
    auto* other = new CTextEdit(CRect(10, 100, 200, 130), &listener, 2);
    frame->addView(other);
    click(50, 20);
    type("hi");
    EXPECT_EQ(0u, listener.reports.size()) << "without immediate change only the end is reported";
    // Focus moves straight from one field to the other. The first reports its text once as it
    // loses focus, while the second has nothing to report yet.
    click(50, 110);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(other->isEditing());
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_EQ("hi", listener.reports[0].text);
    // This point lies outside both fields, so no view takes over the focus.
    click(250, 180);
    EXPECT_EQ(nullptr, frame->getFocusView());
}

TEST(VSTGUIFileSelectorTest, ReplacedDialogSeesTheRequestAndAnswers)
{
    auto* frame = new CFrame(CRect(0, 0, 10, 10), nullptr);
    VSTGUI::CNewFileSelector::Request seen{};
    // The handler stands in for the dialog: it gets the request the selector put together and
    // returns the chosen paths. It holds a reference to a local variable, so it must be replaced
    // before this test ends.
    VSTGUI::CNewFileSelector::setModalHandler([&seen](const VSTGUI::CNewFileSelector::Request& request) {
        seen = request;
        return std::vector<std::string>{"/x/Installer.ovbundle", "/x/second"};
    });
    auto* selector = VSTGUI::CNewFileSelector::create(frame, VSTGUI::CNewFileSelector::kSelectSaveFile);
    ASSERT_NE(nullptr, selector);
    selector->setTitle("Export product installer...");
    selector->setDefaultSaveName("Installer.ovbundle");
    selector->addFileExtension(VSTGUI::CFileExtension("Orvanta Installer", "ovbundle"));
    // Title, save name and extensions have to be set before this call, which is when the request
    // reaches the handler.
    EXPECT_TRUE(selector->runModal());
    EXPECT_EQ(VSTGUI::CNewFileSelector::kSelectSaveFile, seen.style);
    EXPECT_EQ("Installer.ovbundle", seen.defaultSaveName);
    ASSERT_EQ(1u, seen.extensions.size());
    // The handler returned two paths, but only the first is kept; asking for index 1 gives null.
    EXPECT_EQ(1u, selector->getNumSelectedFiles()) << "one file unless several are allowed";
    EXPECT_STREQ("/x/Installer.ovbundle", selector->getSelectedFile(0));
    EXPECT_EQ(nullptr, selector->getSelectedFile(1));
    selector->forget();

    VSTGUI::CNewFileSelector::setModalHandler(
        [](const VSTGUI::CNewFileSelector::Request&) { return std::vector<std::string>{}; });
    selector = VSTGUI::CNewFileSelector::create(frame, VSTGUI::CNewFileSelector::kSelectDirectory);
    // An empty list of paths is how the handler says that the user cancelled.
    EXPECT_FALSE(selector->runModal());
    selector->forget();
    // The handler is shared by all selectors, so it is cleared here to keep it from answering in
    // later tests.
    VSTGUI::CNewFileSelector::setModalHandler({});
    EXPECT_EQ(nullptr, VSTGUI::CNewFileSelector::create(nullptr));
    frame->forget();
}
