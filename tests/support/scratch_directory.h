// A fresh directory that is the current directory while the object lives:
// where the program under test or benchmark writes its gor.rep.
#pragma once

#include <filesystem>
#include <string>

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string read(const std::string& name) const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
