#include "ui/KQWIPageLogin.h"

#include "ui/CKQWIKickButton.h"
#include "ui/CKQWILinkButton.h"
#include "ui/CKQWIOnOffButton.h"
#include "ui/CKQWatermarkTextEdit.h"
#include "ui/KQUtilsDesktop.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "base/KQUtils.h"
#include "platform/foundation/Settings.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/COnOffButton.h"
#include "platform/vstgui/CTextLabel.h"

#include <cmath>

using VSTGUI::CRect;

KQWIPageLogin::KQWIPageLogin(VSTGUI::IControlListener* editorListener, const CRect& rect, int pageId,
                             KQWIResources* resources, void* parentHandle)
    : KQWIPageBase(editorListener, rect, pageId, resources, parentHandle)
{
    focusRequested.exchange(0);
    // Both bitmaps must exist before setupPage() runs, because it takes the size of the switches
    // from radioBitmap and passes that bitmap to them.
    radioBitmap = loadBitmap("ButtonRadiobutton.png", 2.0);
    radioInactiveBitmap = loadBitmap("ButtonRadiobuttonInactive.png", 2.0);
    setupPage();
}

KQWIPageLogin::~KQWIPageLogin()
{
    // Gives up the references taken by loadBitmap() in the constructor. A switch that still shows
    // one of the bitmaps holds its own reference until the base class destroys the views.
    radioBitmap->forget();
    radioInactiveBitmap->forget();
}

std::string KQWIPageLogin::webSiteAddress(const char* path)
{
    return applicationSetting("OV_WEBSITE") + path;
}

CKQWatermarkTextEdit* KQWIPageLogin::addField(const CRect& rect, int32_t tag, const char* watermark, bool secure)
{
    auto* field = new CKQWatermarkTextEdit(rect, this, tag, this, watermark, secure, nullptr, nullptr, 0);
    field->setFrameWidth(0);
    field->setFont(resources->fonts[20]);
    field->setBackColor(uiColorTable[6]);
    field->setFontColor(uiColorTable[4]);
    field->setWatermarkColor(uiColorTable[5]);
    field->setHoriAlign(VSTGUI::kLeftText);
    field->setTextInset(VSTGUI::CPoint(10, 0));
    return field;
}

void KQWIPageLogin::setupPage()
{
    UserData& user = UserData::instance();
    linkButtons.clear();
    setBackgroundColor(uiColorTable[4]);

    VSTGUI::CBitmap* logoBitmap = loadBitmap("Orvanta-logo-white-medium.png", 1.62);
    auto* logo = new VSTGUI::CViewContainer(CRect(409, 180, 409 + std::floor(logoBitmap->getWidth() + 0.5),
                                                  180 + std::floor(logoBitmap->getHeight() + 0.5)));
    logo->setBackground(logoBitmap);
    addView(logo);
    logoBitmap->forget();

    emailField = addField(CRect(410, 292, 692, 324), tagEmail, "type e-mail address", false);
    emailField->setText(user.username.c_str());
    passwordField = addField(CRect(410, 338, 692, 370), tagPassword, "type password", true);
    for (CKQWatermarkTextEdit* field : {emailField, passwordField}) {
        field->watermarkLabel->setViewSize(field->getViewSize());
        field->watermarkLabel->setStyle(VSTGUI::kRoundRectStyle);
        field->watermarkLabel->setRoundRectRadius(6.0);
        field->setStyle(VSTGUI::kRoundRectStyle);
        field->setRoundRectRadius(6.0);
    }

    const double radioWidth = radioBitmap->getWidth();
    const double radioHeight = radioBitmap->getHeight() / 2;
    auto* saveLabel = new CKQWIOnOffButton(CRect(440, 445, 550, 465), this, tagSavePassword, "Save Password?", this,
                                           VSTGUI::kLeftText, resources->fonts[20], true);
    savePasswordBox = new VSTGUI::COnOffButton(CRect(420, 448, 420 + radioWidth, 448 + radioHeight), this,
                                               tagSavePassword, radioBitmap, 0);
    savePasswordBox->setValue(user.savePass ? 1.0f : 0.0f);
    addView(savePasswordBox);
    stayLoggedInLabel = new CKQWIOnOffButton(CRect(440, 465, 550, 485), this, tagStayLoggedIn, "Stay logged in?", this,
                                             VSTGUI::kLeftText, resources->fonts[20], true);
    stayLoggedInBox = new VSTGUI::COnOffButton(CRect(420, 468, 420 + radioWidth, 468 + radioHeight), this,
                                               tagStayLoggedIn, radioBitmap, 0);
    addView(stayLoggedInBox);
    new CKQWIKickButton(CRect(410, 393, 692, 432), this, tagLogIn, "Log In", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);

    const struct
    {
        const char* title;
        const char* path;
        CRect rect;
    } links[] = {{"Register for a Free Account.", "/register", CRect(420, 497, 590, 517)},
                 {"Forgot Password?", "/forgotpassword", CRect(557, 445, 687, 465)}};
    for (const auto& link : links) {
        auto* button = new CKQWILinkButton(link.rect, this, tagLink, link.title, this, VSTGUI::kLeftText,
                                           resources->fonts[5], true);
        kq_strncpy(button->url, link.title, 1024, '\0');
        kq_strncpy(button->url, webSiteAddress(link.path).c_str(), 1024, '\0');
        setTitleColors(button, 10, 10, 6, 13, 10);
        linkButtons.push_back(button);
    }
    setTitleColors(saveLabel, 10, 10, 6, 13, 10);
    setTitleColors(stayLoggedInLabel, 10, 10, 6, 13, 10);

    setVisible(false);
}

// Changes the look and nothing else: the switch still takes clicks, and valueChanged() turns them
// down while savePass is false. When inactive, the normal and hover font colours are the same, so
// the text does not react to the mouse.
void KQWIPageLogin::setStayLoggedInLook(bool active)
{
    stayLoggedInBox->setBackground(active ? radioBitmap : radioInactiveBitmap);
    setTitleColors(stayLoggedInLabel, 10, 10, active ? 6 : 3, active ? 13 : 3, 10);
    stayLoggedInBox->invalid();
    stayLoggedInLabel->titleLabel->invalid();
}

void KQWIPageLogin::setVisible(bool show, VSTGUI::CFrame*)
{
    if (!show) {
        setVisible(false);
        return;
    }
    UserData& user = UserData::instance();
    // A password typed earlier but not meant to be saved is wiped before the fields are filled.
    if (!user.savePass)
        user.pass = "";
    emailField->setText(user.username.c_str());
    if (user.savePass) {
        passwordField->setText(user.pass.c_str());
        savePasswordBox->setValue(1.0f);
    } else {
        savePasswordBox->setValue(0.0f);
        passwordField->setText("");
        setStayLoggedInLook(false);
    }
    stayLoggedInBox->setValue(user.stayLoggedIn ? 1.0f : 0.0f);
    // Leaves a request for the editor's idle step instead of setting the focus here.
    focusRequested.exchange(1);
    setVisible(true);
}

void KQWIPageLogin::doIdleThings(bool current)
{
    if (emailField == nullptr)
        return;
    if (current && passwordField != nullptr
        && (emailField->getAndClearReturnPressed() || passwordField->getAndClearReturnPressed()))
        reportResult(resultSignIn);
    if (focusRequested.load() != 0) {
        emailField->requestFocus();
        focusRequested.exchange(0);
    }
}

void KQWIPageLogin::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr)
        return;
    UserData& user = UserData::instance();
    const bool pressed = control->getValue() > 0.5f;
    switch (control->getTag()) {
    case tagLink:
        if (!pressed)
            return;
        for (CKQWILinkButton* button : linkButtons)
            if (button == control) {
                kq_openurl(button->url);
                return;
            }
        return;
    case tagEmail: user.username = emailField->getText().getString(); return;
    case tagPassword: user.pass = passwordField->getText().getString(); return;
    case tagSavePassword:
        if (control != savePasswordBox) {
            savePasswordBox->setValue(savePasswordBox->getValue() > 0.5f ? 0.0f : 1.0f);
            savePasswordBox->invalid();
        }
        setStayLoggedInLook(savePasswordBox->getValue() > 0.5f);
        user.savePass = savePasswordBox->getValue() > 0.5f;
        return;
    case tagStayLoggedIn:
        if (!user.savePass) {
            stayLoggedInBox->setValue(user.stayLoggedIn ? 1.0f : 0.0f);
            stayLoggedInBox->invalid();
            return;
        }
        if (control != stayLoggedInBox) {
            stayLoggedInBox->setValue(stayLoggedInBox->getValue() > 0.5f ? 0.0f : 1.0f);
            stayLoggedInBox->invalid();
        }
        user.stayLoggedIn = stayLoggedInBox->getValue() > 0.5f;
        return;
    case tagLogIn:
        if (pressed)
            reportResult(resultSignIn);
        return;
    default: return;
    }
}
