#include "ui/KQWIPageBase.h"

KQWIPageBase::KQWIPageBase(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                           KQWIResources* resources, void* parentHandle)
    : CViewContainer(rect), resources(resources), editorListener(editorListener), pageId(pageId),
      parentHandle(parentHandle)
{
}

void KQWIPageBase::valueChanged(VSTGUI::CControl*) {}

void KQWIPageBase::setupPage() {}

void KQWIPageBase::stopWorkers() {}

int32_t KQWIPageBase::onKeyDown(VstKeyCode& keyCode)
{
    return CView::onKeyDown(keyCode);
}

int32_t KQWIPageBase::onKeyUp(VstKeyCode& keyCode)
{
    return CView::onKeyUp(keyCode);
}

void KQWIPageBase::setResultCallback(ResultCallback callback, void* context)
{
    resultCallback = callback;
    callbackContext = context;
}

void KQWIPageBase::reportResult(int result)
{
    if (resultCallback == nullptr || callbackContext == nullptr)
        return;
    int id = pageId;
    resultCallback(callbackContext, id, result);
}
