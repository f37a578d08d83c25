#include "clientenv.h"

#include "Datafile/datafile.h"
#include "Datafile/lod.h"
#include "Main/audiomanager.h"
#include "Main/engine.h"
#include "Main/paperdollmanager.h"
#include "Main/widgetpaperdoll.h"
#include "Main/widgetpaperdollexpressionkeyframe.h"
#include "Main/widgetpaperdollportrait.h"
#include "Toolkit/framechange.h"
#include "buildsettings.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<std::string> theNames;
void RecordName(const char* name)
{
    theNames.push_back(name);
}

std::vector<RenaiDrawCall> theDraws;
void RecordDraw(const RenaiDrawCall& call)
{
    theDraws.push_back(call);
}

int theDraw = 0;
int FixedRand()
{
    return theDraw;
}

bool Busy()
{
    return RenaiEngine::GetSingleton()->IsBusy();
}

// The dolls' frames drawn as the game draws them by areas, in the game's drawing state over a
// background they do not cover: each frame's marked areas are drawn over the last frame and
// compared with the frame drawn whole, which then stands as the last frame.
class FramesByAreas
{
public:
    struct Frame
    {
        bool changed = false;  // the dolls draw otherwise than in the last frame
        bool byAreas = false;  // the areas marked are fewer than the whole window
        int differing = 0;     // pixels drawn otherwise than in the whole frame
        long long redrawn = 0;
    };

    explicit FramesByAreas(RenaiPaperDollManager* manager) : myManager(manager)
    {
        ClientTestDrawInPixels();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        myManager->TakeDrawsChanged();
        RenaiTakeFrameDamage();
        DrawWhole();
    }

    // The frame after a tick, as the manager marks it.
    Frame Next()
    {
        Frame frame;
        frame.changed = myManager->TakeDrawsChanged();
        const RenaiFrameDamage damage = RenaiTakeFrameDamage();
        std::vector<RenaiFrameRect> rects;
        frame.byAreas = RenaiPlanFrame(damage, 1024, 768, &rects);
        if (!frame.byAreas)
        {
            DrawWhole();
            return frame;
        }
        glEnable(GL_SCISSOR_TEST);
        for (const RenaiFrameRect& rect : rects)
        {
            glScissor(rect.x, 768 - rect.y - rect.h, rect.w, rect.h);
            glClear(GL_COLOR_BUFFER_BIT);
            myManager->Draw();
            frame.redrawn += static_cast<long long>(rect.w) * rect.h;
        }
        const std::vector<std::uint8_t> byAreas = Read();
        DrawWhole();
        const std::vector<std::uint8_t> whole = Read();
        for (size_t i = 0; i < whole.size(); i += 4)
            frame.differing += std::equal(whole.begin() + static_cast<long>(i),
                                          whole.begin() + static_cast<long>(i) + 4,
                                          byAreas.begin() + static_cast<long>(i))
                                   ? 0
                                   : 1;
        return frame;
    }

private:
    void DrawWhole()
    {
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        myManager->Draw();
    }
    static std::vector<std::uint8_t> Read()
    {
        std::vector<std::uint8_t> pixels(1024 * 768 * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1024, 768, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    RenaiPaperDollManager* myManager;  // not owned
};

// Dolls over the built content's data files, with textures in the shared GL context.
class PaperDollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ClientTestContext());
        myPrevious = std::filesystem::current_path();
        std::filesystem::current_path(BQ_CONTENT_DIR);
        DfSetPassword(BQ_DATAFILE_PASSWORD);
        ASSERT_EQ(DfInit(nullptr, 1), 0);
        ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
        ASSERT_FALSE(Busy());
    }
    void TearDown() override
    {
        RenaiPaperDollManager::GetSingleton()->Reset();
        RenaiSetPaperDollNameObserver(nullptr);
        RenaiSetDrawObserver(nullptr);
        RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(nullptr);
        EXPECT_FALSE(Busy());
        DfUnloadMain();
        DfCleanup();
        std::filesystem::current_path(myPrevious);
    }

    static std::unique_ptr<RenaiWidgetPaperDoll> Make(std::uint32_t id, int outfit = 0)
    {
        return std::unique_ptr<RenaiWidgetPaperDoll>(
            RenaiWidgetPaperDoll::CreatePaperDoll(id, outfit));
    }

    // Ticks until the engine is no longer held; the number of ticks, or -1 after 100.
    static int TicksWhileBusy(RenaiWidgetPaperDoll& doll)
    {
        for (int tick = 1; tick <= 100; ++tick)
        {
            doll.MsgTick();
            if (!Busy())
                return tick;
        }
        return -1;
    }

    std::filesystem::path myPrevious;
};

TEST_F(PaperDollTest, TweensTakeTheirTicksAndReleaseTheScript)
{
    auto doll = Make(AliceCharacterId);
    EXPECT_EQ(doll->GetExpression(), -1);
    EXPECT_EQ(doll->GetPositionNow(), -50);
    auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
    EXPECT_EQ(doll->GetCurrentFrame(), portrait->GetKeyFrame(0));

    doll->SetPosition(25, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 19);
    doll->SetPosition(29, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 1);
    doll->SetPosition(24, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 2);
    doll->SetPosition(80, true);
    EXPECT_TRUE(Busy()) << "an immediate move holds until the next tick";
    EXPECT_EQ(TicksWhileBusy(*doll), 1);
    EXPECT_EQ(doll->GetPositionNow(), 80);

    doll->SetAlpha(0.0f, true);
    EXPECT_FALSE(Busy());
    doll->FadeIn(false);
    EXPECT_EQ(TicksWhileBusy(*doll), 13);
    doll->FadeIn(false);
    EXPECT_FALSE(Busy()) << "already at 1";

    doll->SetOrientation(2, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 14);
    EXPECT_EQ(doll->GetScaleX(), -1.0f);
    doll->SetOrientation(2, false);
    EXPECT_FALSE(Busy()) << "the facing already targeted";

    doll->SetExpression(0, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 2);
    doll->SetExpression(1, false);  // key NEUTRAL, HAPPY1, HAPPY2, key HAPPY
    EXPECT_EQ(doll->GetTransitions().at({0, 1})->GetNumFrames(), 7u);
    EXPECT_EQ(TicksWhileBusy(*doll), 16);
    EXPECT_EQ(doll->GetCurrentFrame(), portrait->GetKeyFrame(1));
    doll->SetExpression(1, false);
    EXPECT_FALSE(Busy());
}

TEST_F(PaperDollTest, ImmediateSetsAndRetargetsKeepOneCount)
{
    auto doll = Make(AliceCharacterId);
    doll->FadeOut(false);
    doll->MsgTick();
    doll->SetAlpha(0.5f, true);
    EXPECT_FALSE(Busy()) << "an immediate alpha ends the fade";
    for (int i = 0; i < 20; ++i)
        doll->MsgTick();
    EXPECT_EQ(doll->GetAlphaNow(), 0.5f);

    doll->SetPosition(50, false);
    doll->MsgTick();
    doll->SetPosition(0, false);  // retarget while moving
    EXPECT_EQ(TicksWhileBusy(*doll), 12);
    EXPECT_EQ(doll->GetPositionNow(), 0);

    doll->SetOrientation(2, false);
    doll->MsgTick();
    doll->SetOrientation(1, true);
    EXPECT_FALSE(Busy()) << "an immediate turn ends the flip";

    doll->SetExpression(0, false);
    doll->SetExpression(5, false);
    EXPECT_TRUE(Busy());
    doll->SetExpression(3, true);
    EXPECT_FALSE(Busy()) << "a later expression ends the running transition at once";

    doll->SetPosition(40, false);
    doll.reset();
    EXPECT_FALSE(Busy()) << "a destroyed doll releases what it holds";
}

// A transition shows each of its frames in order for two ticks, then the new expression's key
// frame, which ends the hold on the script.
TEST_F(PaperDollTest, ATransitionShowsEachFrameInOrderForTwoTicks)
{
    auto doll = Make(AliceCharacterId);
    auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
    doll->SetExpression(0, true);
    ASSERT_EQ(doll->GetCurrentFrame(), portrait->GetKeyFrame(0));
    const RenaiWidgetPaperDollExpressionTransition* transition = doll->GetTransitions().at({0, 1});
    doll->SetExpression(1, false);
    std::vector<const RenaiWidgetPaperDollExpressionFrame*> shown;
    for (int tick = 0; tick < 40 && Busy(); ++tick)
    {
        doll->MsgTick();
        shown.push_back(doll->GetCurrentFrame());
    }
    std::vector<const RenaiWidgetPaperDollExpressionFrame*> expected = {portrait->GetKeyFrame(0)};
    for (unsigned i = 0; i < transition->GetNumFrames(); ++i)
        expected.insert(expected.end(), 2, transition->GetTweenFrame(i));
    expected.push_back(portrait->GetKeyFrame(1));
    EXPECT_EQ(shown, expected);
    // Between the two faces, pictures that are neither.
    int between = 0;
    for (unsigned i = 0; i < transition->GetNumFrames(); ++i)
    {
        const RenaiWidgetPaperDollExpressionFrame* frame = transition->GetTweenFrame(i);
        between += frame != portrait->GetKeyFrame(0) && frame != portrait->GetKeyFrame(1) ? 1 : 0;
    }
    EXPECT_GE(between, 2);
}

// A change of face has its pictures unpacked ahead, off the main thread: the frames of the
// transition and the new key frame with its eyes and mouth, not the frames of other changes. An
// immediate change readies only the key frame.
TEST_F(PaperDollTest, AChangeOfFaceUnpacksItsPicturesAhead)
{
    auto doll = Make(AliceCharacterId);
    auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
    doll->SetExpression(0, true);
    const auto ready = [](const RenaiImage& image) {
        return image.IsUnpackedAhead() || image.IsUploaded();
    };
    // Let go of whatever the set-up readied: nothing is ready.
    for (int frame = 0; frame < 2; ++frame)
        RenaiReleaseIdlePictures(0);
    ASSERT_FALSE(ready(*portrait->GetKeyFrame(0)));
    const RenaiWidgetPaperDollExpressionTransition* transition = doll->GetTransitions().at({0, 1});
    doll->SetExpression(1, false);
    std::vector<const RenaiImage*> pictures;
    for (unsigned i = 0; i < transition->GetNumFrames(); i += 2)
        pictures.push_back(transition->GetTweenFrame(i));
    const RenaiWidgetPaperDollExpressionKeyFrame* key = portrait->GetKeyFrame(1);
    pictures.push_back(key);
    if (key->HasEyes())
        pictures.push_back(&key->GetEyes());
    if (key->HasMouth())
        pictures.push_back(&key->GetMouth());
    ASSERT_GE(pictures.size(), 3u);
    for (const RenaiImage* picture : pictures)
        EXPECT_TRUE(ready(*picture)) << picture;
    EXPECT_FALSE(ready(*portrait->GetKeyFrame(2))) << "another face";
    for (int tick = 0; tick < 40 && Busy(); ++tick)
        doll->MsgTick();
    for (int frame = 0; frame < 2; ++frame)
        RenaiReleaseIdlePictures(0);
    doll->SetExpression(2, true);
    EXPECT_TRUE(ready(*portrait->GetKeyFrame(2)));
    const RenaiWidgetPaperDollExpressionTransition* other = doll->GetTransitions().at({1, 2});
    for (unsigned i = 0; i < other->GetNumFrames(); i += 2)
    {
        if (other->GetTweenFrame(i) != portrait->GetKeyFrame(2))
        {
            EXPECT_FALSE(ready(*other->GetTweenFrame(i))) << i;
        }
    }
}

// An alpha beyond 0..1 from the story is taken as the nearest end: a fade towards it would
// overshoot or never settle.
TEST_F(PaperDollTest, AlphasOutsideZeroToOneAreClamped)
{
    auto doll = Make(AliceCharacterId);
    doll->SetAlpha(2.0f, false);
    EXPECT_FALSE(Busy()) << "already fully opaque";
    doll->MsgTick();
    EXPECT_EQ(doll->GetAlphaNow(), 1.0f);
    doll->SetAlpha(-0.5f, true);
    EXPECT_EQ(doll->GetAlphaNow(), 0.0f);
    doll->SetAlpha(7.0f, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 13);
    EXPECT_EQ(doll->GetAlphaNow(), 1.0f);
    doll->CmdSetCharacterAlpha(AliceCharacterId, -3.0, false);
    EXPECT_EQ(TicksWhileBusy(*doll), 13);
    EXPECT_EQ(doll->GetAlphaNow(), 0.0f);
}

TEST_F(PaperDollTest, MouthFollowsTheLineAcrossExpressionChanges)
{
    auto doll = Make(AliceCharacterId);
    auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
    doll->SetExpression(0, true);
    doll->MsgTick();
    EXPECT_FALSE(doll->IsMouthMoving());
    // With the voice volume at 0 the mouth follows the text, though the line has a voice.
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    const int volume = audio->GetVolumeVoice();
    audio->SetVolumeVoice(0);
    doll->CmdSayText(AliceCharacterId, "Alice", "Good day to you all",
                     "VOICEALICEDATEGREETING0_OGG");
    audio->SetVolumeVoice(volume);
    EXPECT_TRUE(doll->IsMouthMoving());
    doll->CmdSayText(YuiCharacterId, "Yui", "Hello", "");
    doll->MsgTick();

    doll->SetExpression(1, false);
    EXPECT_TRUE(portrait->GetKeyFrame(1)->IsMouthMoving());
    EXPECT_FALSE(portrait->GetKeyFrame(0)->IsMouthMoving());
    doll->MsgTick();
    doll->SetExpression(0, false);  // back mid-line
    EXPECT_TRUE(doll->IsMouthMoving());
    EXPECT_FALSE(portrait->GetKeyFrame(0)->GetMouth().IsDone());
    int ticks = 0;
    while (doll->IsMouthMoving() && ticks < 500)
    {
        doll->MsgTick();
        ++ticks;
    }
    EXPECT_GT(ticks, 10);
    EXPECT_LT(ticks, 500) << "the line ends";

    doll->CmdSayText(AliceCharacterId, "Alice", "Again", "");
    doll->StopMouth();
    EXPECT_FALSE(doll->IsMouthMoving());
}

// A voiced line, heard: the mouth plays the voice's lip data, record by record, for as many
// ticks as the records hold; the same line unheard follows its text instead.
TEST_F(PaperDollTest, AHeardVoicedLineMovesTheMouthByItsLipData)
{
    // The voice and its lip data, loaded into the cache as the wait box loads them.
    const char* const voice = "VOICEALICEHELLO0_OGG";
    const char* const lip = "VOICEALICEHELLO0_LIP";
    ASSERT_EQ(DfLodLoad(voice), 0);
    ASSERT_EQ(DfLodLoad(lip), 0);
    std::size_t length = 0;
    const std::uint8_t* data = DfFindRawData(lip, &length);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(length, 40u) << "ten records";
    int recorded = 0;
    for (std::size_t at = 0; at + 4 <= length; at += 4)
        recorded += data[at + 2] | data[at + 3] << 8;

    const auto ticksMoving = [](RenaiWidgetPaperDoll& doll) {
        int ticks = 0;
        while (doll.IsMouthMoving() && ticks < 500)
        {
            doll.MsgTick();
            ++ticks;
        }
        return ticks;
    };
    auto doll = Make(AliceCharacterId);
    doll->SetExpression(0, true);
    doll->MsgTick();
    RenaiAudioManager* audio = RenaiAudioManager::GetSingleton();
    ASSERT_GT(audio->GetVolumeVoice(), 0);
    const char* const line = "Hey! You must be the new one. I'm Alice.";
    doll->CmdSayText(AliceCharacterId, "Alice", line, voice);
    // The first record is held a tick longer; the book goes on the tick after the last one.
    EXPECT_EQ(ticksMoving(*doll), recorded + 2);

    const int volume = audio->GetVolumeVoice();
    audio->SetVolumeVoice(0);
    doll->CmdSayText(AliceCharacterId, "Alice", line, voice);
    audio->SetVolumeVoice(volume);
    EXPECT_GT(ticksMoving(*doll), recorded + 2) << "the text's own rhythm, longer than the clip's";
    audio->KillVoiceSample();
    audio->Tick();
    DfLodFree(lip);
    DfLodFree(voice);
}

TEST_F(PaperDollTest, MirroredDollsMirrorEveryLayerAboutTheCentreLine)
{
    auto doll = Make(AliceCharacterId);
    doll->SetPosition(40, true);
    doll->MsgTick();
    doll->SetExpression(7, true);  // body, decal and eyes (on frame 0 until their first tick)
    std::vector<RenaiDrawCall> facing[2];
    RenaiSetDrawObserver(RecordDraw);
    for (int side = 0; side < 2; ++side)
    {
        doll->SetScaleX(side == 0 ? 1.0f : -1.0f);
        theDraws.clear();
        doll->Draw();
        facing[side] = theDraws;
    }
    ASSERT_EQ(facing[0].size(), facing[1].size());
    ASSERT_GE(facing[0].size(), 3u);
    // The body's centre line: at 40, to the nearest pixel.
    const float centre = facing[0][0].x + 0.5f * facing[0][0].w;
    EXPECT_NEAR(centre * 1024.0f, 409.6f, 0.5f);
    for (std::size_t i = 0; i < facing[0].size(); ++i)
    {
        const RenaiDrawCall& a = facing[0][i];
        const RenaiDrawCall& b = facing[1][i];
        EXPECT_FLOAT_EQ(b.w, -a.w);
        // Mirrored about the centre line: the left edge of one is the right edge of the other.
        EXPECT_NEAR(centre - (a.x - centre), b.x, 1e-5) << i;
        EXPECT_FLOAT_EQ(a.y, b.y);
    }
}

TEST_F(PaperDollTest, DollsDrawOnScreenAndMirroredHalfOffTheEdge)
{
    auto alice = Make(AliceCharacterId);
    auto aya = Make(AyaCharacterId);
    alice->SetPosition(25, true);
    aya->SetPosition(0, true);
    aya->SetOrientation(2, true);
    alice->MsgTick();
    aya->MsgTick();

    ClientTestDrawInPixels();
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    auto lit = [](int x, int y) {
        std::array<std::uint8_t, 4> pixel{};
        glReadPixels(x, 767 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel[0] + pixel[1] + pixel[2] > 0;
    };
    EXPECT_FALSE(lit(256, 700));
    alice->Draw();
    aya->Draw();
    EXPECT_TRUE(lit(256, 700)) << "the doll at 25";
    EXPECT_TRUE(lit(40, 700)) << "the mirrored doll half off the left edge";
    EXPECT_FALSE(lit(600, 700));
}

TEST_F(PaperDollTest, BlinkCountdownDrawsBetweenItsSeconds)
{
    RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(FixedRand);
    for (int draw : {0, 149, 150})
    {
        theDraw = draw;
        auto doll = Make(AliceCharacterId);
        auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
        EXPECT_EQ(portrait->GetKeyFrame(0)->GetBlinkCountdown(), 100 + draw % 150);
        EXPECT_EQ(portrait->GetKeyFrame(4)->GetBlinkCountdown(), 50 + draw % 150);
    }
}

TEST_F(PaperDollTest, EachDollAsksForItsPicturesInTableOrder)
{
    RenaiSetPaperDollNameObserver(RecordName);
    for (const RenaiPortraitTable* table : RenaiPortraitTables())
    {
        for (int outfit = 0; outfit < static_cast<int>(table->outfitVariables.size()); ++outfit)
        {
            theNames.clear();
            auto doll = Make(table->characterId, outfit);
            std::vector<std::string> expected;
            for (const RenaiPortraitPicture& picture : RenaiPortraitPictures(*table, outfit))
                expected.push_back(picture.name);
            EXPECT_EQ(theNames, expected) << table->name << outfit;
            const std::size_t count = table->expressions.size();
            EXPECT_EQ(doll->GetTransitions().size(), count * count);
            EXPECT_EQ(doll->GetTransitions().count({-1, 0}), 1u);
            EXPECT_EQ(doll->GetTransitions().count({0, 0}), 0u);
            EXPECT_EQ(doll->GetOutfitVariable(), table->outfitVariables[outfit]);
        }
    }
    theNames.clear();
    auto agent = Make(AgentCharacterId, 0);
    EXPECT_EQ(theNames, (std::vector<std::string>{"AGENT_PNG", "AGENTMOUTH_PNG"}));
    EXPECT_TRUE(agent->GetTransitions().empty());
}

TEST_F(PaperDollTest, StoryFaultsAreFatal)
{
    EXPECT_DEATH(Make(AliceCharacterId, 3), "failed assertion `0'");
    RenaiWidgetPaperDollAgent anyOutfit(7);  // not checked
    EXPECT_EQ(anyOutfit.GetOutfit(), 7);
    EXPECT_DEATH(
        {
            auto agent = Make(AgentCharacterId, 0);
            agent->SetExpression(0, false);
        },
        "failed assertion");
    const std::vector<std::string> log = ClientTestLog(true);
    bool named = false;
    for (const std::string& line : log)
        named = named || line.find("has no expression 0") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_DEATH(Make(KasumiCharacterId, 2), "failed assertion `0'");
    EXPECT_DEATH(Make(0xcf3ff705), "failed assertion");  // the player has no portrait
    bool player = false;
    for (const std::string& line : ClientTestLog(true))
        player = player || line.find("No portrait for character 0xcf3ff705") != std::string::npos;
    EXPECT_TRUE(player);
}

// The key pictures and the in-betweens of the other seven, in the order their dolls ask for
// them: the key frames' order decides the blink countdowns' random draws.
TEST_F(PaperDollTest, TheOtherSevenLoadTheirPicturesInTheirOwnOrder)
{
    using Names = std::vector<std::string>;
    const struct
    {
        std::uint32_t id;
        int outfit;
        Names keys, inBetweens;
    } cases[] = {
        {HiroshiCharacterId,
         2,
         {"NEUTRAL", "HAPPY", "DISAPPOINTED", "LAUGHING", "ANGRY", "WTH", "HAPPY", "DISAPPOINTED"},
         {"HAPPY1", "HAPPY2", "DISAPPOINTED1", "DISAPPOINTED2", "LAUGHING1", "LAUGHING2", "WTH1",
          "WTH2", "ANGRY1", "ANGRY2"}},
        {KasumiCharacterId,
         1,
         {"NEUTRAL", "HAPPY", "SAD", "LAUGHING", "ANGRY", "CRYING", "SAD", "HAPPY", "SAD",
          "LAUGHING"},
         {"HAPPY1", "HAPPY2", "SAD1", "SAD2", "LAUGHING1", "LAUGHING2", "ANGRY1", "ANGRY2",
          "CRYING1", "CRYING2"}},
        {KazukiCharacterId,
         0,
         {"NEUTRAL", "HAPPY", "CYNICAL", "EMBARRASSED", "SAD", "ANGRY", "ANGRY"},
         {"HAPPY1", "HAPPY2", "CYNICAL1", "CYNICAL2", "EMBARRASSED1", "EMBARRASSED2", "ANGRY1",
          "ANGRY2", "SAD1", "SAD2", "SURPRISED2"}},
        {KikuCharacterId,
         1,
         {"NEUTRAL", "HAPPY", "SAD", "EMBARRASSED", "ANGRY", "THOUGHTFUL", "NEUTRAL", "HAPPY"},
         {"HAPPY1", "HAPPY2", "SAD1", "SAD2", "EMBARRASSED1", "EMBARRASSED2", "THOUGHTFUL1",
          "THOUGHTFUL2", "ANGRY1", "ANGRY2"}},
        {NaokoCharacterId,
         2,
         {"NEUTRAL", "HAPPY", "CONCERNED", "EMBARRASSED", "LAUGHING", "DISAPPOINTED", "LAUGHING"},
         {"HAPPY1", "HAPPY2", "CONCERNED1", "CONCERNED2", "EMBARRASSED1", "EMBARRASSED2",
          "DISAPPOINTED1", "DISAPPOINTED2", "LAUGHING1", "LAUGHING2"}},
        {RenaCharacterId,
         0,
         {"NEUTRAL", "HAPPY", "SAD", "SURPRISED", "DREAMY", "DISAPPOINTED", "DISAPPOINTED",
          "SURPRISED", "HAPPY"},
         {"HAPPY1", "HAPPY2", "SAD1", "SAD2", "SURPRISED1", "SURPRISED2", "DISAPPOINTED1",
          "DISAPPOINTED2", "DREAMY1", "DREAMY2"}},
        {SuzuCharacterId,
         1,
         {"NEUTRAL", "HAPPY", "CRYING", "LAUGHING", "ANGRY", "DISAPPOINTED", "NEUTRAL", "NEUTRAL",
          "HAPPY", "MOCKING"},
         {"HAPPY1", "HAPPY2", "CRYING1", "CRYING2", "LAUGHING1", "LAUGHING2", "DISAPPOINTED1",
          "DISAPPOINTED2", "ANGRY1", "ANGRY2"}},
    };
    RenaiSetPaperDollNameObserver(RecordName);
    for (const auto& c : cases)
    {
        const RenaiPortraitTable& table = *RenaiPortraitTableFor(c.id);
        const std::string prefix = table.name + std::to_string(c.outfit + 1);
        theNames.clear();
        auto doll = Make(c.id, c.outfit);
        Names keys, inBetweens;
        for (const std::string& name : theNames)
        {
            ASSERT_TRUE(name.starts_with(prefix) && name.ends_with("_PNG")) << name;
            const std::string part = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            if (part.ends_with("KEY"))
                keys.push_back(part.substr(0, part.size() - 3));
            else if (part.back() == '1' || part.back() == '2')
                inBetweens.push_back(part);
        }
        EXPECT_EQ(keys, c.keys) << prefix;
        EXPECT_EQ(inBetweens, c.inBetweens) << prefix;
    }
}

// What a key frame draws while its doll speaks: the key picture, then each layer it has.
TEST_F(PaperDollTest, KeyFramesDrawOnlyTheLayersTheirRowsGive)
{
    const struct
    {
        std::uint32_t id;
        int expression;
        bool eyes, mouth;
    } cases[] = {
        {SuzuCharacterId, 2, false, false},  // CRYING: the key picture alone
        {SuzuCharacterId, 3, false, true},   // LAUGHING
        {KikuCharacterId, 5, true, false},   // THOUGHTFUL: no mouth
        {KikuCharacterId, 2, true, true},    // SAD
    };
    RenaiSetDrawObserver(RecordDraw);
    for (const auto& c : cases)
    {
        auto doll = Make(c.id);
        auto* key =
            static_cast<RenaiWidgetPaperDollPortrait*>(doll.get())->GetKeyFrame(c.expression);
        doll->SetPosition(50, true);
        doll->MsgTick();
        doll->SetExpression(c.expression, true);
        doll->CmdSayText(c.id, "", "Oh, hello there, how are you doing today?", "");
        bool body = false, eyes = false, mouth = false, other = false;
        // The eyes show until the key frame's first tick; the mouth opens over the next few.
        for (int tick = 0; tick < 20; ++tick)
        {
            theDraws.clear();
            doll->Draw();
            for (const RenaiDrawCall& call : theDraws)
            {
                if (call.background)
                    continue;
                body = body || call.object == key;
                const bool isEyes = call.object == &key->GetEyes();
                const bool isMouth = call.object == &key->GetMouth();
                eyes = eyes || isEyes;
                mouth = mouth || isMouth;
                other = other || (call.object != key && !isEyes && !isMouth);
            }
            doll->MsgTick();
        }
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.expression));
        EXPECT_TRUE(body);
        EXPECT_EQ(key->HasEyes(), c.eyes);
        EXPECT_EQ(eyes, c.eyes);
        EXPECT_EQ(key->HasMouth(), c.mouth);
        EXPECT_EQ(mouth, c.mouth);
        EXPECT_FALSE(other);
    }
}

// Eyes that blink every 1 to 4 seconds count 50 to 199 ticks, the others 100 to 249.
TEST_F(PaperDollTest, QuickBlinkersOfTheOtherSevenCountFromFiftyTicks)
{
    const struct
    {
        std::uint32_t id;
        int expression, base;
    } cases[] = {
        {HiroshiCharacterId, 4, 50},  // ANGRY
        {HiroshiCharacterId, 5, 50},  // WTH
        {HiroshiCharacterId, 0, 100}, {KasumiCharacterId, 4, 50}, {KazukiCharacterId, 4, 50},
        {KazukiCharacterId, 6, 50},  // ANGRY+SURPRISED keeps ANGRY's blink
        {KikuCharacterId, 4, 50},     {NaokoCharacterId, 5, 100}, {RenaCharacterId, 3, 50},
        {SuzuCharacterId, 4, 50},     {SuzuCharacterId, 8, 100},
    };
    RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(FixedRand);
    for (int draw : {0, 149, 150})
    {
        theDraw = draw;
        for (const auto& c : cases)
        {
            auto doll = Make(c.id);
            auto* portrait = static_cast<RenaiWidgetPaperDollPortrait*>(doll.get());
            EXPECT_EQ(portrait->GetKeyFrame(c.expression)->GetBlinkCountdown(), c.base + draw % 150)
                << c.id << " " << c.expression;
        }
    }
}

TEST_F(PaperDollTest, ManagerKeepsOneDollPerCharacterAndOutfit)
{
    RenaiPaperDollManager* manager = RenaiPaperDollManager::GetSingleton();
    // The outfits outlive a reset, and other tests dress the story's characters: the one with no
    // outfit yet is a character no test names.
    constexpr std::uint32_t kNobody = 0x7e570000;
    EXPECT_EQ(manager->GetOutfit(kNobody), -1);
    RenaiWidgetPaperDoll* alice = manager->GetPaperDoll(AliceCharacterId, 0);
    EXPECT_EQ(manager->GetPaperDoll(AliceCharacterId, 0), alice);
    EXPECT_EQ(manager->GetNumDolls(), 1u);
    manager->Tick();
    EXPECT_FALSE(Busy()) << "one count, released on the first still tick";

    manager->CmdSetCharacterOutfit(AliceCharacterId, 1);
    EXPECT_EQ(manager->GetNumDolls(), 2u);
    EXPECT_EQ(manager->GetDrawList().size(), 2u);
    EXPECT_EQ(manager->GetOutfit(AliceCharacterId), 1);
    EXPECT_TRUE(Busy());
    // A doll that moves at once keeps the script until its move ends.
    manager->GetPaperDoll(AliceCharacterId, 1)->SetPosition(-42, false);
    manager->Tick();
    EXPECT_TRUE(Busy());
    manager->Tick();
    manager->Tick();
    EXPECT_FALSE(Busy());

    for (std::uint32_t id : {AgentCharacterId, AyaCharacterId, AngelCharacterId, YuiCharacterId})
        manager->SetOutfit(id, 0);
    manager->EventBegin(0);
    std::vector<std::uint32_t> order;
    for (RenaiWidgetPaperDoll* doll : manager->GetDrawList())
        order.push_back(doll->GetCharacterId());
    EXPECT_EQ(order,
              (std::vector<std::uint32_t>{YuiCharacterId, AliceCharacterId, AliceCharacterId,
                                          AngelCharacterId, AyaCharacterId, AgentCharacterId}));
    manager->SetOutfit(AliceCharacterId, 0);
    manager->CmdPlaceInBackOf(AgentCharacterId, YuiCharacterId);
    manager->CmdPlaceInFrontOf(YuiCharacterId, AyaCharacterId);
    order.clear();
    for (RenaiWidgetPaperDoll* doll : manager->GetDrawList())
        order.push_back(doll->GetCharacterId());
    EXPECT_EQ(order,
              (std::vector<std::uint32_t>{AgentCharacterId, AliceCharacterId, AliceCharacterId,
                                          AngelCharacterId, AyaCharacterId, YuiCharacterId}));
    EXPECT_DEATH(manager->CmdPlaceInFrontOf(YuiCharacterId, YuiCharacterId), "failed assertion");

    EXPECT_TRUE(Busy()) << "the new dolls wait for their first tick";
    manager->Reset();
    EXPECT_FALSE(Busy()) << "a reset releases the waiting dolls";
    EXPECT_EQ(manager->GetNumDolls(), 0u);
    EXPECT_EQ(manager->GetOutfit(AliceCharacterId), 0);
    EXPECT_FALSE(manager->IsMouthMoving());
    manager->StopMouth();
    manager->Draw();
}

// The manager tells a frame that would draw its dolls otherwise from one that would repeat the
// last: a doll stands still between its blinks. Telling draws nothing.
TEST_F(PaperDollTest, ManagerTellsWhenItsDollsWouldDrawOtherwise)
{
    RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(FixedRand);
    theDraw = 0;
    RenaiPaperDollManager* manager = RenaiPaperDollManager::GetSingleton();
    manager->SetOutfit(AliceCharacterId, 0);
    RenaiWidgetPaperDoll* alice = manager->GetPaperDoll(AliceCharacterId, 0);
    alice->SetPosition(25, true);
    manager->Tick();
    ASSERT_EQ(manager->GetDrawList().size(), 1u);

    glViewport(0, 0, 1024, 768);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    theDraws.clear();
    RenaiSetDrawObserver(RecordDraw);
    EXPECT_TRUE(manager->TakeDrawsChanged()) << "the first frame";
    EXPECT_FALSE(theDraws.empty());
    std::array<std::uint8_t, 4> pixel{};
    glReadPixels(256, 67, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0) << "telling drew the doll";
    EXPECT_FALSE(manager->TakeDrawsChanged());

    // Ticks up to the first blink (100 ticks with this draw) change nothing; the blink does.
    std::vector<int> changes;
    for (int tick = 1; tick <= 130; ++tick)
    {
        manager->Tick();
        if (manager->TakeDrawsChanged())
            changes.push_back(tick);
    }
    ASSERT_FALSE(changes.empty());
    EXPECT_GE(changes.front(), 95);
    EXPECT_LT(changes.size(), 10u);

    // A move marks where the doll was and where it is now, and no more.
    RenaiTakeFrameDamage();
    alice->SetPosition(40, true);
    manager->Tick();
    theDraws.clear();
    EXPECT_TRUE(manager->TakeDrawsChanged()) << "a move";
    const RenaiFrameDamage damage = RenaiTakeFrameDamage();
    ASSERT_FALSE(damage.whole);
    ASSERT_FALSE(damage.areas.empty());
    float marked = 0.0f;
    float leftmost = 1024.0f;
    for (const RenaiFrameArea& area : damage.areas)
    {
        marked += (area.right - area.left) * (area.bottom - area.top);
        leftmost = std::min(leftmost, area.left);
    }
    for (const RenaiDrawCall& draw : theDraws)
    {
        const float left = std::min(draw.x, draw.x + draw.w) * 1024.0f;
        const float top = std::min(draw.y, draw.y + draw.h) * 768.0f;
        bool held = false;
        for (const RenaiFrameArea& area : damage.areas)
            held = held || (area.left <= left + 0.5f && area.top <= top + 0.5f &&
                            area.right >= left + std::fabs(draw.w) * 1024.0f - 0.5f &&
                            area.bottom >= top + std::fabs(draw.h) * 768.0f - 0.5f);
        EXPECT_TRUE(held) << "a draw at " << left << "," << top;
        EXPECT_LT(leftmost, left) << "the old place, further left, is marked too";
    }
    EXPECT_LT(marked, 1024.0f * 768.0f);
    manager->Tick();
    EXPECT_FALSE(manager->TakeDrawsChanged());
    alice->SetOrientation(2, true);
    manager->Tick();
    EXPECT_TRUE(manager->TakeDrawsChanged()) << "a turn";

    // A picture loaded anew draws its new pixels at the same place.
    RenaiImage image;
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    ASSERT_EQ(image.LoadImage(pixels.data(), 4, 4, 4), 1);
    std::vector<RenaiDrawRecord> before, after;
    RenaiRecordDraws(&before);
    image.Draw(0.1f, 0.1f, 0.2f, 0.2f);
    RenaiRecordDraws(nullptr);
    ASSERT_EQ(image.LoadImage(pixels.data(), 4, 4, 4), 1);
    RenaiRecordDraws(&after);
    image.Draw(0.1f, 0.1f, 0.2f, 0.2f);
    RenaiRecordDraws(nullptr);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_FALSE(before == after);
}

// A change of face marks only where the doll's pictures differ, its frames laid over each other
// included: the frame drawn by the marked areas over the last one is the frame drawn whole, and
// far less than the doll is drawn again. The doll stands on whole pixels wherever it is placed.
TEST_F(PaperDollTest, AChangeOfFaceRedrawsOnlyWhereItsPicturesDiffer)
{
    RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(FixedRand);
    theDraw = 0;
    RenaiPaperDollManager* manager = RenaiPaperDollManager::GetSingleton();
    RenaiWidgetPaperDoll* yui = manager->GetPaperDoll(YuiCharacterId, 0);
    std::vector<RenaiDrawRecord> draws;
    for (short position : {20, 33, 71, 40})
    {
        yui->SetPosition(position, true);
        manager->Tick();
        draws.clear();
        RenaiRecordDraws(&draws);
        manager->Draw();
        RenaiRecordDraws(nullptr);
        ASSERT_FALSE(draws.empty());
        EXPECT_FLOAT_EQ(draws[0].x * 1024.0f, std::round(draws[0].x * 1024.0f)) << position;
        EXPECT_NEAR(draws[0].y * 768.0f, std::round(draws[0].y * 768.0f), 1e-3) << position;
    }
    yui->SetExpression(0, true);
    manager->Tick();

    FramesByAreas frames(manager);
    yui->SetExpression(1, false);  // HAPPY1, HAPPY1 with HAPPY2 over it, HAPPY2, key HAPPY
    int drawn = 0;
    long long redrawn = 0;
    for (int tick = 0; tick < 40; ++tick)
    {
        manager->Tick();
        const FramesByAreas::Frame frame = frames.Next();
        if (!frame.changed)
            continue;
        ++drawn;
        ASSERT_TRUE(frame.byAreas) << "tick " << tick;
        EXPECT_EQ(frame.differing, 0) << "tick " << tick;
        redrawn += frame.redrawn;
    }
    EXPECT_GE(drawn, 4) << "each frame of the change";
    EXPECT_LT(redrawn, drawn * 240LL * 600 / 4) << "a quarter of the doll a frame at most";
    EXPECT_GT(redrawn, 0);
}

// A change of face while another doll slides over the face, or while the doll slides under the
// other: each frame drawn by the areas marked over the last one is the frame drawn whole. (A
// fading doll lays the screen's background under its translucent layers, which needs a screen.)
TEST_F(PaperDollTest, AChangeOfFaceDuringASlideUnderAnotherDollRedrawsByAreas)
{
    RenaiWidgetPaperDollExpressionKeyFrame::SetRandFunction(FixedRand);
    theDraw = 0;
    const struct
    {
        const char* what;
        short alice;  // where Alice stands first; Yui stands at 25
        void (*start)(RenaiWidgetPaperDoll* yui, RenaiWidgetPaperDoll* alice);
    } cases[] = {
        {"Alice slides over Yui's face", 45,
         [](RenaiWidgetPaperDoll*, RenaiWidgetPaperDoll* alice) { alice->SetPosition(20, false); }},
        {"Yui slides under Alice", 40,
         [](RenaiWidgetPaperDoll* yui, RenaiWidgetPaperDoll*) { yui->SetPosition(45, false); }},
    };
    RenaiPaperDollManager* manager = RenaiPaperDollManager::GetSingleton();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->Reset();
        // Alice, drawn last, over Yui.
        RenaiWidgetPaperDoll* yui = manager->GetPaperDoll(YuiCharacterId, 0);
        RenaiWidgetPaperDoll* alice = manager->GetPaperDoll(AliceCharacterId, 0);
        yui->SetPosition(25, true);
        alice->SetPosition(c.alice, true);
        yui->SetExpression(0, true);
        alice->SetExpression(0, true);
        manager->Tick();
        FramesByAreas frames(manager);

        yui->SetExpression(1, false);
        c.start(yui, alice);
        int byAreas = 0;
        for (int tick = 0; tick < 16; ++tick)
        {
            manager->Tick();
            const FramesByAreas::Frame frame = frames.Next();
            byAreas += frame.changed && frame.byAreas ? 1 : 0;
            EXPECT_EQ(frame.differing, 0) << "tick " << tick;
        }
        EXPECT_GE(byAreas, 4) << "the frames of the change";
        for (int tick = 0; tick < 100 && Busy(); ++tick)
            manager->Tick();
    }
}

// The map orders the dolls by their ids as signed numbers; a new event draws them in that order.
TEST_F(PaperDollTest, AllTwelveDrawInTheManagersOrderAfterAnEventBegins)
{
    RenaiPaperDollManager* manager = RenaiPaperDollManager::GetSingleton();
    const std::vector<std::uint32_t> expected = {
        YuiCharacterId,  RenaCharacterId,  HiroshiCharacterId, KazukiCharacterId,
        KikuCharacterId, AliceCharacterId, AngelCharacterId,   AyaCharacterId,
        SuzuCharacterId, NaokoCharacterId, KasumiCharacterId,  AgentCharacterId};
    // Brought on in another order: each new doll goes to the end of the list first.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        manager->SetOutfit(*it, 0);
    std::vector<std::uint32_t> order;
    for (RenaiWidgetPaperDoll* doll : manager->GetDrawList())
        order.push_back(doll->GetCharacterId());
    EXPECT_EQ(order, std::vector<std::uint32_t>(expected.rbegin(), expected.rend()));
    manager->EventBegin(0);
    order.clear();
    for (RenaiWidgetPaperDoll* doll : manager->GetDrawList())
        order.push_back(doll->GetCharacterId());
    EXPECT_EQ(order, expected);
    manager->Reset();
}
}  // namespace
