#include "Main/widgetmodal.h"

void RenaiWidgetModal::Show(CloseCallback closeCallback, void* data)
{
    myCloseCallback = closeCallback;
    myCloseData = data;
}

void RenaiWidgetModal::Hide()
{
    if (myCloseCallback == nullptr)
        return;
    // Cleared before the call, so a callback that opens the pop-up again keeps its new callback.
    CloseCallback callback = myCloseCallback;
    myCloseCallback = nullptr;
    callback(myCloseData);
}
