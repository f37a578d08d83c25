// bq_mkdolls MANIFEST
// Writes the placeholder manifest of the paper-doll data files from the portrait tables the game
// reads: every picture a doll asks for, per character and outfit, in the data file "dollNNMM"
// (packed into datafiles/media/high/NNMM.dat). Pictures are RGBA with their name drawn on them;
// strips hold three frames side by side.
#include "Main/paperdolltable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Body pictures stand 600 of 768 pixels high, so the overlays' offsets land on them.
const char* Size(const std::string& name)
{
    if (EndsWith(name, "EYES_PNG"))
        return "96x24";
    if (EndsWith(name, "MOUTH_PNG"))
        return "72x18";
    if (EndsWith(name, "DECAL_PNG"))
        return "48x40";
    return "240x600";
}

std::string FileName(std::string name)
{
    name = name.substr(0, name.size() - 4) + ".png";  // "..._PNG"
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

void Write(std::ofstream& out, int index, int outfit, const std::string& name)
{
    char datafile[32];  // room for "doll" and any two numbers
    std::snprintf(datafile, sizeof(datafile), "doll%02d%02d", index, outfit);
    // The whole-body pictures of one doll share their colour but for a band around their names:
    // like a portrait's faces, they differ only there.
    const std::string size = Size(name);
    out << datafile << ' ' << FileName(name) << " size=" << size << " doll=1"
        << (size == "240x600" ? " body=1" : "") << '\n';
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s manifest\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "# Written by bq_mkdolls from the portrait tables.\n";
    for (const RenaiPortraitTable* table : RenaiPortraitTables())
    {
        const int index = RenaiPortraitDatafileIndex(table->characterId);
        for (int outfit = 0; outfit < static_cast<int>(table->outfitVariables.size()); ++outfit)
        {
            std::set<std::string> written;
            for (const RenaiPortraitPicture& picture : RenaiPortraitPictures(*table, outfit))
            {
                if (written.insert(picture.name).second)
                    Write(out, index, outfit, picture.name);
            }
        }
    }
    // The Agent's class is not table-driven: two fixed names, one data file.
    const int agent = RenaiPortraitDatafileIndex(AgentCharacterId);
    Write(out, agent, 0, "AGENT_PNG");
    Write(out, agent, 0, "AGENTMOUTH_PNG");
    return out ? 0 : 1;
}
