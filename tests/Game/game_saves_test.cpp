// Saves from outside as the title screen meets them: made by the headless game on the sample
// story, some changed as another build would have written them.
#include "gametest.h"

#include "headlessgame.h"

#include "Engine/egcalendar.h"
#include "Main/engine.h"
#include "Main/savefile.h"
#include "Main/storyids.h"

#include <functional>

namespace {

class SavesGameTest : public GameTest
{
protected:
    // The headless game's engine; the headless game runs once per process.
    static RenaiEngine* Headless()
    {
        static const bool started = StartHeadlessGame();
        return started ? RenaiEngine::GetSingleton() : nullptr;
    }

    // A save of the sample story's new game in the slot of the game's folder, its record changed
    // by edit, modified secondsAgo.
    void WriteSave(int slot, int secondsAgo, const std::function<void(SfMetaData_t&)>& edit)
    {
        RenaiEngine* engine = Headless();
        ASSERT_NE(engine, nullptr);
        // Not the new-game flow: the game screen waits for the week's activity.
        SerdesVariable* newGame = engine->GetVariable(story::kNewGame);
        ASSERT_NE(newGame, nullptr);
        const int16_t kept = newGame->value;
        newGame->value = 0;
        SfMetaData_t record{};
        const int filled = engine->GetSlotMetaDataFromCurrentGame(&record);
        SaveFileCopyString(record.memo, "saved");
        edit(record);
        const std::string folder = myFolder + "/data/BrenmoorQuennary";
        std::filesystem::create_directories(folder);
        const std::string path = SaveSlotPath(folder.c_str(), slot);
        const int saved = filled == 0 ? engine->Save(path.c_str(), &record, false) : -1;
        newGame->value = kept;
        ASSERT_EQ(saved, 0);
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
};

// The newest file passes its checksums but was written with another build's cipher key: Continue
// loads the autosave instead, and the log names the file it could not read.
TEST_F(SavesGameTest, ContinueLoadsTheNewestSaveThatLoads)
{
    WriteSave(0, 100, [](SfMetaData_t&) {});
    WriteSave(1, 10, [](SfMetaData_t& r) { r.magic ^= 0x01000100; });
    if (HasFatalFailure())
        return;
    const std::string script = std::string(theMenuReady) +
                               "expect-window mainWindow/continueButton enabled\n"
                               "+2 move mainWindow/continueButton\n"
                               "expect-window mainWindow/continueButton active\n"
                               "key Return\n"
                               "wait log 600 Showing screen: layouts/mainWindow.layout\n"
                               "wait idle 300\n"
                               "expect-screen MainWindow\n"
                               "expect-no-log Could not load\n"
                               "expect-no-log ERROR:\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("continue.txt", script)}), 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Unreadable save: " + myFolder +
                    "/data/BrenmoorQuennary/1.sav: not a save of this game (or written by "
                    "another build)."),
              1);
}

// A save whose header's date and period end agree while the game in it is two months further on:
// the game would run on past its period's end, and every save made from it would be refused by
// its own load. Continue refuses it, saying why, and stays on the menu.
TEST_F(SavesGameTest, ASaveWhoseGameIsDatedPastItsHeaderIsRefused)
{
    ASSERT_NE(Headless(), nullptr);
    EgCalendar* calendar = Headless()->GetCalendar();
    ASSERT_NE(calendar, nullptr);
    const EgDate today = calendar->GetCurrentDate();
    WriteSave(1, 10, [&](SfMetaData_t&) { calendar->SetCurrentDate(today + 61); });
    calendar->SetCurrentDate(today);
    if (HasFatalFailure())
        return;
    const std::string script = std::string(theMenuReady) +
                               "+2 move mainWindow/continueButton\n"
                               "key Return\n"
                               "wait log 300 Could not load the save in slot 1:\n"
                               "+100 expect-screen MainMenu\n"
                               "expect-no-log Showing screen: layouts/mainWindow.layout\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("continue.txt", script)}), 0) << Stderr();
    EXPECT_EQ(Count("WARNING: Could not load the save in slot 1: " + myFolder +
                    "/data/BrenmoorQuennary/1.sav: its header is dated day " +
                    std::to_string(today.GetScalar()) + " and the game in it day " +
                    std::to_string((today + 61).GetScalar()) + "."),
              1);
}

// A save whose player names end inside a character (a cut file, another program): the angel's
// answers and the choice's log line name the player, and show U+FFFD where the bytes stop.
TEST_F(SavesGameTest, NamesEndingInsideACharacterAreShownWithoutReadingPastThem)
{
    ASSERT_NE(Headless(), nullptr);
    SerdesCharacter* player = Headless()->GetCharacter(story::kPlayer);
    ASSERT_NE(player, nullptr);
    char* const first = player->firstName;
    char* const last = player->lastName;
    player->firstName = SerdesStringDuplicate("Ann\xF0\x9F");
    player->lastName = SerdesStringDuplicate("Mori\xE6");
    WriteSave(1, 10, [](SfMetaData_t&) {});
    std::free(player->firstName);
    std::free(player->lastName);
    player->firstName = first;
    player->lastName = last;
    if (HasFatalFailure())
        return;
    // Voices off and lines at once.
    std::filesystem::create_directories(myFolder + "/config/BrenmoorQuennary");
    std::ofstream(SettingsPath()) << "AudioVoiceMuted = 1\nTextBoxScrollSpeed = 3\n";
    const std::string script = std::string(theMenuReady) + theContinuedToTheAngelsReply +
                               "expect-no-log ERROR\n"
                               "quit\n";
    ASSERT_EQ(RunGame({"--test-input", Script("angel.txt", script)}), 0) << Stderr();
    EXPECT_EQ(Stderr().find("AddressSanitizer"), std::string::npos);
}

}  // namespace
