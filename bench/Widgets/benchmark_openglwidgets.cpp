// One frame of the toolkit with the week strip's eight activity tokens and a timed-choice disk,
// against the same frame without them; llvmpipe under Xvfb. A frame has 20 ms.
#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Main/projection.h"
#include "Main/widgetactivitytoken.h"
#include "Main/widgetpartialdisk.h"
#include "Main/windowtypes.h"
#include "Platform/platform.h"
#include "Toolkit/toolkit.h"
#include "scratchfolder.h"

namespace {

// Measures the time to draw one toolkit frame with 0, 1 or 8 activity tokens. Prepare() sets up
// the process once, in a fixed order: window, GL context, renderer, then the texture that needs
// the renderer. BM_Frame builds a new window tree for each run, times clearing, rendering and
// finishing, and takes the tree down again.
constexpr int theWidth = 1024;
constexpr int theHeight = 768;

// The process's window, context and toolkit with a 64 x 64 picture "bench/texture";
// false without a display.
bool Prepare()
{
    // The path stays empty until mkdtemp() succeeds, and the destructor removes nothing for an
    // empty path.
    static ScratchFolder scratch;
    // A failure is remembered like a success: set-up is not tried again, and each later run is
    // skipped.
    static const bool ready = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "bq-bench-widgets.XXXXXX").string();
        // mkdtemp() replaces the X's in place, so from here on folder holds the real name.
        if (mkdtemp(folder.data()) == nullptr)
            return false;
        scratch.path = folder;
        // Set before the platform and the toolkit start, so that whatever looks up the XDG folders
        // afterwards lands in the scratch folder.
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        if (!PlatInit() || !PlatCreateWindows("benchmark", theWidth, theHeight, nullptr) ||
            !PlatCreateContext(theWidth, theHeight, false).created)
            return false;
        CEGUI::OpenGLRenderer& renderer = CEGUI::OpenGLRenderer::create(
            CEGUI::Sizef(theWidth, theHeight), CEGUI::OpenGLRenderer::TTT_NONE);
        RenaiToolkitStart(renderer, new CEGUI::DefaultResourceProvider,
                          (folder + "/CEGUI.log").c_str());
        RenaiRegisterWindowTypes();

        glViewport(0, 0, theWidth, theHeight);
        // GL transforms the position by the modelview matrix in force at this call; moving it past
        // a matrix change would move the light.
        glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glEnable(GL_COLOR_MATERIAL);
        // Rescales normals to unit length after the modelview transform; without it, scaled
        // geometry would be lit too brightly or too darkly.
        glEnable(GL_NORMALIZE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        Switch2D();

        CEGUI::Texture& texture = renderer.createTexture("bench", CEGUI::Sizef(64, 64));
        std::vector<uint8_t> texels(64 * 64 * 4);
        // The cast keeps the low eight bits: byte 36 becomes 252, byte 37 becomes 259 - 256 = 3. A
        // row is 64 * 4 = 256 bytes, so all rows are alike, while colour and alpha change from
        // texel to texel.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(i * 7);
        texture.blitFromMemory(texels.data(), CEGUI::Rectf(0, 0, 64, 64));
        auto& image = static_cast<CEGUI::BasicImage&>(
            CEGUI::ImageManager::getSingleton().create("BasicImage", "bench/texture"));
        image.setTexture(&texture);
        image.setArea(CEGUI::Rectf(0, 0, 64, 64));
        return true;
    }();
    return ready;
}

// Position and size are fractions of the parent, with no pixel offset. URect takes edges, not a
// size, hence x + w and y + h.
CEGUI::Window* Place(CEGUI::Window* parent, CEGUI::Window* window, float x, float y, float w,
                     float h)
{
    window->setArea(CEGUI::URect(CEGUI::UDim(x, 0), CEGUI::UDim(y, 0), CEGUI::UDim(x + w, 0),
                                 CEGUI::UDim(y + h, 0)));
    parent->addChild(window);
    return window;
}

// state.range(0): the number of tokens on the screen, with a disk when there are any.
void BM_Frame(benchmark::State& state)
{
    if (!Prepare())
    {
        state.SkipWithError("no display");
        return;
    }
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* root = windows.createWindow("DefaultWindow", "screen");
    root->setArea(
        CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(root);
    if (state.range(0) >= 1)
    {
        for (int i = 0; i < state.range(0); ++i)
        {
            auto* token = static_cast<RenaiWidgetActivityToken*>(
                windows.createWindow("TavoniActivityToken", "token" + std::to_string(i)));
            // Steps of 0.1 with a width of 0.08 leave gaps of 0.02; the eighth token spans 0.75 to
            // 0.83, so all fit in the row.
            Place(root, token, 0.05f + 0.1f * i, 0.85f, 0.08f, 0.1f);
            token->setImage("bench", "texture");
            token->SetRotationAngle(20.0f * i);
        }
        auto* disk =
            static_cast<RenaiWidgetPartialDisk*>(windows.createWindow("TavoniPartialDisk", "disk"));
        Place(root, disk, 0.45f, 0.4f, 0.1f, 0.1f);
        disk->setImage("bench", "texture");
        disk->SetSweep(270.0f);
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        CEGUI::System::getSingleton().renderAllGUIContexts();
        // Waits until the drawing is done; otherwise the clock could stop with commands still
        // queued.
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Mean frame time as a share of 20 ms: 2 s over 400 frames is 5 ms each, which gives 25.
    state.counters["percent_of_20ms"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / 0.020;
    CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
    windows.destroyWindow(root);
    // destroyWindow() only puts the windows in the dead pool; this frees them, so that repeated
    // runs don't pile them up.
    windows.cleanDeadPool();
}
// The runs with 1 and 8 both hold the disk, so their difference is the cost of seven tokens alone.
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
