/*
 * Checks how RenaiResourceProvider fills and releases CEGUI containers from two sources: files on
 * disk, for the groups "" and "normal", and raw objects found by name, for the group "datafile".
 * Raw objects come through a lookup that is set on the class and not on one provider, so a test
 * sets the one it needs before it loads. The tests compare pointers as well as bytes, because who
 * owns a buffer matters as much as what it holds. The errors end the program, so those cases run
 * in a child process and are judged by the log.
 */
#include "../Main/scratchfolder.h"
#include "Datafile/datafile.h"
#include "Main/resourceprovider.h"

#include <CEGUI/DataContainer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ResourceProviderTest = ScratchFolderTest;

// Stands in for the datafile's raw objects: bytes the provider must not take over.
const unsigned char theRawObject[] = {'<', '?', 'x', 'm', 'l', ' ', '?', '>', 0, 7};

// Knows a single name; for any other it returns null and leaves *size untouched, which is what the
// NOT_THERE case below needs.
const void* FindRawObject(const char* name, std::size_t* size)
{
    if (std::strcmp(name, "SKIN_LOOKNFEEL") != 0)
        return nullptr;
    *size = sizeof theRawObject;
    return theRawObject;
}

TEST_F(ResourceProviderTest, FileGroupsReadFromDisk)
{
    const std::string path = myRoot + "/layout.xml";
    // The temporary stream dies at the end of the statement, which flushes and closes the file
    // before the provider reads it.
    std::ofstream(path) << "<GUILayout/>";
    RenaiResourceProvider provider;
    provider.setDefaultResourceGroup("normal");
    for (const char* group : {"", "normal"})
    {
        SCOPED_TRACE(group);
        CEGUI::RawDataContainer data;
        provider.loadRawDataContainer(path.c_str(), data, group);
        // Twelve is the length of the text alone, with no terminating zero, so the string below is
        // built with an explicit size.
        ASSERT_EQ(data.getSize(), 12u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getDataPtr()), data.getSize()),
                  "<GUILayout/>");
        provider.unloadRawDataContainer(data);
    }
}

// Fonts of one face at several sizes read its file once; the bytes live until the last font
// lets go, and other files still get a copy of their own.
TEST_F(ResourceProviderTest, FontFilesAreSharedUntilTheirLastUser)
{
    // The extension is in capitals and the file must be shared all the same; plain.layout is the
    // counterpart that must not be.
    const std::string font = myRoot + "/face.TTF";
    const std::string layout = myRoot + "/plain.layout";
    std::ofstream(font) << "glyphs";
    std::ofstream(layout) << "<GUILayout/>";
    RenaiResourceProvider provider;
    const auto text = [](const CEGUI::RawDataContainer& data) {
        return std::string(reinterpret_cast<const char*>(data.getDataPtr()), data.getSize());
    };

    auto small = std::make_unique<CEGUI::RawDataContainer>();
    CEGUI::RawDataContainer large;
    provider.loadRawDataContainer(font.c_str(), *small, "");
    provider.loadRawDataContainer(font.c_str(), large, "normal");
    EXPECT_EQ(small->getDataPtr(), large.getDataPtr());
    // The container's own release would free bytes another font still reads.
    provider.unloadRawDataContainer(*small);
    // The pointer has to be null by now, because the destructor run by the reset releases whatever
    // the container still holds.
    EXPECT_EQ(small->getDataPtr(), nullptr);
    small.reset();
    EXPECT_EQ(text(large), "glyphs");
    provider.unloadRawDataContainer(large);

    // Read again once nobody holds it: a changed file shows.
    std::ofstream(font) << "other glyphs";
    CEGUI::RawDataContainer again;
    provider.loadRawDataContainer(font.c_str(), again, "");
    EXPECT_EQ(text(again), "other glyphs");
    provider.unloadRawDataContainer(again);

    CEGUI::RawDataContainer first;
    CEGUI::RawDataContainer second;
    provider.loadRawDataContainer(layout.c_str(), first, "");
    provider.loadRawDataContainer(layout.c_str(), second, "");
    // Both containers are still loaded, so separate copies cannot have the same address; after an
    // unload the allocator could hand out the first one again.
    EXPECT_NE(first.getDataPtr(), second.getDataPtr());
    provider.unloadRawDataContainer(first);
    provider.unloadRawDataContainer(second);
}

TEST_F(ResourceProviderTest, DatafileBytesSurviveTheContainersRelease)
{
    RenaiResourceProvider::SetRawDataLookup(FindRawObject);
    RenaiResourceProvider provider;
    {
        CEGUI::RawDataContainer data;
        provider.loadRawDataContainer("SKIN_LOOKNFEEL", data, "datafile");
        ASSERT_EQ(data.getSize(), sizeof theRawObject);
        EXPECT_NE(data.getDataPtr(), theRawObject);
        // The object is ten bytes with a zero as the ninth, so a string comparison would miss the
        // last one.
        EXPECT_EQ(std::memcmp(data.getDataPtr(), theRawObject, sizeof theRawObject), 0);
        provider.unloadRawDataContainer(data);
        EXPECT_EQ(data.getDataPtr(), nullptr);
    }
    // A second load after the first container died still sees the datafile's bytes.
    CEGUI::RawDataContainer again;
    provider.loadRawDataContainer("SKIN_LOOKNFEEL", again, "datafile");
    EXPECT_EQ(std::memcmp(again.getDataPtr(), theRawObject, sizeof theRawObject), 0);
}

TEST_F(ResourceProviderTest, DatafileGroupReadsRealRawObjects)
{
#ifndef BQ_DF_FIXTURE_DIR
    GTEST_SKIP() << "no packed datafile fixture in this build";
#else
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(BQ_DF_FIXTURE_DIR);
    DfSetPassword(BQ_DF_TEST_PASSWORD);
    ASSERT_EQ(DfInit(nullptr, 1), 0);
    ASSERT_EQ(DfLoadMain(nullptr, nullptr), 0);
    std::size_t size = 0;
    const std::uint8_t* object = DfFindRawData("BLOB_OGG", &size);
    ASSERT_NE(object, nullptr);
    // Copied before the provider loads anything, so the check at the end does not compare the
    // datafile's memory with itself.
    const std::string original(reinterpret_cast<const char*>(object), size);

    // Null replaces any lookup an earlier test set; the load must then find the same object as
    // DfFindRawData.
    RenaiResourceProvider::SetRawDataLookup(nullptr);
    RenaiResourceProvider provider;
    {
        CEGUI::RawDataContainer data;
        provider.loadRawDataContainer("BLOB_OGG", data, "datafile");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getDataPtr()), data.getSize()),
                  original);
    }
    // The container above died without an unload, so its own release has run; the datafile's bytes
    // must have come through it unchanged.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DfFindRawData("BLOB_OGG", &size)), size),
              original);
    DfUnloadMain();
    DfCleanup();
    std::filesystem::current_path(previous);
#endif
}

TEST_F(ResourceProviderTest, ErrorsEndTheProgramWithTheirMessage)
{
    struct Case
    {
        const char* file;
        const char* group;
        const char* message;
    };
    // Group names are case-sensitive: "Normal" must be refused although "normal" reads from disk.
    const Case cases[] = {
        {"skin.scheme", "Normal", "ERROR: Unknown resource group."},
        {"", "normal", "ERROR: No filename given."},
        {"NOT_THERE", "datafile", "ERROR: Could not find raw data."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The statement runs in a child process, so the lookup set in it does not reach this one.
        // The pattern is matched against the child's stderr, the message itself against the log.
        EXPECT_DEATH(
            {
                RenaiResourceProvider::SetRawDataLookup(FindRawObject);
                RenaiResourceProvider provider;
                CEGUI::RawDataContainer data;
                provider.loadRawDataContainer(c.file, data, c.group);
            },
            "failed assertion");
        const std::vector<std::string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.message);
    }
}

}  // namespace
