#include "ui/KQWIPageVSTPath.h"

#include "ui/CKQWIKickButton.h"
#include "ui/KQWIMessageBox.h"
#include "ui/KQWIResources.h"
#include "ui/KQWIUIConstants.h"
#include "ui/KQWIUIHelpers.h"
#include "catalogue/UserData.h"
#include "catalogue/WebInstallerData.h"
#include "base/KQPackage.h"
#include "base/KQWIDataHelper.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "platform/vstgui/CTextEdit.h"

using VSTGUI::CRect;

int KQWIPageVSTPath::targetPlatform() const
{
    if (data == nullptr)
        return 0;
    // With importing set, importedPlatform 3 and destinationPlatform 2, the result is 3; with
    // importing cleared it is 2. Without data it is 0.
    return data->importing ? data->importedPlatform : data->destinationPlatform;
}

std::string KQWIPageVSTPath::defaultFolder() const
{
    return KQWIDataHelper::getRootPath(locationVST2, targetPlatform(), "");
}

void KQWIPageVSTPath::storeFolder(const std::string& folder) const
{
    if (data == nullptr)
        return;
    if (data->destinationPlatform == 2)
        UserData::instance().vstpath = folder;
    else if (data->destinationPlatform == 3)
        UserData::instance().vst32path = folder;
}

void KQWIPageVSTPath::setupPage()
{
    const double width = getViewSize().getWidth();
    setBackgroundColor(uiColorTable[4]);
    auto* logo = new VSTGUI::CViewContainer(resources->logoRect);
    logo->setBackground(resources->logoBitmap);
    addView(logo);

    struct Line
    {
        const char* text;
        int font;
        CRect rect;
    };
    const Line lines[] = {
        {"VST2.4 PATH", 15, headerRect},
        {"Select the destination folder for the VST2.4 version of your plugins.", 2, CRect(0, 96, width, 116)},
        {"To continue, click Install. If you would like to select a different folder, click Browse.", 2,
         CRect(0, 116, width, 136)},
    };
    for (const Line& line : lines)
        addView(createTextLabel(line.rect, line.text, uiColorTable[8], uiColorTable[10], VSTGUI::kCenterText,
                                resources->fonts[line.font], uiColorTable[10]));

    // The field starts empty because its text depends on data, which is read when the page is
    // shown.
    pathField = new VSTGUI::CTextEdit(CRect(437, 173, 766, 208), this, tagPathField, "", nullptr, 0);
    pathField->setBackColor(uiColorTable[6]);
    pathField->setFontColor(uiColorTable[4]);
    pathField->setFont(resources->fonts[19]);
    pathField->setFrameWidth(0);
    pathField->setHoriAlign(VSTGUI::kLeftText);
    pathField->setTextInset(VSTGUI::CPoint(10, 0));
    addView(pathField);

    new CKQWIKickButton(CRect(334, 173, 438, 209), this, tagBrowse, "Browse", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(663, 238, 767, 274), this, tagInstall, "Install", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    new CKQWIKickButton(CRect(663, 281, 767, 317), this, tagGoBack, "Go Back", this, VSTGUI::kCenterText,
                        resources->fonts[14], true);
    setVisible(false);
}

void KQWIPageVSTPath::setVisible(bool show)
{
    // Filling the field on each showing picks up a platform chosen after the page was built. The
    // null check covers a call before the first setupPage, and hiding leaves the text alone.
    if (show && pathField != nullptr)
        pathField->setText(defaultFolder());
    KQWIPageBase::setVisible(show);
}

void KQWIPageVSTPath::valueChanged(VSTGUI::CControl* control)
{
    if (control == nullptr)
        return;
    const bool pressed = control->getValue() > 0.5f;
    switch (control->getTag()) {
    case tagPathField:
        if (control == pathField)
            storeFolder(pathField->getText().getString());
        return;
    case tagBrowse: {
        if (!pressed)
            return;
        VSTGUI::CNewFileSelector* selector =
            VSTGUI::CNewFileSelector::create(getFrame(), VSTGUI::CNewFileSelector::kSelectDirectory);
        if (selector == nullptr)
            return;
        selector->setTitle("Select VST Destination Directory");
        selector->setInitialDirectory(defaultFolder());
        if (selector->runModal() && selector->getNumSelectedFiles() > 0) {
            const std::string folder = selector->getSelectedFile(0);
            storeFolder(folder);
            if (pathField != nullptr) {
                pathField->setText(folder);
                pathField->invalid();
            }
        }
        selector->forget();
        return;
    }
    case tagInstall:
        if (pressed)
            reportResult(resultInstall);
        return;
    case tagGoBack:
        if (pressed
            && KQWIMessageBox(parentHandle, "?", "When you go back the last downloaded data will be lost.", 1) == 1)
            reportResult(resultGoBack);
        return;
    default: return;
    }
}
