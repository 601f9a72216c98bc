#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Unsets the named variables while it lives and puts back what was there afterwards, so a test
// neither sees the caller's settings nor leaks its own.
class ClearedEnvironment {
public:
    template <typename Names>
    explicit ClearedEnvironment(const Names& names) {
        for (const char* name : names) {
            names_.emplace_back(name);
            if (const char* value = std::getenv(name))
                saved_[name] = value;
            unsetenv(name);
        }
    }
    ~ClearedEnvironment() {
        for (const std::string& name : names_) {
            const auto kept = saved_.find(name);
            if (kept == saved_.end())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), kept->second.c_str(), 1);
        }
    }
    ClearedEnvironment(const ClearedEnvironment&) = delete;
    ClearedEnvironment& operator=(const ClearedEnvironment&) = delete;

private:
    std::vector<std::string> names_;
    std::map<std::string, std::string> saved_;
};
