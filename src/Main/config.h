// The game's configuration: typed values over the settings facility, with the defaults of every
// known key written at start when absent. Values once read or written are cached for the rest of
// the run; later changes made to the store by anyone else are not seen. Safe to call from the main
// and the load thread.
#pragma once

#include "Main/singleton.h"

#include <map>
#include <mutex>
#include <string>

class RenaiConfig : public RenaiSingleton<RenaiConfig>
{
public:
    ~RenaiConfig();

    // An absent or mistyped key reads as 0, false or "" (logged, then cached).
    int GetInt(const std::string& key);
    void SetInt(const std::string& key, int value);
    bool GetBool(const std::string& key);
    void SetBool(const std::string& key, bool value);
    std::string GetString(const std::string& key);
    void SetString(const std::string& key, const std::string& value);

    // Ask the store, not the caches.
    bool DoesIntExist(const std::string& key) const;
    bool DoesBoolExist(const std::string& key) const;
    bool DoesStringExist(const std::string& key) const;

    void PopulateDefaults();

private:
    friend class RenaiSingleton<RenaiConfig>;
    RenaiConfig();

    std::mutex myMutex;  // guards the caches
    std::map<std::string, int> myIntCache;
    std::map<std::string, std::string> myStringCache;
    std::map<std::string, bool> myBoolCache;
    bool myRefusalSaid = false;  // a refused store was logged and none has succeeded since
};
