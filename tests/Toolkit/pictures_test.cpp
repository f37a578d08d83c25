// The skin's pictures on the game's renderer (Xvfb + Mesa): each is decoded and uploaded the first
// time something draws it, draws as it would have drawn loaded at start, and a picture that fails
// to decode then is logged and draws nothing. Frames go into a framebuffer object.
#include "glsurface.h"
#include "Toolkit/framerenderer.h"
#include "Toolkit/targa.h"
#include "Toolkit/texture.h"
#include "Toolkit/toolkit.h"

#include <CEGUI/RendererModules/OpenGL/Texture.h>
#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int theSize = 256;
const char* const theScheme = "datafiles/tavoni/schemes/skin.scheme";
const char* const theImagesets = "datafiles/tavoni/imagesets/";

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file's pixels as the toolkit uploads them: RGBA, top row first.
std::vector<uint8_t> DecodedFile(const fs::path& path)
{
    const std::vector<uint8_t> file = ReadFile(path);
    TargaImage image;
    EXPECT_TRUE(TargaDecode(file.data(), file.size(), image)) << path;
    EXPECT_EQ(image.channels, 4u);
    return image.pixels;
}

// Whether any pixel of RGBA bytes has colour.
bool AnyColour(const std::vector<uint8_t>& pixels)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0)
            return true;
    return false;
}

// Width of what GL holds for the texture: 0 while nothing was uploaded. Asked of GL directly, so
// asking loads nothing.
GLint UploadedWidth(const CEGUI::Texture& texture)
{
    GLint width = -1;
    glBindTexture(GL_TEXTURE_2D,
                  static_cast<const CEGUI::OpenGLTexture&>(texture).getOpenGLTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    return width;
}

class PicturesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NO_FATAL_FAILURE(myGL.Open("pictures test", theSize, theSize));
    }

    static void TearDownTestSuite() { myGL.Close(); }

    void SetUp() override
    {
        ASSERT_NE(myGL.context, nullptr);
        myPreviousFolder = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "bq-pictures.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        myScratch = pattern;
        myLog = myScratch / "CEGUI.log";
    }

    void TearDown() override
    {
        if (myRenderer)
        {
            CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(nullptr);
            RenaiToolkitStop();
            delete myProvider;
            CEGUI::OpenGLRenderer::destroy(*myRenderer);
            myTarget.Delete();
        }
        fs::current_path(myPreviousFolder);
        std::error_code ignored;
        fs::remove_all(myScratch, ignored);
    }

    // The toolkit as the game starts it, run from the given content folder.
    void Start(const fs::path& folder)
    {
        fs::current_path(folder);
        myRenderer = &RenaiFrameRenderer::Create(CEGUI::Sizef(theSize, theSize), true);
        ASSERT_NO_FATAL_FAILURE(myTarget.Create(theSize, theSize));
        myProvider = new CEGUI::DefaultResourceProvider;
        RenaiToolkitStart(*myRenderer, myProvider, myLog.string());
    }

    // A copy of the skin to break pictures in.
    fs::path CopySkin()
    {
        const fs::path copy = myScratch / "content";
        fs::create_directories(copy / "datafiles");
        fs::copy(fs::path(BQ_BINARY_DIR) / "content/datafiles/tavoni", copy / "datafiles/tavoni",
                 fs::copy_options::recursive);
        return copy;
    }

    // The texture of every imageset, by name: the imageset's name is its texture's.
    std::map<std::string, CEGUI::Texture*> SkinTextures() const
    {
        std::map<std::string, CEGUI::Texture*> textures;
        auto images = CEGUI::ImageManager::getSingleton().getIterator();
        for (; !images.isAtEnd(); ++images)
        {
            const std::string name = images.getCurrentKey().c_str();
            const std::string imageset = name.substr(0, name.find('/'));
            if (myRenderer->isTextureDefined(imageset))
                textures[imageset] = &myRenderer->getTexture(imageset);
        }
        return textures;
    }

    // A window showing the image at its own size in the top-left corner.
    CEGUI::Window* ShowImage(const char* image, const CEGUI::Sizef& size)
    {
        CEGUI::Window* root = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
        CEGUI::System::getSingleton().getDefaultGUIContext().setRootWindow(root);
        CEGUI::Window* window =
            CEGUI::WindowManager::getSingleton().createWindow("tavoni/StaticImage");
        window->setArea(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, size.d_width),
                        CEGUI::UDim(0, size.d_height));
        window->setProperty("Image", image);
        root->addChild(window);
        return window;
    }

    // Draws a frame on black and reads the top-left w x h pixels back as RGBA.
    std::vector<uint8_t> Frame(int w, int h) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, myTarget.framebuffer);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        CEGUI::System::getSingleton().renderAllGUIContexts();
        std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
        glReadPixels(0, theSize - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    int LogLinesWith(const std::string& text) const
    {
        std::ifstream in(myLog);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    static inline TestGLWindow myGL;
    fs::path myPreviousFolder;
    fs::path myScratch;
    fs::path myLog;
    CEGUI::OpenGLRenderer* myRenderer = nullptr;
    CEGUI::ResourceProvider* myProvider = nullptr;
    TestFramebuffer myTarget;
};

TEST_F(PicturesTest, APictureIsUploadedWhenFirstDrawnAndDrawsAsOneLoadedAtStart)
{
    Start(fs::path(BQ_BINARY_DIR) / "content");
    CEGUI::SchemeManager::getSingleton().createFromFile(theScheme);
    const std::map<std::string, CEGUI::Texture*> textures = SkinTextures();
    ASSERT_GE(textures.size(), 30u);
    for (const auto& [name, texture] : textures)
    {
        EXPECT_EQ(UploadedWidth(*texture), 0) << name;
        // Sizes are known from the start: layouts and images measure against them.
        EXPECT_GT(texture->getOriginalDataSize().d_width, 0.0f) << name;
    }
    CEGUI::Texture& buttons = *textures.at("buttons");
    EXPECT_EQ(buttons.getOriginalDataSize(), CEGUI::Sizef(256, 64));

    // buttons/NewStarburst: 32 x 32 at (1, 1) of the picture.
    ShowImage("buttons/NewStarburst", CEGUI::Sizef(32, 32));
    const std::vector<uint8_t> first = Frame(32, 32);
    EXPECT_EQ(UploadedWidth(buttons), 256);
    for (const auto& [name, texture] : textures)
        if (texture != &buttons)
        {
            EXPECT_EQ(UploadedWidth(*texture), 0) << name;
        }
    EXPECT_TRUE(AnyColour(first));
    EXPECT_EQ(Frame(32, 32), first);

    // The same image on a texture loaded at start draws the same pixels.
    CEGUI::Texture& atStart = myRenderer->CEGUI::OpenGLRendererBase::createTexture(
        "buttonsAtStart", std::string(theImagesets) + "buttons.tga", "");
    EXPECT_EQ(UploadedWidth(atStart), 256);
    auto& image = static_cast<CEGUI::BasicImage&>(
        CEGUI::ImageManager::getSingleton().create("BasicImage", "buttonsAtStart/NewStarburst"));
    image.setTexture(&atStart);
    image.setArea(CEGUI::Rectf(1, 1, 33, 33));
    ShowImage("buttonsAtStart/NewStarburst", CEGUI::Sizef(32, 32));
    EXPECT_EQ(Frame(32, 32), first);

    // Our own GL use of a texture sees the picture too, drawn or not.
    EXPECT_EQ(RenaiTextureBuffer(*textures.at("statbox")).getBuffer(),
              DecodedFile(std::string(theImagesets) + "statbox.tga"));
    EXPECT_NE(OpenGLTextureName(*textures.at("phone")), 0u);
    EXPECT_EQ(UploadedWidth(*textures.at("phone")), 256);
    EXPECT_EQ(UploadedWidth(*textures.at("map")), 0);
}

// A picture whose size cannot be read still fails the skin at start; one that reads but fails to
// decode when first drawn is logged once and draws nothing.
TEST_F(PicturesTest, ABrokenPictureFailsAtStartOrDrawsNothing)
{
    const fs::path content = CopySkin();
    const fs::path picture = content / theImagesets / "buttons.tga";
    std::vector<uint8_t> file = ReadFile(picture);
    ASSERT_GT(file.size(), 18u);

    // Run-length coded, 256 x 64: a raw packet of 128 pixels, then one-pixel raw packets until
    // the file ends, short of the picture's 16384 pixels but long enough for its size to read.
    file.resize(18);
    file[2] = 10;
    file.push_back(0x7f);
    file.resize(18 + 640, 0);
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    Start(content);
    ASSERT_NO_THROW(CEGUI::SchemeManager::getSingleton().createFromFile(theScheme));
    ShowImage("buttons/NewStarburst", CEGUI::Sizef(32, 32));
    const std::string error = "Could not load the picture 'datafiles/tavoni/imagesets/buttons.tga'";
    EXPECT_EQ(LogLinesWith(error), 0);
    EXPECT_FALSE(AnyColour(Frame(32, 32)));
    EXPECT_EQ(LogLinesWith(error), 1);
    // Drawn again, and by another window: no second try, no second line.
    ShowImage("buttons/NewStarburst", CEGUI::Sizef(32, 32));
    EXPECT_FALSE(AnyColour(Frame(32, 32)));
    EXPECT_EQ(LogLinesWith(error), 1);
}

TEST_F(PicturesTest, APictureWhoseSizeCannotBeReadFailsTheSkinAtStart)
{
    const fs::path content = CopySkin();
    std::ofstream(content / theImagesets / "buttons.tga", std::ios::binary).write("\0\0\2\0\0", 5);
    Start(content);
    EXPECT_THROW(CEGUI::SchemeManager::getSingleton().createFromFile(theScheme), CEGUI::Exception);
}

}  // namespace
