#include "Toolkit/framechange.h"

#include <CEGUI/Element.h>
#include <CEGUI/GlobalEventSet.h>
#include <CEGUI/Window.h>

#include <atomic>

namespace {
// Movie frames and pictures can be loaded off the main thread.
std::atomic<bool> theFrameChanged{true};
int theCustomDraws = 0;

bool OnToolkitChange(const CEGUI::EventArgs&)
{
    theFrameChanged.store(true, std::memory_order_relaxed);
    return false;
}
}  // namespace

void RenaiMarkFrameChanged()
{
    theFrameChanged.store(true, std::memory_order_relaxed);
}

bool RenaiTakeFrameChanged()
{
    return theFrameChanged.exchange(false, std::memory_order_relaxed);
}

void RenaiCountCustomDraw()
{
    ++theCustomDraws;
}

int RenaiTakeCustomDrawCount()
{
    const int count = theCustomDraws;
    theCustomDraws = 0;
    return count;
}

void RenaiWatchToolkitChanges()
{
    // A window's events are fired under the namespace of the class that fires them: geometry
    // events under Element's, the rest under Window's.
    static const CEGUI::String events[] = {
        CEGUI::Window::EventInvalidated,
        CEGUI::Element::EventMoved,
        CEGUI::Element::EventSized,
        CEGUI::Element::EventRotated,
        CEGUI::Element::EventChildAdded,
        CEGUI::Element::EventChildRemoved,
        CEGUI::Element::EventZOrderChanged,
        CEGUI::Window::EventShown,
        CEGUI::Window::EventHidden,
        CEGUI::Window::EventAlphaChanged,
        CEGUI::Window::EventDestructionStarted,
    };
    CEGUI::GlobalEventSet& global = CEGUI::GlobalEventSet::getSingleton();
    for (const CEGUI::String& event : events)
    {
        for (const CEGUI::String& space :
             {CEGUI::Element::EventNamespace, CEGUI::Window::EventNamespace})
            global.subscribeEvent(space + "/" + event, CEGUI::Event::Subscriber(&OnToolkitChange));
    }
    theFrameChanged.store(true, std::memory_order_relaxed);
}
