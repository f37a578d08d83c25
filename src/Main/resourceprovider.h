// The toolkit's resource provider: groups "" and "normal" read files relative to the working
// directory; group "datafile" reads raw objects of the resource datafile by name. Errors go to
// the logger and end the program. Created by the client before the toolkit system, deleted
// after it.
#pragma once

#include <CEGUI/DefaultResourceProvider.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

class RenaiResourceProvider : public CEGUI::DefaultResourceProvider
{
public:
    // Finds a raw object of the resource datafile: its bytes (owned by the data-file layer) and
    // their count, or null.
    using RawDataLookup = const void* (*)(const char* name, std::size_t* size);

    // The lookup the "datafile" group uses; null (and the default) is the data-file layer's
    // DfFindRawData.
    static void SetRawDataLookup(RawDataLookup lookup);

    void loadRawDataContainer(const CEGUI::String& filename, CEGUI::RawDataContainer& output,
                              const CEGUI::String& resourceGroup) override;
    void unloadRawDataContainer(CEGUI::RawDataContainer& data) override;

private:
    // Font files are read once: every font of a face at another size shares its bytes, which
    // stay until the last of them is unloaded.
    struct SharedFile
    {
        std::unique_ptr<CEGUI::uint8[]> bytes;
        std::size_t size = 0;
        int users = 0;
    };
    std::map<std::string, SharedFile> mySharedFiles;
};
