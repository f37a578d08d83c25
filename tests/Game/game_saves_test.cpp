// Saves from outside as the title screen meets them: made by the headless game on the sample
// story, some changed as another build would have written them.
#include "gametest.h"

#include "headlessgame.h"

#include "Main/engine.h"
#include "Main/savefile.h"
#include "Main/storyids.h"

#include <functional>

namespace {

class SavesGameTest : public GameTest
{
protected:
    // A save of the sample story's new game in the slot of the game's folder, its record changed
    // by edit, modified secondsAgo. The headless game runs once per process.
    void WriteSave(int slot, int secondsAgo, const std::function<void(SfMetaData_t&)>& edit)
    {
        static const bool started = StartHeadlessGame();
        ASSERT_TRUE(started);
        RenaiEngine* engine = RenaiEngine::GetSingleton();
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

}  // namespace
