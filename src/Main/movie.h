// An Ogg Theora movie of the resource data shown in a static-image window: each new frame goes
// into a toolkit texture behind a one-image set, and the movie's sound plays at the music
// volume. It sits in the audio manager's task list (music category) so volume changes reach it;
// its owner deletes it, which also takes it off that list.
#pragma once

#include "Datafile/stream.h"
#include "Main/audiotask.h"

#include <CEGUI/String.h>

#include <cstdint>
#include <memory>

namespace CEGUI {
class Texture;
class Window;
}  // namespace CEGUI

class RenaiMovie : public RenaiAudioTaskDummy
{
public:
    // The movie must be in the data files (the level-of-detail cache holds the movies); display
    // is a static-image window and must outlive nothing: the movie checks it is still alive.
    RenaiMovie(const char* movieName, CEGUI::Window* display);
    ~RenaiMovie() override;

    void Tick() override;
    void SetVolume(unsigned char volume) override;

    // Advances to the present; false once the movie has ended or failed.
    bool Update();
    double Length() const;
    virtual bool GotFirstFrame() const { return myGotFirstFrame; }
    // Uploads the stream's current frame, if it has one.
    virtual void LoadFromMemory();

    const CEGUI::String& GetImageName() const { return myImageName; }
    CEGUI::Texture* GetTexture() const { return myTexture; }
    int GetFrameWidth() const { return myFrameWidth; }
    int GetFrameHeight() const { return myFrameHeight; }
    int GetTextureSize() const { return myTextureSize; }
    int GetStreamVolume() const { return DfVideoGetVolume(myVideo); }
    // Bytes of the staging buffer; 0 with non-power-of-two textures.
    size_t GetStagingSize() const { return myStagingSize; }

private:
    CEGUI::Texture* myTexture = nullptr;  // owned by the renderer, destroyed here
    CEGUI::String myImageName;            // "name/name" of the image set and its one image
    CEGUI::Window* myDisplay;             // not owned
    DfVideo myVideo = nullptr;            // owned
    std::unique_ptr<std::uint8_t[]> myStaging;
    size_t myStagingSize = 0;
    int myFrameWidth = 0;
    int myFrameHeight = 0;
    int myTextureSize = 0;
    bool myGotFirstFrame = false;
};
