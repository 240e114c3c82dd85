#pragma once
// daubwerk-cli: the headless front end over the core. runCli is the whole program
// minus main(), so tests call it directly and read what it printed.

#include <iosfwd>
#include <string>
#include <vector>

namespace daub::cli {

// args excludes the program name. Returns the process exit status.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace daub::cli
