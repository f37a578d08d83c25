/*
 * Prepares and clears the state that media tests share: the working folder, the audio manager's
 * settings and a hand-driven stream clock. SetUp must run first, a test then calls StartMedia to
 * load the data, and Tick moves time on. TearDown undoes this and checks that the engine is no
 * longer busy.
 */
#include "mediatestkit.h"

#include "clientenv.h"
#include "../Datafile/dftestenv.h"

#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Main/engine.h"

#include <cstdlib>
#include <string>

void MediaTest::StartMedia(bool withSound)
{
    if (!withSound)
        UseNoSoundDriver();
    DfSetPassword(DF_TEST_PASSWORD);
    const int started = DfInit(nullptr, 1);
    // Precedes the assertions, which return on failure, so the variable is cleared either way.
    if (!withSound)
        ::unsetenv("ALLEGRO");
    ASSERT_EQ(started, 0);
    ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    // Set before the streams load, so TearDown still unloads if one of them fails.
    myStarted = true;
    // The streams live in the level-of-detail cache, as the game's movies do.
    for (const char* name :
         {"TONE_OGG", "CLIP_OGV", "SILENT_OGV", "BIG_OGV", "ANIM_OGV", "SHORT_OGV", "GARBAGE_OGV"})
        ASSERT_EQ(DfLodLoad(name), 0) << name;
}

void MediaTest::SetUp()
{
    ClientTestFolder();
    myPrevious = std::filesystem::current_path();
    std::filesystem::current_path(DF_FIXTURE_DIR);
    DfSetStreamClock(&myClock);
    myAudio = RenaiAudioManager::GetSingleton();
    myAudio->Unmute();
    myAudio->SetVolumeMaster(255);
    myAudio->SetVolumeBGM(200);
    myAudio->SetVolumeSFX(200);
    myAudio->SetVolumeVoice(200);
    myAudio->SetVolumeBGMMute(false);
    myAudio->SetVolumeSFXMute(false);
    myAudio->SetVolumeVoiceMute(false);
    ASSERT_FALSE(RenaiEngine::GetSingleton()->IsBusy());
}

void MediaTest::TearDown()
{
    myAudio->KillAudioLoop();
    myAudio->Unmute();
    if (myStarted)
    {
        DfUnloadMain();
        DfCleanup();
    }
    DfSetStreamClock(nullptr);
    std::filesystem::current_path(myPrevious);
    EXPECT_FALSE(RenaiEngine::GetSingleton()->IsBusy()) << "every hold was released";
}

void MediaTest::Tick(double seconds)
{
    // The clock moves first, so the audio tick sees the new time.
    myClock.myNow += seconds;
    myAudio->Tick();
}
