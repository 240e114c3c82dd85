#pragma once
// A temporary directory removed with its contents when the object dies.

#include <filesystem>
#include <string>

namespace daub::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A home for the program and its instance markers in fresh temporary folders, so that
// a test never reads or writes the user's profile, data files or running markers.
class IsolatedHome {
public:
    // Points DAUBWERK_HOME and XDG_RUNTIME_DIR at the folders; call before each test.
    void use() const;
    const std::filesystem::path& home() const { return m_home.path(); }

private:
    TempDir m_home;
    TempDir m_runtime;
};

// Whole file as bytes / text; empty when missing.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace daub::test
