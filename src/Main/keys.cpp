/*
 * Asks CEGUI's default GUI context for Shift, answering false before the CEGUI system exists.
 */
#include "Main/keys.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>

bool isShiftHeld()
{
    const CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr &&
           system->getDefaultGUIContext().getSystemKeys().isPressed(CEGUI::SystemKeys::Shift);
}
