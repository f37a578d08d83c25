// One instance per process, reached through static accessors. A class derives from
// RenaiSingleton<Class>, makes the base a friend if its constructor is private, and calls
// RegisterDestructor(phase) first thing in its constructor. Once destroyed, an instance is never
// created again: GetSingleton() then returns null for the rest of the process.
#pragma once

#include "Main/destructionmanager.h"

#include <atomic>
#include <memory>

template <class T>
class RenaiSingleton
{
public:
    // The function-static owning pointer; the first call creates the instance.
    static std::unique_ptr<T>& get_instance()
    {
        static std::unique_ptr<T> theInstance = [] {
            theCreated = true;
            return std::unique_ptr<T>(new T());
        }();
        return theInstance;
    }

    static T* GetSingleton() { return get_instance().get(); }

    static void destroy_instance()
    {
        if (!theCreated)
            return;
        // Released first, so the instance is already out of reach while its destructor runs.
        delete get_instance().release();
    }

protected:
    RenaiSingleton() = default;
    ~RenaiSingleton() = default;

    static void RegisterDestructor(DestructionPhase phase)
    {
        DestructionManager::Register(std::make_unique<TDestructor<T>>(phase));
    }

private:
    static inline std::atomic<bool> theCreated{false};
};
