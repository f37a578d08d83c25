#include "Main/resourceprovider.h"

#include "Datafile/datafile.h"
#include "Main/logger.h"

#include <CEGUI/DataContainer.h>

#include <cstring>

namespace {

const void* FindInDatafiles(const char* name, std::size_t* size)
{
    return DfFindRawData(name, size);
}

RenaiResourceProvider::RawDataLookup theRawDataLookup = FindInDatafiles;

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
        CEGUI::DefaultResourceProvider::loadRawDataContainer(filename, output, resourceGroup);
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
