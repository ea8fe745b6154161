#include "ui/KQWIPageBase.h"

KQWIPageBase::KQWIPageBase(VSTGUI::IControlListener* editorListener, const VSTGUI::CRect& rect, int pageId,
                           KQWIResources* resources, void* parentHandle)
    : CViewContainer(rect)
    , resources(resources)
    , editorListener(editorListener)
    , pageId(pageId)
    , parentHandle(parentHandle)
    , mainThread(std::this_thread::get_id())
{}

void KQWIPageBase::valueChanged(VSTGUI::CControl*) {}

void KQWIPageBase::setupPage() {}

void KQWIPageBase::stopWorkers() {}

bool KQWIPageBase::stopAndWaitForWorkers(uint32_t milliseconds)
{
    stopWorkers();
    if (milliseconds == UINT32_MAX) {
        workers.wait();
        return true;
    }
    return workers.waitFor(milliseconds);
}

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
    std::lock_guard<std::mutex> guard(reportMutex);
    resultCallback = callback;
    callbackContext = context;
}

void KQWIPageBase::reportResult(int result)
{
    std::unique_lock<std::mutex> lock(reportMutex);
    const ResultCallback callback = resultCallback;
    void* context = callbackContext;
    if (callback == nullptr || context == nullptr)
        return;
    // On the main thread the callback runs the state machine, which may free this very page.
    if (std::this_thread::get_id() == mainThread)
        lock.unlock();
    int id = pageId;
    callback(context, id, result);
}
