/*
 * Registers each client window class with the toolkit; a new class needs its own line here.
 */
#include "Main/windowtypes.h"

#include "Main/decal.h"
#include "Main/widgetactivitytoken.h"
#include "Main/widgetpartialdisk.h"
#include "Toolkit/toolkit.h"

void RenaiRegisterWindowTypes()
{
    RenaiRegisterWindowType<RenaiDecal>();
    RenaiRegisterWindowType<RenaiWidgetActivityToken>();
    RenaiRegisterWindowType<RenaiWidgetPartialDisk>();
}
