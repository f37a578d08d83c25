// bq_fuzz_seeds CONTENT OUTPUT
// Writes the harnesses' starting corpora from the sample content, one folder per harness under
// OUTPUT, in the plain form the harnesses take: the story-data files deciphered, a save and an
// omake.sav made by the engine on the sample story, a settings file written by the settings
// store, and small Targa images of every kind the decoder reads. (The Ogg seeds come from
// bq_mkogg.)
#include "Engine/egmain.h"
#include "Main/savefile.h"
#include "SerDes/serdes.h"
#include "Settings/settings.h"
#include "fuzzfiles.h"
#include "storycrc.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

FuzzBytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return FuzzBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Put(const fs::path& path, const FuzzBytes& bytes)
{
    fs::create_directories(path.parent_path());
    return FuzzWriteFile(path.string(), bytes);
}

// A story-data file without cipher; the epilogue's raw word is deciphered with the rest, as the
// harness enciphers its whole input.
bool StorySeeds(const fs::path& content, const fs::path& out)
{
    bool ok = true;
    for (const char* name : {"datanv.ven", "datag.ven", "datav.ven"})
    {
        const FuzzBytes file = ReadAll(content / "datafiles/media" / name);
        ok = ok && !file.empty() &&
             Put(out / "storydata" / name, FuzzDecipher(file.data(), file.size()));
    }
    return ok;
}

// A new game's save and the merged omake.sav, taken apart into their plain bytes.
bool EngineSeeds(const fs::path& content, const fs::path& out, const fs::path& scratch)
{
    const std::string media = (content / "datafiles/media").string();
    const std::string omake = (scratch / "omake.sav").string();
    EgMain engine;
    if (engine.Init((media + "/datanv.ven").c_str(), BQ_STORY_CRC_NONVOLATILES,
                    (media + "/datag.ven").c_str(), BQ_STORY_CRC_GLOBALS, omake.c_str(),
                    EgDate(1, 5, 1), EgDate(3, 12, 31)) != 0 ||
        engine.New((media + "/datav.ven").c_str(), BQ_STORY_CRC_VOLATILES, EgDate(1, 5, 1),
                   EgDate(3, 12, 31)) != 0)
        return false;
    const FuzzBytes extras = ReadAll(omake);
    if (extras.empty() || !Put(out / "omake/omake.sav", FuzzDecipher(extras.data(), extras.size())))
        return false;

    SfMetaData_t meta;
    const std::string slot = (scratch / "1.sav").string();
    if (SaveFileFillMetaData(engine, engine.GetCurrentDate(), engine.GetCurrentDate(), &meta) !=
            0 ||
        SaveFileWrite(
            slot.c_str(), meta, [&engine](SerdesContext* ctx) { return engine.Save(ctx); },
            false) != 0)
        return false;
    // Record and stream without their CRC words; the keystream skips those words.
    const FuzzBytes file = ReadAll(slot);
    if (file.size() < SAVE_FILE_HEADER_SIZE + 8)
        return false;
    FuzzBytes plain = FuzzDecipher(file.data(), SAVE_FILE_HEADER_SIZE);
    const FuzzBytes body =
        FuzzDecipher(file.data() + SAVE_FILE_HEADER_SIZE + 4,
                     file.size() - SAVE_FILE_HEADER_SIZE - 8, SAVE_FILE_HEADER_SIZE);
    plain.insert(plain.end(), body.begin(), body.end());
    return Put(out / "save/new-game.sav", plain);
}

bool SettingsSeed(const fs::path& out, const fs::path& scratch)
{
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    if (SettingsInit("Tavoni Studios", "Brenmoor", "Quennary") != 0)
        return false;
    SettingsSetU32(nullptr, "ScreenWidth", 1024);
    SettingsSetU32(nullptr, "FullScreen", 0);
    SettingsSetU32(nullptr, "AudioMasterVolume", 255);
    SettingsSetString(nullptr, "PlayerName", "Ann \"the\" Lee");
    SettingsCleanup();
    const FuzzBytes text = ReadAll(scratch / "BrenmoorQuennary/settings.conf");
    return !text.empty() && Put(out / "settings/settings.conf", text);
}

// 2 x 2 pictures: uncompressed at 16, 24 and 32 bits, and run-length coded at 24 bits.
bool TargaSeeds(const fs::path& out)
{
    const auto header = [](uint8_t type, uint8_t depth) {
        return FuzzBytes{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, depth, 0};
    };
    bool ok = true;
    for (uint8_t depth : {16, 24, 32})
    {
        FuzzBytes image = header(2, depth);
        for (int pixel = 0; pixel < 4; ++pixel)
            for (int byte = 0; byte < depth / 8; ++byte)
                image.push_back(static_cast<uint8_t>(pixel * 60 + byte * 20));
        ok = ok && Put(out / ("targa/plain" + std::to_string(depth) + ".tga"), image);
    }
    // One run of three pixels, then one raw pixel.
    FuzzBytes rle = header(10, 24);
    rle.insert(rle.end(), {0x82, 10, 20, 30, 0x00, 200, 100, 50});
    return ok && Put(out / "targa/rle24.tga", rle);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: bq_fuzz_seeds CONTENT OUTPUT\n";
        return 2;
    }
    const fs::path content = argv[1];
    const fs::path out = argv[2];
    const fs::path scratch = FuzzFolder();
    const bool ok = StorySeeds(content, out) && EngineSeeds(content, out, scratch) &&
                    SettingsSeed(out, scratch) && TargaSeeds(out);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!ok)
        std::cerr << "bq_fuzz_seeds: could not write the seeds\n";
    return ok ? 0 : 1;
}
