#include "Main/windowtypes.h"

#include "Main/widgetactivitytoken.h"
#include "Main/widgetpartialdisk.h"
#include "Toolkit/toolkit.h"

void RenaiRegisterWindowTypes()
{
    RenaiRegisterWindowType<RenaiWidgetActivityToken>();
    RenaiRegisterWindowType<RenaiWidgetPartialDisk>();
}
