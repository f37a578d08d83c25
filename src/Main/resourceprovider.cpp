/*
 * Loads files and datafile objects for the toolkit and keeps one shared copy of each font file in
 * use. Loading picks the source by resource group; unloading recognises shared bytes by their
 * address and hands other containers to the default provider. Each load of a shared font must be
 * matched by one unload, since the count of users decides when the bytes go.
 */
#include "Main/resourceprovider.h"

#include "Datafile/datafile.h"
#include "Main/logger.h"

#include <CEGUI/DataContainer.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const void* FindInDatafiles(const char* name, std::size_t* size)
{
    return DfFindRawData(name, size);
}

RenaiResourceProvider::RawDataLookup theRawDataLookup = FindInDatafiles;

// Compares the text after the last dot without regard to case, so "A.TTF" is a font and a name
// with no dot is not.
bool IsFontFile(const CEGUI::String& filename)
{
    const std::string name = filename.c_str();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ttf" || extension == "otf";
}

}  // namespace

void RenaiResourceProvider::SetRawDataLookup(RawDataLookup lookup)
{
    theRawDataLookup = lookup ? lookup : FindInDatafiles;
}

void RenaiResourceProvider::loadRawDataContainer(const CEGUI::String& filename,
                                                 CEGUI::RawDataContainer& output,
                                                 const CEGUI::String& resourceGroup)
{
    if (filename.empty())
        RenaiLogger::GetSingleton()->Fatal("No filename given.");

    if (resourceGroup.empty() || resourceGroup == "normal")
    {
        if (!IsFontFile(filename))
        {
            CEGUI::DefaultResourceProvider::loadRawDataContainer(filename, output, resourceGroup);
            return;
        }
        // The first request creates the entry with users 0. If the read below throws, it stays at
        // 0, so the next request reads the file again instead of sharing nothing.
        SharedFile& file = mySharedFiles[filename.c_str()];
        if (file.users == 0)
        {
            CEGUI::RawDataContainer read;
            CEGUI::DefaultResourceProvider::loadRawDataContainer(filename, read, resourceGroup);
            file.bytes.reset(read.getDataPtr());
            file.size = read.getSize();
            // The map entry owns the bytes now; without this the local container would free them
            // as it goes out of scope.
            read.setData(nullptr);
        }
        ++file.users;
        output.setData(file.bytes.get());
        output.setSize(file.size);
        return;
    }

    if (resourceGroup == "datafile")
    {
        std::size_t size = 0;
        const void* bytes = theRawDataLookup ? theRawDataLookup(filename.c_str(), &size) : nullptr;
        if (bytes == nullptr)
            RenaiLogger::GetSingleton()->Fatal("Could not find raw data.");
        // The container frees what it holds; the datafile keeps its own bytes, so it gets a copy.
        CEGUI::uint8* copy = new CEGUI::uint8[size];
        std::memcpy(copy, bytes, size);
        output.setData(copy);
        output.setSize(size);
        return;
    }

    RenaiLogger::GetSingleton()->Fatal("Unknown resource group.");
}

void RenaiResourceProvider::unloadRawDataContainer(CEGUI::RawDataContainer& data)
{
    // The container carries no file name, so the address is what identifies a shared file. Null is
    // ruled out first, because an entry without bytes would match it.
    const auto shared = std::find_if(mySharedFiles.begin(), mySharedFiles.end(), [&](auto& file) {
        return data.getDataPtr() != nullptr && data.getDataPtr() == file.second.bytes.get();
    });
    if (shared == mySharedFiles.end())
    {
        CEGUI::DefaultResourceProvider::unloadRawDataContainer(data);
        return;
    }
    // The container must not free shared bytes itself.
    data.setData(nullptr);
    data.setSize(0);
    // With two fonts on one file the count goes 2, 1, 0, and only the last step erases the entry
    // and frees its bytes.
    if (--shared->second.users == 0)
        mySharedFiles.erase(shared);
}
