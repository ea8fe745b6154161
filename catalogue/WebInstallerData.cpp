#include "catalogue/WebInstallerData.h"

#include "base/KQWIDataHelper.h"

WebInstallerData::WebInstallerData(VSTGUI::CFrame* editorFrame, void* parentView)
    : parent(parentView)
    , frame(editorFrame)
    , destinationPlatform(KQWIDataHelper::getSystemOS(true))
{
}
