// The main menu's choice of the save to continue: the newest by modification second, of the saves
// this build can read.
#include "bridgefixture.h"

#include "Main/screenmainmenu.h"

#include <chrono>
#include <filesystem>

namespace {
// Sets a save's modification time to a whole second.
void SetSecond(const std::string& path, int second)
{
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(
        path,
        std::chrono::time_point_cast<std::chrono::seconds>(base) + std::chrono::seconds(second));
}
}  // namespace

TEST_F(BridgeTest, ContinueTakesTheNewestSaveAndTheLowerSlotOfOneSecond)
{
    TestEngine& engine = Start();
    EXPECT_EQ(RenaiLastModifiedSlot(engine), -1) << "no save";

    ASSERT_EQ(engine.SaveSlot(0, "auto", true), 0);
    EXPECT_EQ(RenaiLastModifiedSlot(engine), 0) << "only the autosave";

    ASSERT_EQ(engine.SaveSlot(3, "three", false), 0);
    ASSERT_EQ(engine.SaveSlot(50, "fifty", false), 0);
    SetSecond(SlotFile(0), 1);
    SetSecond(SlotFile(3), 2);
    SetSecond(SlotFile(50), 3);
    EXPECT_EQ(RenaiLastModifiedSlot(engine), 50) << "slot 50 written last";

    SetSecond(SlotFile(3), 3);
    EXPECT_EQ(RenaiLastModifiedSlot(engine), 3) << "the same second: the lower slot";

    // A file that is not a valid save is never chosen, however new.
    WriteBytes(SlotFile(7), {1, 2, 3});
    SetSecond(SlotFile(7), 9);
    EXPECT_EQ(RenaiLastModifiedSlot(engine), 3);
}

TEST_F(BridgeTest, NewestSaveWithAFlippedBodyByteIsOfferedButDoesNotLoad)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(2, "two", false), 0);
    std::vector<uint8_t> bytes = ReadBytes(SlotFile(2));
    ASSERT_GT(bytes.size(), 4100u);
    bytes[4050] ^= 0x01;  // inside the engine's body, after the header and its CRC word
    WriteBytes(SlotFile(2), bytes);

    EXPECT_EQ(RenaiLastModifiedSlot(engine), 2) << "the header still reads as a save";
    EXPECT_NE(engine.LoadSlot(2), 0);
}

// A save of another version, or one written with another build's cipher key (its checksums hold
// and its record reads as a wrong magic), is no save: never the newest, refused with its reason.
TEST_F(BridgeTest, SavesOfAnotherVersionOrKeyAreNeverTheNewest)
{
    TestEngine& engine = Start();
    ASSERT_EQ(engine.SaveSlot(0, "auto", true), 0);
    SetSecond(SlotFile(0), 1);
    struct Case
    {
        int slot;
        uint32_t magic;
        int32_t version;
    };
    const Case cases[] = {
        {1, SaveFileMagic, 3}, {2, SaveFileMagic, 1},  {3, SaveFileMagic, 0x7fffffff},
        {4, SaveFileMagic, 0}, {5, SaveFileMagic, -2}, {6, 0x3A51C0DE, SaveFileVersion},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        SfMetaData_t record;
        ASSERT_EQ(engine.GetSlotMetaDataFromCurrentGame(&record), 0);
        record.magic = c.magic;
        record.version = c.version;
        ASSERT_EQ(engine.Save(SlotFile(c.slot).c_str(), &record, false), 0);
        SetSecond(SlotFile(c.slot), 10 + c.slot);
        EXPECT_EQ(engine.CheckCrc32(SlotFile(c.slot).c_str(), true), 0);
        EXPECT_FALSE(engine.DoesExistSaveFile(c.slot));
        long time = 0;
        EXPECT_EQ(engine.GetSaveFileTime(c.slot, &time), -1);
        EXPECT_EQ(engine.GetSlotMetaDataFromFile(c.slot, &record), -1);
        EXPECT_EQ(engine.LoadSlot(c.slot), -1);
        const std::string why = c.magic == SaveFileMagic
                                    ? "save version " + std::to_string(c.version) + " is not"
                                    : "not a save of this game";
        const std::string failure = engine.GetLastSlotFailure();
        EXPECT_EQ(failure.rfind(SlotFile(c.slot) + ": " + why, 0), 0u) << failure;
    }
    EXPECT_EQ(RenaiSlotsNewestFirst(engine), std::vector<int>{0});
    EXPECT_EQ(RenaiLastModifiedSlot(engine), 0);
    EXPECT_FALSE(engine.DoesExistSaveFile(1, 50));
}
