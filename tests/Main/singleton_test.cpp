/*
 * Checks the order in which singletons are destroyed and that a destroyed one is not created
 * again. The scenarios run in a child process through EXPECT_EXIT, so tearing down process-wide
 * singletons there leaves the test program's own untouched. Where pointers are checked, the child
 * reports the result as its exit code, 0 or 3. Probe's constructor and destructor write lines to
 * the log file, which the parent then reads to check what happened and in which order.
 */
#include "Main/logger.h"
#include "Main/singleton.h"
#include "scratchfolder.h"

#include <cstdlib>

namespace {

// A singleton whose constructor and destructor leave a trace in the log.
template <int Tag, DestructionPhase Phase>
class Probe : public RenaiSingleton<Probe<Tag, Phase>>
{
public:
    Probe()
    {
        // Higher phases are destroyed first; singletons that share a phase go in the order they
        // were created.
        this->RegisterDestructor(Phase);
        RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Probe%d initialized.", Tag);
    }
    ~Probe() { RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "Probe%d deinitialized.", Tag); }
};

using ProbeA = Probe<1, 10>;
using ProbeB = Probe<2, 10>;
using ProbeC = Probe<3, 9>;
using ProbeD = Probe<4, 7>;
using ProbeLate = Probe<5, 8>;

// Creates ProbeLate only while it is being destroyed, i.e. during teardown.
class LateCreator : public RenaiSingleton<LateCreator>
{
public:
    // Phase 9 comes before ProbeLate's 8 and ProbeD's 7, so ProbeLate is first created in the
    // middle of teardown, with its own phase still ahead.
    LateCreator() { RegisterDestructor(9); }
    ~LateCreator() { ProbeLate::GetSingleton(); }
};

void Teardown()
{
    // The objects go first, while the manager that holds their records still exists; only then is
    // the manager itself destroyed, after which its GetSingleton returns null.
    DestructionManager::GetSingleton()->destroy_objects();
    DestructionManager::DestroySingleton();
}

using SingletonTest = ScratchFolderTest;

TEST_F(SingletonTest, TeardownRunsByDescendingPhaseThenCreationOrderAndLoggerLast)
{
    EXPECT_EXIT(
        {
            // Created in an order unrelated to the phases.
            ProbeC::GetSingleton();
            ProbeA::GetSingleton();
            ProbeD::GetSingleton();
            ProbeB::GetSingleton();
            Teardown();
            const bool allGone =
                ProbeA::GetSingleton() == nullptr && ProbeB::GetSingleton() == nullptr &&
                ProbeC::GetSingleton() == nullptr && ProbeD::GetSingleton() == nullptr &&
                RenaiLogger::GetSingleton() == nullptr &&
                DestructionManager::GetSingleton() == nullptr;
            std::exit(allGone ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");

    // In creation order the phases are 9, 10, 7 and 10, so destruction takes Probe1 and Probe2
    // (both 10, Probe1 created first), then Probe3 (9), then Probe4 (7). The logger goes last so
    // that it can record them all.
    const std::vector<std::string> expected = {
        "LOG: RenaiLogger initialized.", "LOG: Probe3 initialized.",
        "LOG: Probe1 initialized.",      "LOG: Probe4 initialized.",
        "LOG: Probe2 initialized.",      "LOG: Probe1 deinitialized.",
        "LOG: Probe2 deinitialized.",    "LOG: Probe3 deinitialized.",
        "LOG: Probe4 deinitialized.",    "LOG: RenaiLogger deinitialized.",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(SingletonTest, SingletonFirstCreatedDuringTeardownIsDestroyedToo)
{
    EXPECT_EXIT(
        {
            LateCreator::GetSingleton();
            ProbeD::GetSingleton();
            Teardown();
            std::exit(ProbeLate::GetSingleton() == nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> lines = LogLines();
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    const std::vector<std::string> expected = {
        "LOG: Probe5 initialized.",
        "LOG: Probe5 deinitialized.",
        "LOG: Probe4 deinitialized.",
        "LOG: RenaiLogger deinitialized.",
    };
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(tail, expected);
}

TEST_F(SingletonTest, DestroyedInstanceStaysGoneAndRepeatedDestroyDoesNothing)
{
    EXPECT_EXIT(
        {
            ProbeA* first = ProbeA::GetSingleton();
            const bool same = first != nullptr && ProbeA::GetSingleton() == first;
            ProbeA::destroy_instance();
            ProbeA::destroy_instance();
            ProbeB::destroy_instance();  // never created: not created now either
            const bool gone =
                ProbeA::GetSingleton() == nullptr && ProbeA::get_instance() == nullptr;
            // The record of ProbeA is still registered; teardown must cope with the gone instance.
            Teardown();
            std::exit(same && gone ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");

    const std::string log = ReadFile(AppDataFolder() + "/log.txt");
    // Probe2 would appear here if destroy_instance created an instance just to delete it.
    EXPECT_EQ(log.find("Probe2"), std::string::npos);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LOG: Probe1 deinitialized."), 1);
}

TEST_F(SingletonTest, InstancesLeftAtExitAreDeletedByTheirOwningPointers)
{
    EXPECT_EXIT(
        {
            ProbeA::GetSingleton();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Without a Teardown call the logger must still outlive ProbeA at process exit, or Probe1's
    // last line would be lost.
    EXPECT_EQ(lines.back(), "LOG: RenaiLogger deinitialized.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LOG: Probe1 deinitialized."), lines.end());
}

}  // namespace
