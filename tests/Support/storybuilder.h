// Builds story records in code and writes them as story-data files with the engine's own
// writer. A StoryBuilder owns the records it made and frees them when destroyed.
//
//   StoryBuilder story;
//   SerdesEvent* e = story.AddEvent(0x10, SERDES_EVENT_TYPE_AUTO, player, "intro");
//   ExpNum(&e->condition, 1);
//   CmdSetVariable(&e->cmds, 0x20, 5);
//   uint32_t crc;
//   story.Write(path, true, &crc);  // crc: the register the reader must expect
#pragma once

#include "SerDes/serdes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class StoryBuilder
{
public:
    StoryBuilder() = default;
    StoryBuilder(const StoryBuilder&) = delete;
    StoryBuilder& operator=(const StoryBuilder&) = delete;
    ~StoryBuilder();

    SerdesVariable* AddVariable(uint32_t id, int16_t value);
    SerdesGlobal* AddGlobal(uint32_t id, int16_t value);
    SerdesCharacter* AddCharacter(uint32_t id, const char* firstName, const char* lastName);
    SerdesLocation* AddLocation(uint32_t id, const char* name, const char* background,
                                uint8_t flag = 0);
    SerdesEvent* AddEvent(uint32_t id, uint8_t type, uint32_t character, const char* name);
    SerdesProcedure* AddProcedure(uint32_t id);
    SerdesFunction* AddFunction(uint32_t id);
    SerdesArc* AddArc(uint32_t id, uint8_t type);
    SerdesOmake* AddOmake(uint32_t id, uint16_t category, int16_t counter, const char* title,
                          const char* resource);
    SerdesActivity* AddActivity(uint32_t id, uint32_t event, uint32_t buttonVariable,
                                uint16_t buttonId, const char* name);

    // The records in the order they were added, with their tags.
    const std::vector<std::pair<uint32_t, void*>>& Objects() const { return myObjects; }

    // Writes every record in order. With withCrc the file gets a CRC register and ends with
    // the epilogue, and *crc (when given) receives the register the reader must expect;
    // without it the file is written like the global extras file. 0 or -1.
    int Write(const std::string& path, bool withCrc, uint32_t* crc = nullptr) const;
    // Writes the records through an open context (no epilogue).
    int WriteObjects(SerdesContext* ctx) const;

private:
    template <typename T>
    T* Add(uint32_t tag, T* record);

    std::vector<std::pair<uint32_t, void*>> myObjects;  // owned
};

// Writes one object of any tag (no epilogue tag); -1 for unknown tags.
int StoryWriteObject(SerdesContext* ctx, uint32_t tag, const void* record);

// Reads every object of a file until the end of the objects. Returns the tags and records
// (free them with StoryFreeObjects) and stores SerdesReadNextObject's last result and the CRC
// register after the last object.
struct StoryReadResult
{
    std::vector<std::pair<uint32_t, void*>> objects;
    int last = 0;
    uint32_t crc = 0;
    bool opened = false;
};
StoryReadResult StoryReadFile(const std::string& path, bool withCrc);
void StoryFreeObjects(std::vector<std::pair<uint32_t, void*>>& objects);
// The offset at which each object of a stream file ends, in file order.
std::vector<uint64_t> StoryObjectEnds(const std::string& path);

// A path in a temporary folder private to this process (removed at exit).
std::string StoryTempPath(const std::string& name);

// ---- list helpers (each appends one node; nodes are owned by the list) ----

void AddId(SerdesList* list, uint32_t id);
void ExpNum(SerdesList* list, float number);
void ExpStat(SerdesList* list, uint32_t character, int16_t selector);
void ExpId(SerdesList* list, uint8_t op, uint32_t id);
void ExpOp(SerdesList* list, uint8_t op);

// A command node with the given opcode; fill its operands through the returned payload.
SerdesListNodeCmd_t* Cmd(SerdesList* list, uint8_t opcode);
// Common commands.
SerdesListNodeCmd_t* CmdSetVariable(SerdesList* list, uint32_t variable, float value);  // 24
SerdesListNodeCmd_t* CmdSetGlobal(SerdesList* list, uint32_t global, float value);      // 23
SerdesListNodeCmd_t* CmdSay(SerdesList* list, uint32_t character, const char* name,
                            const char* text, const char* voice = "");        // 4
SerdesListNodeCmd_t* CmdCallProcedure(SerdesList* list, uint32_t procedure);  // 34
SerdesListNodeCmd_t* CmdGoto(SerdesList* list, uint16_t dialogue);            // 26
// Sets a string operand or field (aborts the test program when out of memory).
void SetString(char** field, const char* text);

SerdesListNodeDialogue_t* AddDialogue(SerdesList* dialogues, uint16_t id, bool noShuffle);
SerdesListNodeDialogueEntry_t* AddEntry(SerdesListNodeDialogue_t* dialogue, const char* text);
