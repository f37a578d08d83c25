// The main menu's choice of the save to continue: the newest by modification second.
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
