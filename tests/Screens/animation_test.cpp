// The story's activity animations on the sample story: the activity's own variable can suppress
// the movie, and then the result comes at once.
#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/observerregistration.h"
#include "Main/observers.h"
#include "Main/skinmanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetmovieplayer.h"
#include "Toolkit/windowhelpers.h"
#include "screensenv.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

namespace {
const char* const theAnimation = "ANIMSTUDY_OGV";
// An id that GetVariable is expected not to find, for the case of an activity whose variable is
// absent.
constexpr uint32_t theUnknownVariable = 0x0badf00d;

// Counts the results raised while it lives. The registration is declared after the count, so the
// count is already zero when the observer is registered.
class ResultCounter : public RenaiObserverGui
{
public:
    void ActivityResult() override { ++myCount; }
    int myCount = 0;
    RenaiObserverRegistration<RenaiObserverGui> myRegistration{this};
};

RenaiEngine* Engine()
{
    return RenaiEngine::GetSingleton();
}

// Runs the same animation under four combinations of event type, variable and value. The result
// comes at once in just one of them: an activity's event whose variable exists and is set.
TEST(ActivityAnimationTest, TheActivitysSkipVariableRaisesTheResultInsteadOfAMovie)
{
    ASSERT_TRUE(StartScreensEnvironment());
    ASSERT_EQ(Engine()->LoadDefaultVolatiles(), 0);
    ASSERT_FALSE(Engine()->GetActivityMap().empty());
    SerdesActivity* activity = Engine()->GetActivityMap().begin()->second;
    SerdesEvent* event = Engine()->GetEvent(activity->event);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->scalars.type, SERDES_EVENT_TYPE_ACTIVITY);
    SerdesVariable* skip = Engine()->GetVariable(activity->checkVariable);
    ASSERT_NE(skip, nullptr);
    // Loaded by hand for the player to find, and released by the DfLodFree at the end.
    ASSERT_EQ(DfLodLoad(theAnimation), 0);

    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* frame = windows.createWindow("DefaultWindow", "animationFrame");
    setRelativeArea(frame, 0.3f, 0.4f, 0.2f, 0.25f);
    CEGUI::Window* display = windows.createWindow(
        CEGUI::String(RenaiSkinManager::GetSingleton()->mySkinName) + "/StaticImage", "display");
    frame->addChild(display);

    const struct
    {
        const char* name;
        uint8_t eventType;
        bool knownVariable;
        int16_t value;
        bool plays;
    } cases[] = {
        {"activity, skip set", SERDES_EVENT_TYPE_ACTIVITY, true, 1, false},
        {"activity, skip clear", SERDES_EVENT_TYPE_ACTIVITY, true, 0, true},
        {"activity without its variable", SERDES_EVENT_TYPE_ACTIVITY, false, 1, true},
        {"not an activity's event", SERDES_EVENT_TYPE_ACTIVITY + 1, true, 1, true},
    };
    // The event, the activity and the variable belong to the engine's shared story, so what the
    // cases overwrite is kept here and put back after the loop.
    SerdesEvent* const savedEvent = Engine()->GetCurrentEvent();
    const uint8_t savedType = event->scalars.type;
    const uint32_t savedVariable = activity->checkVariable;
    const int16_t savedValue = skip->value;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        event->scalars.type = c.eventType;
        // The value is still written to the real variable. In the third case that is 1, so a movie
        // that plays shows that the lookup by id decided, not the value.
        activity->checkVariable = c.knownVariable ? savedVariable : theUnknownVariable;
        skip->value = c.value;
        Engine()->SetCurrentEvent(event);
        // A new counter for each case, made before the player so that a result raised inside
        // CmdShowAnimation is counted.
        ResultCounter results;
        {
            // The inner scope ends the player before the last check of the case: destroying it in
            // mid-movie has to leave the engine idle.
            RenaiWidgetMoviePlayer player(false);
            player.SetWindow(display);
            player.CmdShowAnimation(theAnimation);
            EXPECT_EQ(player.IsPlaying(), c.plays);
            EXPECT_EQ(Engine()->IsBusy(), c.plays);
            // Movie and result exclude each other here: a movie that has just begun has raised no
            // result yet.
            EXPECT_EQ(results.myCount, c.plays ? 0 : 1);
            EXPECT_EQ(
                RenaiAudioManager::GetSingleton()->FindAudioTaskByResource(theAnimation) != nullptr,
                c.plays);
        }
        EXPECT_FALSE(Engine()->IsBusy());
    }
    event->scalars.type = savedType;
    activity->checkVariable = savedVariable;
    skip->value = savedValue;
    Engine()->SetCurrentEvent(savedEvent);
    // The movers go before the window does, so none is left working on a destroyed window.
    RenaiWidgetMoverManager::GetSingleton()->Clear();
    windows.destroyWindow(frame);
    DfLodFree(theAnimation);
}
}  // namespace
