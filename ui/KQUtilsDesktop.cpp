#include "ui/KQUtilsDesktop.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Workspace.h"

bool kq_openurl(const char* url)
{
    return Workspace::openURL(url);
}

bool kq_message(const void*, const char* title, const char* text)
{
    return Alert::runInformational(title, text);
}
