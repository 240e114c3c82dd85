/*
 * Makes a unique folder under the system temp directory and removes it, with its contents, on
 * destruction. IsolatedHome points two environment variables at two such folders. readFile and
 * writeFile move whole files as binary strings.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace daub::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "daubwerk-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern must be mutable and then holds the
    // final path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

void IsolatedHome::use() const
{
    setenv("DAUBWERK_HOME", m_home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace daub::test
