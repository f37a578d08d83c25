// The reveal's cost per tick: one step of typing (with the word-wrap guard's line counts) on a
// line that fills the console's twelve lines, on the headless game with the real skin.
#include "headlessbench.h"

#include "Main/config.h"
#include "Main/particlemanager.h"
#include "Main/widgetmovermanager.h"
#include "Main/widgettextbox.h"

#include <CEGUI/CEGUI.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times the text box's Tick() while a long line types out. Whenever no characters are left, the
// loop stops the clock, resets the box, says the line again and runs the movers after both steps,
// so that their work stays out of the measurement.
constexpr uint32_t kAngel = 0x090aae6b;

// Whole sentences of 77 characters are added until 480 is reached: seven of them, 539 characters.
std::string LongLine()
{
    std::string line;
    while (line.size() < 480)
        line += "Every word of this line is typed out one character at a time, wrapping well. ";
    return line;
}

void Settle()
{
    RenaiWidgetMoverManager* movers = RenaiWidgetMoverManager::GetSingleton();
    // The limit of 500 ticks keeps a mover that never finishes from hanging the benchmark.
    for (int i = 0; i < 500 && !movers->IsEmpty(); ++i)
        movers->Tick();
}

void BM_RevealTick(benchmark::State& state)
{
    if (!StartHeadlessBench())
    {
        state.SkipWithError("the headless game did not start");
        return;
    }
    CEGUI::Window* root = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(root);
    RenaiConfig::GetSingleton()->SetInt("TextBoxScrollSpeed", 2);
    RenaiConfig::GetSingleton()->SetBool("TextBoxScrollAuto", false);
    {
        // The inner scope destroys the box before the root window that its own window was added
        // to.
        RenaiWidgetTextBox box;
        root->addChild(box.GetWindow());
        const std::string line = LongLine();
        for (auto _ : state)
        {
            if (box.GetCharsLeft() <= 0.0f)
            {
                state.PauseTiming();
                box.Reset();
                Settle();
                box.CmdSayText(kAngel, "Angel", line.c_str(), "");
                Settle();
                state.ResumeTiming();
            }
            box.Tick();
        }
        box.Reset();
        RenaiWidgetMoverManager::GetSingleton()->Clear();
        RenaiParticleManager::GetSingleton()->Clear();  // the slides' trails
    }
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
    CEGUI::WindowManager::getSingleton().destroyWindow(root);
}
BENCHMARK(BM_RevealTick);

}  // namespace
