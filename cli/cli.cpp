#include "cli/cli.h"

#include "cli/commands.h"

#include <ostream>
#include <string_view>

#ifndef DAUB_VERSION
#define DAUB_VERSION "0.0.0"
#endif

namespace daub::cli {

namespace {

void printHelp(std::ostream& out)
{
    out << "Usage: daubwerk-cli COMMAND [ARGS...]\n"
           "       daubwerk-cli --help | --version\n\n"
           "Commands:\n";
    for (const Command& c : commands()) {
        out << "  " << c.usage << "\n      " << c.summary << '\n';
        std::string_view details = c.details;
        while (!details.empty()) {
            const auto end = details.find('\n');
            out << "      " << details.substr(0, end) << '\n';
            details = end == std::string_view::npos ? std::string_view() : details.substr(end + 1);
        }
    }
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        printHelp(err);
        return 2;
    }
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(out);
        return 0;
    }
    if (first == "--version") {
        out << "daubwerk-cli " << DAUB_VERSION << '\n';
        return 0;
    }
    for (const Command& c : commands()) {
        if (first == c.name)
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    err << "daubwerk-cli: unknown command '" << first << "' (try --help)\n";
    return 2;
}

} // namespace daub::cli
