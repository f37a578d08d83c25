// The calling thread's name, as a debugger shows it.
#pragma once

#include <pthread.h>

#include <string>

inline std::string CurrentThreadName()
{
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}
