#pragma once

#include "ui/KQWIPageBase.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CKQWILinkButton;
class CKQWIOnOffButton;
class CKQWatermarkTextEdit;
namespace VSTGUI {
class CBitmap;
class CFrame;
class COnOffButton;
} // namespace VSTGUI

// Page 2: e-mail address, password, the save-password and stay-logged-in switches, "Log In" and
// the registration and forgotten-password links. Every edit goes straight into UserData; the
// page keeps no credentials of its own. Reports 8 (sign in). Main thread only; the idle step
// polls the fields' Return flags and focusRequested.
class KQWIPageLogin : public KQWIPageBase
{
public:
    KQWIPageLogin(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                  KQWIResources* resources, void* parentHandle);
    ~KQWIPageLogin() override;

    // Result 7 goes to the welcome page; no control sends it.
    static constexpr int resultWelcome = 7;
    static constexpr int resultSignIn = 8;
    static constexpr int tagLink = 0;
    static constexpr int tagEmail = 3;
    static constexpr int tagPassword = 4;
    static constexpr int tagSavePassword = 5;
    static constexpr int tagStayLoggedIn = 6;
    static constexpr int tagLogIn = 8;

    void setupPage() override;
    void setVisible(bool show, VSTGUI::CFrame* frame);
    using CViewContainer::setVisible;
    void valueChanged(VSTGUI::CControl* control) override;
    // The idle step; the editor calls it every 501 ms or more, `current` telling whether page 2
    // is the current page. While it is, a Return pressed in a field signs in (the password
    // field is asked only when the e-mail field says no, so a Return in each counts once). A
    // focus request moves the focus into the e-mail field in either case.
    void doIdleThings(bool current);

    // The web site of the maker (setting OV_WEBSITE) and a path on it.
    static std::string webSiteAddress(const char* path);

    // Owned by the page's container; in creation order.
    std::vector<CKQWILinkButton*> linkButtons;
    CKQWatermarkTextEdit* emailField = nullptr;
    CKQWatermarkTextEdit* passwordField = nullptr;
    VSTGUI::COnOffButton* savePasswordBox = nullptr;
    VSTGUI::COnOffButton* stayLoggedInBox = nullptr;
    std::atomic<uint8_t> focusRequested{0};
    CKQWIOnOffButton* stayLoggedInLabel = nullptr;
    VSTGUI::CBitmap* radioInactiveBitmap = nullptr;
    VSTGUI::CBitmap* radioBitmap = nullptr;

private:
    void setStayLoggedInLook(bool active);
    CKQWatermarkTextEdit* addField(const VSTGUI::CRect& rect, int32_t tag, const char* watermark, bool secure);
};
