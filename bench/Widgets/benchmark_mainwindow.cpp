// The game screen's cost per tick during an event: the dolls', the screen's own (engine, text
// box, widgets) and the movers' share of one tick, on the headless game with the real skin and
// the sample story. Each round begins a story event (its token flies in, the strip leaves), the
// angel's doll stands on screen and a line types out; after 400 ticks the event ends and the
// next round begins. The doll is loaded once, before the first round, as the game keeps it
// between events: the rounds measure ticks, not loading.
#include "headlessbench.h"

#include "Main/engine.h"
#include "Main/paperdollmanager.h"
#include "Main/particlemanager.h"
#include "Main/screenmainwindow.h"
#include "Main/screenmanager.h"
#include "Main/storyids.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgetpaperdoll.h"

#include <CEGUI/CEGUI.h>
#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t kAngel = 0x090aae6b;
constexpr int kRoundTicks = 400;

void BeginRound(RenaiScreenMainWindow& screen, SerdesEvent* event)
{
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    engine->SetCurrentEvent(event);
    screen.EventBegin(event->id);
    RenaiWidgetPaperDoll* angel = RenaiPaperDollManager::GetSingleton()->GetPaperDoll(kAngel, 0);
    angel->SetPosition(30, false);
    screen.GetTextBox().CmdSayText(
        kAngel, "Angel",
        "Each week, pick activities on the left. The buttons on the right open your map, "
        "calendar and phone. Call me with the angel button whenever you like!",
        "");
    angel->CmdSayText(kAngel, "Angel", "Each week, pick activities on the left.", "");
}

void EndRound(RenaiScreenMainWindow& screen, SerdesEvent* event)
{
    screen.GetTextBox().Reset();
    screen.EventEnd(event->id);
    RenaiEngine::GetSingleton()->SetCurrentEvent(nullptr);
    RenaiWidgetMoverManager::GetSingleton()->Clear();
}

void BM_GameScreenTickDuringAnEvent(benchmark::State& state)
{
    if (!StartHeadlessBench())
    {
        state.SkipWithError("the headless game did not start");
        return;
    }
    RenaiScreenManager* screens = RenaiScreenManager::GetSingleton();
    if (screens->Get("MainWindow") == nullptr)
        screens->RegisterScreen("MainWindow", 3);
    auto* screen = static_cast<RenaiScreenMainWindow*>(screens->Get("MainWindow"));
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(screen->GetWindow());
    screen->Show();
    RenaiEngine::GetSingleton()->GetVariable(story::kAngelOutfit1)->value = 1;
    // A story event that flies its token: the angel's, as type 1.
    SerdesEvent* event = RenaiEngine::GetSingleton()->GetEvent(RENAI_ANGEL_EVENT);
    event->scalars.type = 1;
    RenaiPaperDollManager::GetSingleton()->GetPaperDoll(kAngel, 0);
    int tick = 0;
    for (auto _ : state)
    {
        if (tick++ % kRoundTicks == 0)
        {
            state.PauseTiming();
            if (tick > 1)
                EndRound(*screen, event);
            BeginRound(*screen, event);
            state.ResumeTiming();
        }
        RenaiPaperDollManager::GetSingleton()->Tick();
        screen->Tick();
        RenaiWidgetMoverManager::GetSingleton()->Tick();
    }
    EndRound(*screen, event);
    RenaiPaperDollManager::GetSingleton()->Reset();
    screen->Hide();
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
    // The screen's mouse trail goes with the screen, the other particles after it.
    screens->UnregisterScreen("MainWindow");
    RenaiParticleManager::GetSingleton()->Clear();
}
BENCHMARK(BM_GameScreenTickDuringAnEvent)->MinTime(3.0);

}  // namespace
