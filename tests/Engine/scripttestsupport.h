// Test helpers: a concrete engine without events, and small builders for expression and
// command lists that tests own and free.
#pragma once

#include <initializer_list>
#include <string>

#include "Engine/egserdes.h"
#include "SerDes/serdestypes.h"

// The root engine with the two event operations answered by the test.
class ScriptTestEngine : public EgSerdes
{
public:
    SerdesEvent* GetCurrentEvent() override { return myCurrentEvent; }
    int ExecuteEvent(uint32_t characterId, uint32_t eventId, bool notifyBegin,
                     bool immediate) override
    {
        myExecuted.push_back({characterId, eventId, notifyBegin});
        return EG_OK;
    }

    // A calendar of the client's range, owned by the engine.
    void UseCalendar(EgDate start = EgDate(1, 5, 1), EgDate end = EgDate(3, 12, 31))
    {
        delete myCalendar;
        myCalendar = new EgCalendar();
        myCalendar->Init(this, start, end);
    }

    bool EndGameFlag() const { return myEndGame != 0; }
    bool EndCycleFlag() const { return myEndCycle != 0; }

    struct Executed
    {
        uint32_t characterId, eventId;
        bool notifyBegin;
    };
    SerdesEvent* myCurrentEvent = nullptr;
    std::vector<Executed> myExecuted;
};

// One expression element: a number, or an op with an optional id / selector.
struct ExpItem
{
    uint8_t op;
    double number = 0;
    uint32_t id = 0;
    int16_t selector = 0;
};
inline ExpItem Num(double n)
{
    return {1, n};
}
inline ExpItem Op(uint8_t op, uint32_t id = 0)
{
    return {op, 0, id};
}
inline ExpItem Stat(uint32_t characterId, int16_t selector)
{
    return {2, 0, characterId, selector};
}

inline void FillExp(SerdesList* list, std::initializer_list<ExpItem> items)
{
    for (const ExpItem& item : items)
    {
        SerdesListNode* node = SerdesListAppendNew(list, SERDES_NODE_EXP);
        node->exp.op = item.op;
        node->exp.number = static_cast<float>(item.number);
        node->exp.id = item.id;
        node->exp.selector = item.selector;
    }
}

// A list that frees its nodes when it goes out of scope.
class OwnedList
{
public:
    OwnedList() { SerdesListInit(&myList); }
    explicit OwnedList(std::initializer_list<ExpItem> items) : OwnedList()
    {
        FillExp(&myList, items);
    }
    ~OwnedList() { SerdesListRemoveAllNodes(&myList); }
    void Clear() { SerdesListRemoveAllNodes(&myList); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    SerdesList* get() { return &myList; }

    // Appends a command node and returns it for the caller to fill.
    SerdesListNodeCmd_t& AddCmd(uint8_t opcode)
    {
        SerdesListNode* node = SerdesListAppendNew(&myList, SERDES_NODE_CMD);
        node->cmd.opcode = opcode;
        return node->cmd;
    }

private:
    SerdesList myList;
};

// Sets a command's string operand (freed with the node).
inline void SetStr(SerdesListNodeCmd_t& cmd, int index, const char* text)
{
    SerdesStringAssign(&cmd.str[index], text);
}
