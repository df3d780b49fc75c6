// A private scratch directory for one test, removed with everything in it.
#pragma once
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path; }
    // path + separator + name
    std::string File(const std::string& name) const;

private:
    std::string path;
};
