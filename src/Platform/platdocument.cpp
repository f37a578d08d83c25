#include "Platform/platdocument.h"

#include "Platform/platlog.h"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace {

std::mutex theOpenerMutex;
std::string theOpener = "xdg-open";

}  // namespace

void PlatSetDocumentOpener(const char* program)
{
    std::lock_guard<std::mutex> lock(theOpenerMutex);
    theOpener = program ? program : "xdg-open";
}

bool PlatOpenDocument(const char* path)
{
    char absolute[PATH_MAX];
    if (!path || !realpath(path, absolute))
    {
        PlatLog(PlatLogWarning, "Could not open document %s: %s", path ? path : "(null)",
                std::strerror(errno));
        return false;
    }
    std::string opener;
    {
        std::lock_guard<std::mutex> lock(theOpenerMutex);
        opener = theOpener;
    }

    // An absolute path starts with '/', so the opener never mistakes it for an option.
    char* argv[] = {opener.data(), absolute, nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        PlatLog(PlatLogWarning, "Could not start %s to open %s: %s", opener.c_str(), absolute,
                std::strerror(error));
        return false;
    }
    // The opener may run as long as the viewer does; reap it without holding up the game.
    std::thread([pid] {
        pthread_setname_np(pthread_self(), "doc-reaper");
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {}
    }).detach();
    return true;
}
