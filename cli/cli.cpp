/*
 * Dispatches daubwerk-cli arguments to a command. --help, -h, help and --version are handled
 * first. Otherwise the first argument is matched against the command names, and the remaining
 * arguments are parsed against that command's table and passed to its run function. No arguments,
 * bad arguments and unknown commands all return kStatusUsage.
 */
#include "cli/cli.h"

#include "cli/commands.h"
#include "io/model_formats.h"

#include <ostream>
#include <string_view>

#ifndef DAUB_VERSION
// This version string is used when the build does not define one.
#define DAUB_VERSION "0.0.0"
#endif

namespace daub::cli {

namespace {

void printModelFormats(std::ostream& out)
{
    out << "\nFILE and IN name a model or project: " << modelExtensionList() << '\n';
}

void printHelp(std::ostream& out)
{
    out << "Usage: daubwerk-cli COMMAND [ARGS...]\n"
           "       daubwerk-cli COMMAND --help   (the command's arguments and options)\n"
           "       daubwerk-cli --help | --version\n\n"
           "Commands:\n";
    for (const Command* c : commands()) {
        out << "  " << usageLine(*c) << "\n      " << c->summary << '\n';
        // Each line of the notes is printed indented under the summary. A trailing newline ends
        // the loop without printing an empty line; for example, "a\nb\n" prints two lines.
        std::string_view notes = c->notes;
        while (!notes.empty()) {
            const auto end = notes.find('\n');
            out << "      " << notes.substr(0, end) << '\n';
            notes = end == std::string_view::npos ? std::string_view() : notes.substr(end + 1);
        }
    }
    printModelFormats(out);
}

int runCommand(const Command& command, const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    ParsedArgs parsed(command);
    switch (parseArguments(args, parsed, err)) {
    case ParseStatus::Ok:
        return command.run(parsed, out, err);
    case ParseStatus::Help:
        printCommandHelp(command, out);
        printModelFormats(out);
        return 0;
    // Bad falls through to print the usage line; the parser has already written its own message to
    // err.
    case ParseStatus::Bad:
        break;
    }
    err << "usage: daubwerk-cli " << usageLine(command) << '\n';
    return kStatusUsage;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        // With no arguments, the help goes to err with a usage status rather than to out as for
        // --help.
        printHelp(err);
        return kStatusUsage;
    }
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        // "help COMMAND" is the same as "COMMAND --help".
        if (args.size() > 1 && first == "help")
            return runCli({args[1], "--help"}, out, err);
        printHelp(out);
        return 0;
    }
    if (first == "--version") {
        out << "daubwerk-cli " << DAUB_VERSION << '\n';
        return 0;
    }
    for (const Command* c : commands()) {
        if (first == c->name)
            return runCommand(*c, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    err << "daubwerk-cli: unknown command '" << first << "' (try --help)\n";
    return kStatusUsage;
}

} // namespace daub::cli
