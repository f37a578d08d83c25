// Pixel tests on the OpenGL renderer (Xvfb + Mesa): custom draws in window order, texture
// read-back and power-of-two textures. The GL context comes from SDL2 directly; frames are drawn
// into a framebuffer object, so other windows on the shared display cannot hide pixels.
#include "Toolkit/customdraw.h"
#include "Toolkit/texture.h"
#include "Toolkit/toolkit.h"

#include <CEGUI/RendererModules/OpenGL/GLRenderer.h>
#include <CEGUI/CEGUI.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int theSize = 128;

struct Square
{
    float red, green, blue;
    CEGUI::Window* window = nullptr;
    int draws = 0;
};

// Fills the window's pixel rectangle with its colour, in whatever GL state the toolkit left.
void DrawSquare(void* data)
{
    auto* square = static_cast<Square*>(data);
    ++square->draws;
    const CEGUI::Rectf r = square->window->getUnclippedOuterRect().get();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, theSize, theSize, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(square->red, square->green, square->blue);
    glRectf(r.left(), r.top(), r.right(), r.bottom());
}

// One window, context and renderer for the whole suite: creating and dropping GL contexts over
// and over on the shared display is not what the game does, and each test only needs a fresh
// root window.
class RenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        myWindow = SDL_CreateWindow("render test", 0, 0, theSize, theSize,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(myWindow, nullptr) << SDL_GetError();
        myContext = SDL_GL_CreateContext(myWindow);
        ASSERT_NE(myContext, nullptr) << SDL_GetError();
        myLog = (std::filesystem::temp_directory_path() /
                 ("bq-render-" + std::to_string(getpid()) + ".log"))
                    .string();
        myRenderer = &CEGUI::OpenGLRenderer::create(CEGUI::Sizef(theSize, theSize),
                                                    CEGUI::OpenGLRenderer::TTT_NONE);
        glGenRenderbuffers(1, &myColourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, myColourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, theSize, theSize);
        glGenFramebuffers(1, &myFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, myFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  myColourBuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        myProvider = new CEGUI::DefaultResourceProvider;
        RenaiToolkitStart(*myRenderer, myProvider, myLog.c_str());
    }

    static void TearDownTestSuite()
    {
        if (myRenderer)
        {
            RenaiToolkitStop();
            delete myProvider;
            CEGUI::OpenGLRenderer::destroy(*myRenderer);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &myFramebuffer);
            glDeleteRenderbuffers(1, &myColourBuffer);
            std::remove(myLog.c_str());
        }
        if (myContext)
        {
            SDL_GL_DeleteContext(myContext);
        }
        if (myWindow)
        {
            SDL_DestroyWindow(myWindow);
        }
        SDL_Quit();
    }

    void SetUp() override
    {
        ASSERT_NE(myRenderer, nullptr);
        myRoot = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "root");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(myRoot);
    }

    void TearDown() override
    {
        if (myRoot)
        {
            CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
            CEGUI::WindowManager::getSingleton().destroyWindow(myRoot);
            CEGUI::WindowManager::getSingleton().cleanDeadPool();
        }
    }

    RenaiCustomDrawWindow* AddSquare(Square& square, const char* name, float x, float y)
    {
        auto* window = static_cast<RenaiCustomDrawWindow*>(
            CEGUI::WindowManager::getSingleton().createWindow("RenaiCustomDrawWindow", name));
        window->setArea(CEGUI::UDim(0, x), CEGUI::UDim(0, y), CEGUI::UDim(0, 64),
                        CEGUI::UDim(0, 64));
        square.window = window;
        window->setCustomDraw(DrawSquare, &square);
        myRoot->addChild(window);
        return window;
    }

    static void Frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, myFramebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CEGUI::System::getSingleton().renderAllGUIContexts();
    }

    // Pixel at (x, y) from the top-left, as RGB bytes.
    static std::array<int, 3> Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, theSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static inline SDL_Window* myWindow = nullptr;
    static inline SDL_GLContext myContext = nullptr;
    static inline GLuint myFramebuffer = 0;
    static inline GLuint myColourBuffer = 0;
    static inline CEGUI::OpenGLRenderer* myRenderer = nullptr;
    static inline CEGUI::ResourceProvider* myProvider = nullptr;
    static inline std::string myLog;
    CEGUI::Window* myRoot = nullptr;
};

TEST_F(RenderTest, CustomDrawsFollowWindowOrderOnEveryFrame)
{
    Square red{1, 0, 0}, blue{0, 0, 1};
    RenaiCustomDrawWindow* first = AddSquare(red, "red", 10, 10);
    AddSquare(blue, "blue", 40, 40);

    Frame();
    EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{0, 0, 255}));  // overlap: the later window on top
    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(Pixel(5, 120), (std::array<int, 3>{0, 0, 0}));

    first->moveToFront();
    Frame();
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));

    // Nothing changes: the toolkit redraws its cached queue, and the draws still run each frame.
    const int before = red.draws;
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_EQ(red.draws, before + 3);
    EXPECT_EQ(blue.draws, before + 3);
    EXPECT_EQ(Pixel(60, 60), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(RenderTest, TexturesReadBackAsRgbaTopRowFirst)
{
    // 2 x 2, 24 bits, bottom row first: bottom = blue, white; top = red, green.
    const unsigned char tga[] = {0, 0,  2, 0,   0, 0, 0,   0,   0,   0, 0, 0,   2, 0,   2,
                                 0, 24, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
    const std::string path = myLog + ".tga";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga), sizeof tga);
    CEGUI::Texture& texture = myRenderer->createTexture("picture", path, "");
    std::remove(path.c_str());

    RenaiTextureBuffer pixels(texture);
    ASSERT_EQ(pixels.getWidth(), 2u);
    const std::vector<uint8_t> expected = {255, 0, 0,   255, 0,   255, 0,   255,
                                           0,   0, 255, 255, 255, 255, 255, 255};
    const std::vector<uint8_t>& first = pixels.getBuffer();
    EXPECT_EQ(first, expected);

    // Once grabbed the buffer is kept: a later change to the texture is not read again.
    const uint8_t black[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    texture.blitFromMemory(black, CEGUI::Rectf(0, 0, 2, 2));
    const std::vector<uint8_t>& second = pixels.getBuffer();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second, expected);
    EXPECT_EQ(RenaiTextureBuffer(texture).getBuffer()[0], 0);
}

TEST_F(RenderTest, SizedTexturesArePowersOfTwo)
{
    EXPECT_EQ(createTexture(*myRenderer, "movie", 600.0f).getSize(), CEGUI::Sizef(1024, 1024));
    EXPECT_EQ(createTexture(*myRenderer, "exact", 512.0f).getSize(), CEGUI::Sizef(512, 512));
}

}  // namespace
