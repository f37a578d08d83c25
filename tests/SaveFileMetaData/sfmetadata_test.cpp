/*
 * Pins the layout of the save file's metadata record and the way it travels through a file. Both
 * tests start from the one record Sample builds: the first turns it into bytes and reads them back
 * at fixed offsets, the second saves it, loads it and then feeds SfLoad damaged input. Offsets and
 * sizes are written as plain numbers, so a change to the record that moves a field fails here
 * instead of quietly making older files unreadable.
 */
#include "SaveFileMetaData/sfmetadata.h"
#include "SerDes/serdes.h"
#include "SerDes/serdesbytes.h"
#include "storybuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The fill has to come before the fields are set. Every string therefore has 0xCC behind its
// terminator, and any byte the conversion copies without clearing shows up as 204 in the zero
// checks.
SfMetaData_t Sample()
{
    SfMetaData_t m;
    std::memset(&m, 0xCC, sizeof m);  // garbage in every reserved byte
    m.magic = SaveFileMagic;
    m.version = SaveFileVersion;
    std::strcpy(m.memo, "before the festival");
    m.cycle = 3;
    m.date = 500;
    m.periodEnd = 507;
    std::memset(&m.stats, 0, sizeof m.stats);
    m.stats.charm.level = 9;
    std::strcpy(m.lastName, "Lee");
    std::strcpy(m.firstName, "Ann");
    m.quirks = 0x5;
    m.birthday = 45;
    m.bloodType = 3;
    m.randSeed = 16807;
    m.endingBits1 = 1;
    m.endingBits2 = 2;
    m.plotArc = 0x51;
    m.randomArc = 0x52;
    std::strcpy(m.build, "Demo v1.0.4");
    return m;
}

}  // namespace

TEST(SfMetaData, BytesSitAtTheirOffsetsAndReservedAreasAreZero)
{
    EXPECT_EQ(SfMetaDataSizeInBytes(), 3976u);
    const SfMetaData_t m = Sample();
    std::vector<uint8_t> b(SfMetaDataSizeInBytes());
    SfMetaDataToBytes(&m, b.data());
    EXPECT_EQ(SerdesGetU32(&b[0]), 0xC0DEBABEu);
    EXPECT_EQ(SerdesGetI32(&b[4]), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), "before the festival");
    EXPECT_EQ(SerdesGetI16(&b[520]), 3);
    EXPECT_EQ(SerdesGetI32(&b[528]), 507);
    // The stat block starts at 532 and the level lies 30 bytes into it, so this reads bytes 562
    // and 563.
    EXPECT_EQ(SerdesGetI16(&b[532 + 30]), 9);  // charm level in the stat block
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[608]), "Lee");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[1120]), "Ann");
    EXPECT_EQ(SerdesGetU32(&b[1644]), 16807u);
    EXPECT_EQ(SerdesGetU32(&b[1664]), 0x52u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[1668]), "Demo v1.0.4");
    // 522 and 523 are the two bytes behind the 16-bit cycle at 520; 3975 is the last byte of the
    // 3976-byte record.
    for (size_t at : {520u + 2, 521u + 2, 1656u, 1657u, 1658u, 1659u, 2180u, 3000u, 3975u})
        EXPECT_EQ(b[at], 0) << at;
    // The memo starts at 8, and 8 + 511 = 519 is the byte just before the cycle.
    EXPECT_EQ(b[8 + 511], 0);  // unused string bytes are 0, not garbage
}

TEST(SfMetaData, SaveThenLoadAndDamagedFiles)
{
    const std::string path = StoryTempPath("meta.sav");
    const SfMetaData_t m = Sample();
    ASSERT_EQ(SfSave(&m, path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    SfMetaData_t back;
    ASSERT_EQ(SfLoad(&back, path.c_str()), 0);
    EXPECT_EQ(back.randSeed, m.randSeed);
    EXPECT_EQ(back.bloodType, 3);
    EXPECT_STREQ(back.build, "Demo v1.0.4");
    EXPECT_EQ(back.stats.charm.level, 9);

    // Strings with no NUL in the file end at their last byte.
    std::vector<uint8_t> raw(SfMetaDataSizeInBytes(), 'x');
    // Written through the serializer instead of SfSave, which would start from a proper record;
    // here even the magic consists of x bytes, and SfLoad still has to return 0.
    SerdesContext* ctx = SerdesCreateContextForWrite(path.c_str(), 0);
    ASSERT_EQ(SerdesWriteMetaDataChunk(ctx, raw.size(), raw.data()), 0);
    ASSERT_EQ(SerdesDestroyContext(ctx), 0);
    ASSERT_EQ(SfLoad(&back, path.c_str()), 0);
    // 511 characters and a terminator fill the 512-byte field.
    EXPECT_EQ(std::strlen(back.memo), 511u);
    EXPECT_EQ(std::strlen(back.build), 511u);

    // Too short, or missing: 1 and the record unchanged.
    std::filesystem::resize_file(path, 3975);
    // One byte short of 3976 is enough to be refused; the known memo shows that the failed load
    // wrote nothing into the record.
    SfMetaData_t untouched = Sample();
    EXPECT_EQ(SfLoad(&untouched, path.c_str()), 1);
    EXPECT_STREQ(untouched.memo, "before the festival");
    EXPECT_EQ(SfLoad(&untouched, StoryTempPath("missing.sav").c_str()), 1);
    EXPECT_EQ(SfSave(&m, "/no/such/folder/meta.sav"), 1);
}
