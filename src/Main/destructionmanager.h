// Teardown of the client's singletons in a fixed order. Each singleton registers one record with
// its phase when it is constructed; after the run, destroy_objects() destroys the singletons from
// the highest phase down, equal phases in registration order. The manager owns the records.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using DestructionPhase = std::int32_t;

class Destructor
{
public:
    explicit Destructor(DestructionPhase phase) : myPhase(phase) {}
    virtual ~Destructor() = default;
    virtual void destroy() = 0;

    DestructionPhase myPhase;
};

// Destroys the one instance of singleton class T.
template <class T>
class TDestructor : public Destructor
{
public:
    explicit TDestructor(DestructionPhase phase) : Destructor(phase) {}
    void destroy() override { T::destroy_instance(); }
};

class DestructionManager
{
public:
    static std::unique_ptr<DestructionManager>& get_instance();
    static DestructionManager* GetSingleton();
    static void DestroySingleton();

    // Takes ownership of the record. Once the manager itself is gone the record is dropped and
    // the singleton is left to its owning pointer, which deletes it at process exit.
    static void Register(std::unique_ptr<Destructor> destructor);

    // Destroys every registered singleton. A singleton first created while others are being
    // destroyed registers during the walk and is destroyed in its turn.
    void destroy_objects();

    ~DestructionManager();

private:
    std::mutex myMutex;                      // registrations may come from the load thread
    std::vector<Destructor*> myDestructors;  // owned, registration order
};
