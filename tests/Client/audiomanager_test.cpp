/*
 * Checks how the audio manager mixes volumes, fades loops, holds the script and keeps its
 * settings. A typical test opens the media with StartMedia, starts tasks on the manager or through
 * the engine's commands, passes time with Tick, and then reads the task list and Busy. Tasks are
 * deleted inside a tick or a kill, so a task pointer must not be used after the step that ends it.
 * The last test comes from the other end and fires widget events on a screen's quit box.
 */
#include "clientenv.h"
#include "mediatestkit.h"
#include "screentestkit.h"

#include "Datafile/datafile.h"
#include "Main/config.h"
#include "Main/engine.h"
#include "Main/widgetmovermanager.h"
#include "Toolkit/windowhelpers.h"

#include <CEGUI/CEGUI.h>

#include <filesystem>
#include <vector>

namespace {
// An outside object in the task list, as a movie is.
class RecordingDummy : public RenaiAudioTaskDummy
{
public:
    RecordingDummy() : RenaiAudioTaskDummy(TYPE_BGM, "DUMMY") {}
    void Tick() override { ++myTicks; }
    void SetVolume(unsigned char volume) override { myVolumes.push_back(volume); }

    int myTicks = 0;
    std::vector<int> myVolumes;
};

// Gives null for a null task as well as for a task that is no loop, so one assertion on the result
// covers both cases.
RenaiAudioTaskLoop* AsLoop(RenaiAudioTask* task)
{
    return dynamic_cast<RenaiAudioTaskLoop*>(task);
}

bool Busy()
{
    return RenaiEngine::GetSingleton()->IsBusy();
}

class AudioManagerTest : public MediaTest
{};
}  // namespace

TEST_F(AudioManagerTest, MasterStepsClampAndMuteKeepsTheStoredMaster)
{
    struct Step
    {
        int from;
        bool up;
        int to;
    };
    // A step is 25 and stops at the limits: 230 + 25 lands on 255 exactly, while 231 + 25 would be
    // 256 and 24 - 25 would be -1, which an unsigned char would wrap to 0 and 255.
    for (const Step& step : {Step{230, true, 255}, Step{231, true, 255}, Step{100, true, 125},
                             Step{24, false, 0}, Step{25, false, 0}, Step{100, false, 75}})
    {
        myAudio->SetVolumeMaster(static_cast<unsigned char>(step.from));
        step.up ? myAudio->VolumeIncMaster() : myAudio->VolumeDecMaster();
        EXPECT_EQ(myAudio->GetVolumeMaster(), step.to) << step.from << (step.up ? " up" : " down");
    }

    myAudio->SetVolumeMaster(128);
    myAudio->Mute();
    myAudio->SetVolumeMaster(200);
    myAudio->VolumeIncMaster();
    EXPECT_EQ(myAudio->GetVolumeMaster(), 128);
    EXPECT_EQ(myAudio->GetEffectiveVolume(RenaiAudioTask::TYPE_BGM), 0);
    myAudio->Unmute();
    // trunc(200 x 128 / 255) is 100, so this counts on a music volume of 200 being in force when
    // the test starts.
    EXPECT_EQ(myAudio->GetEffectiveVolume(RenaiAudioTask::TYPE_BGM), 100);

    // The block is a count, not a flag: two disables need two enables, and a toggle made before
    // the second enable does nothing.
    myAudio->DisableToggleMute();
    myAudio->DisableToggleMute();
    myAudio->ToggleMute();
    myAudio->EnableToggleMute();
    myAudio->ToggleMute();
    EXPECT_FALSE(myAudio->IsMuted()) << "blocked while any edit box holds the block";
    myAudio->EnableToggleMute();
    myAudio->ToggleMute();
    EXPECT_TRUE(myAudio->IsMuted());
    myAudio->ToggleMute();
    EXPECT_FALSE(myAudio->IsMuted());
}

TEST_F(AudioManagerTest, MusicPlaysAtTheEffectiveVolumeAndFollowsMutes)
{
    StartMedia(true);
    // StartMedia(true) asks for sound, but a machine may have no driver, and the volumes below
    // need a real stream.
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    myAudio->SetVolumeMaster(128);
    RenaiAudioTaskLoop* music = AsLoop(myAudio->StartMusicLoop("TONE_OGG"));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetStreamVolume(), 100) << "trunc(200 x 128 / 255)";
    EXPECT_STREQ(myAudio->GetCurrentMusic(), "TONE_OGG");

    myAudio->SetVolumeBGMMute(true);
    EXPECT_EQ(music->GetStreamVolume(), 0);
    myAudio->SetVolumeBGMMute(false);
    EXPECT_EQ(music->GetStreamVolume(), 100);
    myAudio->SetVolumeSFX(10);
    EXPECT_EQ(music->GetStreamVolume(), 100) << "another category";
    myAudio->Mute();
    EXPECT_EQ(music->GetStreamVolume(), 0);
    myAudio->Unmute();
    EXPECT_EQ(music->GetStreamVolume(), 100);
    myAudio->SetVolumeBGM(255);
    EXPECT_EQ(music->GetStreamVolume(), 128);

    // The stream loops: a second and more of a 0.4 s tone keeps it playing.
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_EQ(myAudio->FindAudioTaskByResource("TONE_OGG"), music);
    // Asking for the music that is already playing gives back the running task, with no second
    // task and no fade.
    EXPECT_EQ(myAudio->StartMusicLoop("TONE_OGG"), music) << "the same music goes on";
    EXPECT_FALSE(music->IsFading());
}

TEST_F(AudioManagerTest, StoppedLoopFadesOverSeventyFiveTicksHoldingTheScript)
{
    StartMedia(true);
    // 150 makes the fade exact: each of the 75 ticks takes off 2, giving 148 after the first, 2
    // after the 74th and 0 after the 75th.
    myAudio->SetVolumeBGM(150);
    RenaiAudioTaskLoop* music = AsLoop(myAudio->StartMusicLoop("TONE_OGG"));
    ASSERT_NE(music, nullptr);
    ASSERT_FALSE(Busy()) << "a playing loop does not hold the script";

    myAudio->StopAudioLoop();
    EXPECT_STREQ(myAudio->GetCurrentMusic(), "");
    EXPECT_TRUE(music->IsFading());
    EXPECT_TRUE(Busy());
    // The silent task is still listed, and still holds the script, after the 75th tick; only the
    // next one removes it. The music pointer is therefore valid in this loop but not after it.
    for (int tick = 1; tick <= 75; ++tick)
    {
        Tick();
        if (tick == 10)
            myAudio->StopAudioLoop();  // a second stop leaves the fade where it is
        ASSERT_EQ(myAudio->GetTaskCount(), 1u) << tick;
        if (!DfIsAudioDisabled())
        {
            ASSERT_EQ(music->GetStreamVolume(), 150 * (75 - tick) / 75) << tick;
        }
        ASSERT_TRUE(Busy()) << tick;
    }
    Tick();
    EXPECT_EQ(myAudio->GetTaskCount(), 0u) << "done and deleted on the 76th tick";
    EXPECT_FALSE(Busy());
}

TEST_F(AudioManagerTest, NewMusicFadesTheOldOutAndStartsAtFullVolume)
{
    StartMedia(true);
    RenaiAudioTask* first = myAudio->StartMusicLoop("TONE_OGG");
    RenaiAudioTask* sound = myAudio->StartSoundLoop("CLIP_OGV");
    EXPECT_STREQ(myAudio->GetCurrentMusic(), "TONE_OGG") << "a sound loop is not the music";
    // A change of music fades the loops already there, the sound loop included, while the new one
    // starts beside them. The list holds three tasks until the fades end.
    RenaiAudioTaskLoop* second = AsLoop(myAudio->StartMusicLoop("SILENT_OGV"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(AsLoop(first)->IsFading());
    EXPECT_TRUE(AsLoop(sound)->IsFading());
    EXPECT_FALSE(second->IsFading());
    EXPECT_EQ(myAudio->FindAudioTaskByResource("SILENT_OGV"), second);
    // 76 ticks end both fades, 75 to reach zero and one to delete, so first and sound are gone and
    // only second is left. It plays on without holding the script.
    for (int i = 0; i < 76; ++i)
        Tick();
    EXPECT_EQ(myAudio->GetTaskCount(), 1u);
    EXPECT_FALSE(Busy());
}

TEST_F(AudioManagerTest, ScriptEffectHoldsTheScriptUntilItsStreamEnds)
{
    StartMedia(true);
    if (DfIsAudioDisabled())
        GTEST_SKIP() << "no sound driver here";
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    engine->NotifyCmdPlaySound("TONE_OGG", 7);
    ASSERT_EQ(myAudio->GetTaskCount(), 1u) << "the engine reaches the manager";
    EXPECT_TRUE(Busy());
    // Two ticks of 0.1 s leave the tone halfway, and the 1.0 s tick carries time well past its
    // end. That same tick also deletes the task.
    Tick(0.1);
    Tick(0.1);
    EXPECT_TRUE(Busy()) << "0.2 s into a 0.4 s sound";
    Tick(1.0);
    EXPECT_FALSE(Busy());
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);

    myAudio->PlayVoiceSample("TONE_OGG");
    EXPECT_TRUE(myAudio->IsVoiceSamplePlaying());
    EXPECT_FALSE(Busy()) << "voice does not hold the script";
}

TEST_F(AudioManagerTest, AnEventsEndCutsEffectsAndVoiceWhileMusicPlaysOn)
{
    StartMedia(true);
    RenaiEngine* engine = RenaiEngine::GetSingleton();
    // Kind 1 makes this loop the music, as the TYPE_BGM check below shows. No tick runs before the
    // clean-up, so even the WAV sample, which is done as soon as it starts, is still among the
    // four tasks.
    engine->NotifyCmdPlaySoundLoop("TONE_OGG", 1);
    engine->NotifyCmdPlaySound("CLIP_OGV", 0);
    myAudio->PlayVoiceSample("SILENT_OGV");
    myAudio->PlaySampleWav("BEEP_WAV", 100, RenaiAudioTask::TYPE_SFX);
    ASSERT_EQ(myAudio->GetTaskCount(), 4u);
    ASSERT_TRUE(Busy());
    engine->NotifyEventPreCleanup(0);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(myAudio->IsVoiceSamplePlaying());
    ASSERT_EQ(myAudio->GetTaskCount(), 1u);
    EXPECT_EQ(myAudio->FindAudioTaskByResource("TONE_OGG")->GetType(), RenaiAudioTask::TYPE_BGM);

    engine->NotifyCmdStopSoundLoop();
    EXPECT_TRUE(Busy()) << "the music fades";
    myAudio->KillAudioLoop();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
}

TEST_F(AudioManagerTest, WithoutSoundAScriptEffectEndsOnItsFirstTick)
{
    StartMedia(false);
    ASSERT_TRUE(DfIsAudioDisabled());
    RenaiEngine::GetSingleton()->NotifyCmdPlaySound("ANY_NAME_OGG", 0);
    EXPECT_TRUE(Busy());
    Tick();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);

    // Loops keep their fade, silently.
    myAudio->StartMusicLoop("ANY_MUSIC_OGG");
    myAudio->StopAudioLoop();
    for (int i = 0; i < 75; ++i)
        Tick();
    EXPECT_TRUE(Busy());
    Tick();
    EXPECT_FALSE(Busy());
}

TEST_F(AudioManagerTest, SamplesAreDoneAtOnceAndLeaveOnTheNextTick)
{
    StartMedia(true);
    myAudio->PlaySampleWav("BEEP_WAV", 100, RenaiAudioTask::TYPE_VOICE);
    ASSERT_EQ(myAudio->GetTaskCount(), 1u);
    // Done and listed are different things: a done sample still counts for IsVoiceSamplePlaying
    // until the next tick takes it off the list.
    EXPECT_TRUE(myAudio->FindAudioTaskByResource("BEEP_WAV")->IsDone());
    EXPECT_TRUE(myAudio->IsVoiceSamplePlaying());
    Tick();
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
    EXPECT_FALSE(Busy());
}

TEST_F(AudioManagerTest, StopAndKillLeaveADummyToItsOwner)
{
    StartMedia(true);
    myAudio->SetVolumeMaster(128);
    // Lives on the stack, so the manager must never delete it and may only take it off its list.
    RecordingDummy dummy;
    myAudio->AddDummy(&dummy);
    myAudio->SetVolumeBGM(100);
    // trunc(100 x 128 / 255) is 50. The single entry also shows that adding the dummy sends it no
    // volume; only the later change does.
    EXPECT_EQ(dummy.myVolumes, std::vector<int>{50});
    Tick();
    EXPECT_EQ(dummy.myTicks, 1);

    myAudio->StartMusicLoop("TONE_OGG");
    myAudio->KillAudioLoop();
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
    EXPECT_TRUE(dummy.IsDone());
    EXPECT_EQ(dummy.myVolumes.back(), 0) << "silenced";

    RecordingDummy other;
    myAudio->AddDummy(&other);
    // A dummy gets no fade: the stop takes it off the list without a tick, unlike a loop.
    myAudio->StopAudioLoop();
    EXPECT_EQ(myAudio->GetTaskCount(), 0u);
    myAudio->RemoveDummy(&other);  // not listed any more: nothing happens
    // Both dummies go out of scope here; AddressSanitizer reports any delete by the manager.
}

TEST_F(AudioManagerTest, SettingsRoundTripThroughTheConfiguration)
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    myAudio->SetVolumeMaster(201);
    myAudio->SetVolumeBGM(12);
    myAudio->SetVolumeSFXMute(true);
    myAudio->SetMuteOnLostFocus(false);
    myAudio->SaveSettings();
    EXPECT_EQ(config->GetInt("AudioMasterVolume"), 201);
    EXPECT_EQ(config->GetInt("AudioBgMusicVolume"), 12);
    EXPECT_TRUE(config->GetBool("AudioSoundFXMuted"));
    EXPECT_FALSE(config->GetBool("MuteOnLostFocus"));

    config->SetInt("AudioVoiceVolume", 33);
    config->SetBool("AudioVoiceMuted", true);
    config->SetBool("MuteOnLostFocus", true);
    myAudio->LoadSettings();
    EXPECT_EQ(myAudio->GetVolumeVoice(), 33);
    EXPECT_TRUE(myAudio->GetVolumeVoiceMute());
    EXPECT_TRUE(myAudio->GetMuteOnLostFocus());
    EXPECT_EQ(myAudio->GetVolumeMaster(), 201);
    // The switches are put back and loaded, since the configuration and the manager outlive this
    // test and a muted category would silence later ones.
    config->SetBool("AudioSoundFXMuted", false);
    config->SetBool("AudioVoiceMuted", false);
    config->SetBool("MuteOnLostFocus", true);
    myAudio->LoadSettings();
}

// A hand-edited settings file: volumes outside 0-255 are clamped, not wrapped, and the warning
// names the key, once for each value.
TEST_F(AudioManagerTest, VolumesOutOfRangeAreClampedWithAWarning)
{
    RenaiConfig* config = RenaiConfig::GetSingleton();
    // Wrapping would give 0 for 256, 255 for -1 and 160 for 100000, so each out-of-range row tells
    // clamping from wrapping. The rows storing 255 and 0 are the limits themselves and must load
    // without a warning.
    const struct
    {
        const char* key;
        int stored;
        int loaded;
        unsigned char (RenaiAudioManager::*volume)() const;
    } rows[] = {
        {"AudioMasterVolume", 256, 255, &RenaiAudioManager::GetVolumeMaster},
        {"AudioBgMusicVolume", -1, 0, &RenaiAudioManager::GetVolumeBGM},
        {"AudioSoundFXVolume", 100000, 255, &RenaiAudioManager::GetVolumeSFX},
        {"AudioVoiceVolume", 255, 255, &RenaiAudioManager::GetVolumeVoice},
        {"AudioMasterVolume", 0, 0, &RenaiAudioManager::GetVolumeMaster},
    };
    for (const auto& row : rows)
    {
        const std::string warning = std::string("WARNING: Setting ") + row.key + " = " +
                                    std::to_string(row.stored) + " is outside 0-255; " +
                                    std::to_string(row.loaded) + " is used.";
        SCOPED_TRACE(warning);
        config->SetInt(row.key, row.stored);
        // The log grows over the whole process, so counts before and after are compared. Only this
        // exact line is counted, so a warning about another key left out of range by an earlier
        // row does not matter.
        const int before = ClientTestLogCount(warning);
        myAudio->LoadSettings();
        EXPECT_EQ(static_cast<int>(((*myAudio).*row.volume)()), row.loaded);
        EXPECT_EQ(ClientTestLogCount(warning), before + (row.stored != row.loaded ? 1 : 0));
        // Named once: loading the same value again says nothing more.
        myAudio->LoadSettings();
        EXPECT_EQ(ClientTestLogCount(warning), before + (row.stored != row.loaded ? 1 : 0));
    }
    for (const char* key :
         {"AudioMasterVolume", "AudioBgMusicVolume", "AudioSoundFXVolume", "AudioVoiceVolume"})
        config->SetInt(key, 255);
    myAudio->LoadSettings();
}

TEST_F(AudioManagerTest, MusicIsNeverAOneShotAndLoopKindsAreZeroOrOne)
{
    StartMedia(true);
    EXPECT_DEATH(myAudio->PlaySample("TONE_OGG", 100, RenaiAudioTask::TYPE_BGM),
                 "failed assertion");
    // The expected text is a regular expression, so the bars are escaped; bare ones would separate
    // alternatives.
    EXPECT_DEATH(RenaiEngine::GetSingleton()->NotifyCmdPlaySoundLoop("TONE_OGG", 2),
                 "failed assertion `kind == 0 \\|\\| kind == 1'");
}

namespace {
class QuitBoxSoundTest : public ScreenTest
{};
}  // namespace

TEST_F(QuitBoxSoundTest, QuitBoxButtonsPlayTheInterfaceSoundsBesideTheirOwnHandlers)
{
    const std::filesystem::path skin = std::filesystem::current_path();
    std::filesystem::current_path(DF_FIXTURE_DIR);
    DfSetPassword(DF_TEST_PASSWORD);
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    std::filesystem::current_path(skin);
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    {
        // The inner block ends the screen's life before the data files are unloaded below.
        RecordingScreen screen(nullptr);
        CEGUI::Window* ok = findWindow(screen.GetQuitBox(), "ok");
        CEGUI::Window* cancel = findWindow(screen.GetQuitBox(), "cancel");
        ASSERT_NE(ok, nullptr);
        // Events are fired straight at the button, with no pointer moved. One event must reach two
        // handlers, the sound's and the mover's, so both effects are checked.
        CEGUI::WindowEventArgs enter(ok);
        ok->fireEvent(CEGUI::Window::EventMouseEntersSurface, enter);
        EXPECT_NE(audio->FindAudioTaskByResource("UIAUDIO_BUTTONMOUSEOVER_WAV"), nullptr);
        EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsMoving(ok)) << "and it grows";

        screen.QuitBoxShow();
        // Lets the box's appearing run first, so that the movement seen after the click is the
        // fade out.
        for (int i = 0; i < 20; ++i)
            RenaiWidgetMoverManager::GetSingleton()->Tick();
        CEGUI::MouseEventArgs up(cancel);
        up.button = CEGUI::LeftButton;
        cancel->fireEvent(CEGUI::Window::EventMouseButtonUp, up);
        EXPECT_NE(audio->FindAudioTaskByResource("UIAUDIO_BUTTONDOWN_WAV"), nullptr);
        EXPECT_TRUE(RenaiWidgetMoverManager::GetSingleton()->IsMoving(screen.GetQuitBox()))
            << "the box fades out";
        // Both sounds are samples, done as soon as they start, so a single tick empties the list.
        audio->Tick();
        EXPECT_EQ(audio->GetTaskCount(), 0u);
        RenaiWidgetMoverManager::GetSingleton()->Clear();
    }
    DfUnloadMain();
    DfCleanup();
}
