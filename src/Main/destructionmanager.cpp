#include "Main/destructionmanager.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<bool> theManagerCreated{false};
}

std::unique_ptr<DestructionManager>& DestructionManager::get_instance()
{
    static std::unique_ptr<DestructionManager> theInstance = [] {
        theManagerCreated = true;
        return std::make_unique<DestructionManager>();
    }();
    return theInstance;
}

DestructionManager* DestructionManager::GetSingleton()
{
    return get_instance().get();
}

void DestructionManager::DestroySingleton()
{
    if (!theManagerCreated)
        return;
    delete get_instance().release();
}

void DestructionManager::Register(std::unique_ptr<Destructor> destructor)
{
    DestructionManager* manager = GetSingleton();
    if (manager == nullptr)
        return;
    std::lock_guard<std::mutex> lock(manager->myMutex);
    manager->myDestructors.push_back(destructor.release());
}

void DestructionManager::destroy_objects()
{
    for (;;)
    {
        Destructor* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(myMutex);
            if (myDestructors.empty())
                break;
            // max_element yields the first of equal phases, i.e. the earliest registered.
            auto it = std::max_element(
                myDestructors.begin(), myDestructors.end(),
                [](const Destructor* a, const Destructor* b) { return a->myPhase < b->myPhase; });
            next = *it;
            myDestructors.erase(it);
        }
        // Outside the lock: the destructor may create and register another singleton.
        next->destroy();
        delete next;
    }
}

DestructionManager::~DestructionManager()
{
    // Records left over are freed without destroying their singletons; their owning pointers
    // delete them at process exit.
    for (Destructor* destructor : myDestructors)
        delete destructor;
}
