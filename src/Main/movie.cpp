/*
 * Plays a movie by copying its decoded frames into a CEGUI texture that a window shows through a
 * named image. The constructor opens the video, builds texture and image, hands the image to the
 * window, then starts playback and joins the audio manager's list. After that the owner calls
 * Update repeatedly, and each new frame goes through LoadFromMemory. The texture is either fitted
 * to the frame or a larger square filled through a staging buffer, depending on the graphics
 * capabilities.
 */
#include "Main/movie.h"

#include "Main/audiomanager.h"
#include "Main/clientrandom.h"
#include "Main/graphicscaps.h"
#include "Main/logger.h"
#include "Toolkit/framechange.h"
#include "Toolkit/texture.h"
#include "Utilities/assertion.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <CEGUI/Texture.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr int theNameLength = 10;

// Ten random lower-case letters that no texture or image uses yet.
CEGUI::String UniqueName(const CEGUI::Renderer& renderer)
{
    // Tries again until both the texture name and the "name/name" image name are free, since the
    // constructor creates one of each.
    for (;;)
    {
        CEGUI::String name;
        for (int i = 0; i < theNameLength; ++i)
            name += static_cast<char>('a' + RenaiRandom() % 26);
        if (!renderer.isTextureDefined(name) &&
            !CEGUI::ImageManager::getSingleton().isDefined(name + "/" + name))
            return name;
    }
}
}  // namespace

RenaiMovie::RenaiMovie(const char* movieName, CEGUI::Window* display)
    : RenaiAudioTaskDummy(TYPE_BGM, movieName), myDisplay(display)
{
    RENAI_ASSERT(display);
    CEGUI::Renderer& renderer = *CEGUI::System::getSingleton().getRenderer();
    const CEGUI::String name = UniqueName(renderer);
    myImageName = name + "/" + name;

    myVideo = DfVideoAlloc(movieName);
    myFrameWidth = DfVideoGetWidth(myVideo);
    myFrameHeight = DfVideoGetHeight(myVideo);
    const int side = std::max(myFrameWidth, myFrameHeight);
    if (RenaiGraphicsCaps::GetSingleton()->myNpotTextures)
        myTextureSize = side;
    else
    {
        myTextureSize = static_cast<int>(NextPowerOfTwo(static_cast<float>(std::max(side, 2))));
        // Four bytes per pixel, widened before multiplying so the product is not computed in int.
        // A 640 by 480 frame in a square of side 1024 needs 1024 * 1024 * 4 = 4194304 bytes.
        myStagingSize = static_cast<size_t>(myTextureSize) * myTextureSize * 4;
        myStaging.reset(new (std::nothrow) std::uint8_t[myStagingSize]);
        // Frames overwrite only their own corner of the buffer, so the padding around them stays
        // opaque white.
        if (myStaging)
            std::memset(myStaging.get(), 0xFF, myStagingSize);
        else
        {
            myStagingSize = 0;
            RenaiLogger::GetSingleton()->Fatal("Could not allocate memory for movie.");
        }
    }

    myTexture = &createTexture(renderer, name, static_cast<float>(myTextureSize));
    auto& image = static_cast<CEGUI::BasicImage&>(
        CEGUI::ImageManager::getSingleton().create("BasicImage", myImageName));
    image.setTexture(myTexture);
    // The area is in pixels and covers just the frame, which keeps the padding of a larger texture
    // out of view.
    image.setArea(
        CEGUI::Rectf(0, 0, static_cast<float>(myFrameWidth), static_cast<float>(myFrameHeight)));
    image.setOffset(CEGUI::Vector2f(0, 0));
    image.setAutoScaled(CEGUI::ASM_Disabled);
    // The window looks the image up by name, so it must already be defined.
    myDisplay->setProperty("Image", myImageName);

    LoadFromMemory();
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    DfVideoStart(myVideo, audio->GetEffectiveVolume(TYPE_BGM));
    audio->AddDummy(this);
    // During construction the virtual LoadFromMemory inside Update runs this class's version, not
    // an override's.
    Update();
}

RenaiMovie::~RenaiMovie()
{
    // Leaves the list before the video is freed, so no volume change can reach a freed stream. The
    // manager may already be gone.
    if (RenaiAudioManager* audio = RenaiAudioManager::GetSingleton())
        audio->RemoveDummy(this);
    DfVideoStop(myVideo);
    DfVideoFree(myVideo);
    // The window would keep pointing at the image.
    if (CEGUI::WindowManager::getSingleton().isAlive(myDisplay) &&
        myDisplay->getProperty("Image") == myImageName)
        myDisplay->setProperty("Image", "");
    // The image refers to the texture, so it goes first.
    CEGUI::ImageManager::getSingleton().destroy(myImageName);
    CEGUI::System::getSingleton().getRenderer()->destroyTexture(*myTexture);
}

// Frames advance through Update, not through the task list.
void RenaiMovie::Tick()
{}

void RenaiMovie::SetVolume(unsigned char volume)
{
    DfVideoSetVolume(myVideo, volume);
}

bool RenaiMovie::Update()
{
    // On false nothing is uploaded, so the texture keeps the last frame.
    if (myVideo == nullptr || DfVideoAdvance(myVideo, 0) != 0)
        return false;
    if (DfVideoIsFrameUpdated(myVideo))
    {
        // Set only here and never cleared; the constructor's direct upload does not count as a
        // first frame.
        myGotFirstFrame = true;
        LoadFromMemory();
    }
    return true;
}

double RenaiMovie::Length() const
{
    return DfVideoGetLength(myVideo);
}

void RenaiMovie::LoadFromMemory()
{
    DfBitmap frame = DfVideoGetBitmap(myVideo);
    if (frame == nullptr)
        return;
    const std::uint8_t* pixels = DfBitmapGetData(frame);
    // Reached only when there is a picture to upload.
    RenaiMarkFrameChanged();
    if (!myStaging)
    {
        // A 640 by 480 movie starts with a texture of side 640, so the first upload replaces it
        // and later ones overwrite it in place.
        const CEGUI::Sizef size(static_cast<float>(myFrameWidth),
                                static_cast<float>(myFrameHeight));
        // The first upload makes the texture exactly the frame's size, so filtering at the
        // frame's edges never reaches texels outside it; later frames reuse it.
        if (myTexture->getSize() != size)
            myTexture->loadFromMemory(pixels, size, CEGUI::Texture::PF_RGBA);
        else
            myTexture->blitFromMemory(pixels, CEGUI::Rectf(CEGUI::Vector2f(0, 0), size));
        return;
    }
    const size_t row = static_cast<size_t>(myFrameWidth) * 4;
    const size_t stride = static_cast<size_t>(myTextureSize) * 4;
    // Source rows are packed without gaps while staging rows are as wide as the texture: at width
    // 640 and side 1024, row 2 moves from byte 5120 to byte 8192.
    for (int y = 0; y < myFrameHeight; ++y)
        std::memcpy(myStaging.get() + stride * y, pixels + row * y, row);
    const auto side = static_cast<float>(myTextureSize);
    myTexture->blitFromMemory(myStaging.get(), CEGUI::Rectf(0, 0, side, side));
}
