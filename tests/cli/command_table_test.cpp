// The commands' argument tables: what the usage and help show is what the parser
// takes, and bad arguments are refused with a line that says what was wrong.

#include "cli/cli.h"
#include "tests/cli/cli_run.h"
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace daub {
namespace {

using cli::Command;
using cli::OptionSpec;
using cli::ParsedArgs;
using cli::ParseStatus;
using cli::ValueKind;

using test::CliRun;

// Forwards to test::runCli, so each test passes arguments that begin with the command name and
// gets back the exit status with stdout and stderr captured.
CliRun run(const std::vector<std::string>& args) { return test::runCli(args); }

// Values the option's kind must accept; none for a flag.
std::vector<std::string> acceptedValues(const OptionSpec& option)
{
    // Picks test values per kind so that each kind's limits are exercised: Int uses both ends of
    // the option's own min..max (so both bounds must be inclusive), Size uses the smallest and
    // largest sides with both 'x' and 'X', Points includes surrounding spaces and a tab, and
    // Choice uses every listed choice.
    switch (option.kind) {
    case ValueKind::Flag:
        return {};
    case ValueKind::Text:
        return {"some name"};
    case ValueKind::Int:
        return {std::to_string(option.min), std::to_string(option.max)};
    case ValueKind::Size:
        return {"1x1", "16384X16384"};
    case ValueKind::Triple:
        return {"-256,0,1024"};
    case ValueKind::Colour:
        return {"00ff7F"};
    case ValueKind::Points:
        return {"5,6", " 1,2\t-3,4 "};
    case ValueKind::Choice:
        return {option.choices.begin(), option.choices.end()};
    }
    // Reached only for a kind value outside the cases above; a flag's empty list is returned here
    // too.
    return {};
}

// The positional arguments and required options, with a value each.
std::vector<std::string> minimalArguments(const Command& command)
{
    // Each positional's own name (e.g. "FILE") is used as its value, which works because parsing
    // only checks the shape of arguments. Each required option gets the first accepted value,
    // which for an Int is its minimum.
    std::vector<std::string> args;
    for (const auto& positional : command.positionals)
        args.emplace_back(positional.name);
    for (const OptionSpec& option : command.options)
        if (option.required) {
            args.emplace_back(option.name);
            // A required flag is given by its name alone.
            if (option.kind != ValueKind::Flag)
                args.push_back(acceptedValues(option).front());
        }
    return args;
}

// Parses against a fresh ParsedArgs bound to the command's table. The error text is copied out
// only when err is given, so callers that check just the status can ignore the messages.
ParseStatus parse(const Command& command, const std::vector<std::string>& args, std::string* err = nullptr)
{
    ParsedArgs parsed(command);
    std::ostringstream errors;
    const ParseStatus status = cli::parseArguments(args, parsed, errors);
    if (err)
        *err = errors.str();
    return status;
}

// The options a usage line shows: "[--size WxH]" and "[--map-path DIR]..." give
// "--size" and "--map-path".
std::set<std::string> optionsShown(const std::string& usage)
{
    // Splits the usage on whitespace and keeps words that begin with "--" or with "[--". The name
    // runs up to the first ']', or to the end of the word when there is none. For example,
    // "[--two-sided]" gives "--two-sided", and "[--map-path" (from "[--map-path DIR]...") gives
    // "--map-path". A word such as "a--b" is skipped.
    std::set<std::string> names;
    std::istringstream words(usage);
    std::string word;
    while (words >> word) {
        const auto start = word.find("--");
        if (start == 0 || (start == 1 && word[0] == '['))
            names.insert(word.substr(start, word.find_first_of("]", start) - start));
    }
    return names;
}

// Every command in the table is checked the same way: its usage, its parser and its help must all
// agree.
TEST(CommandTable, EveryOptionTheUsageShowsIsAcceptedAndNoOther)
{
    for (const Command* command : cli::commands()) {
        SCOPED_TRACE(std::string(command->name));
        const std::string usage = cli::usageLine(*command);
        std::set<std::string> inTable;
        // insert().second is false when a name was already inserted, which catches an option
        // listed in two rows.
        for (const OptionSpec& option : command->options)
            EXPECT_TRUE(inTable.insert(std::string(option.name)).second) << option.name << " has two rows";
        // Equal sets mean the usage neither leaves out an option from the table nor shows one the
        // parser lacks.
        EXPECT_EQ(optionsShown(usage), inTable) << usage;

        // Fallbacks are read like given values: the bare minimum must pass.
        EXPECT_EQ(parse(*command, minimalArguments(*command)), ParseStatus::Ok);
        // Each shown option is added on top of the minimal arguments with each accepted value. A
        // required option is therefore given twice, so a repeat must parse.
        for (const std::string& name : optionsShown(usage)) {
            const auto row = std::find_if(command->options.begin(), command->options.end(),
                                          [&](const OptionSpec& o) { return o.name == name; });
            // ASSERT rather than EXPECT, because dereferencing end() below would be undefined.
            ASSERT_NE(row, command->options.end()) << name;
            std::vector<std::string> values = acceptedValues(*row);
            // A flag gets one empty placeholder so the loop below runs once, appending only the
            // option name.
            if (row->kind == ValueKind::Flag)
                values.push_back({});
            for (const std::string& value : values) {
                std::vector<std::string> args = minimalArguments(*command);
                args.push_back(name);
                if (row->kind != ValueKind::Flag)
                    args.push_back(value);
                std::string err;
                EXPECT_EQ(parse(*command, args, &err), ParseStatus::Ok) << name << " " << value << ": " << err;
            }
        }
        // Otherwise valid arguments plus one option missing from the table must be refused.
        std::vector<std::string> unknown = minimalArguments(*command);
        unknown.push_back("--no-such-option");
        EXPECT_EQ(parse(*command, unknown), ParseStatus::Bad);

        // The command's help gives the same usage and a line for every option.
        const CliRun help = run({std::string(command->name), "--help"});
        EXPECT_EQ(help.status, 0);
        // rfind(prefix, 0) == 0 is a starts-with test: help must open with the exact usage line
        // the table builds.
        EXPECT_EQ(help.out.rfind("Usage: daubwerk-cli " + usage + "\n", 0), 0u) << help.out;
        for (const OptionSpec& option : command->options) {
            // Only the first line of a multi-line help text is searched for.
            const std::string firstLine(option.help.substr(0, option.help.find('\n')));
            // Each option name must appear indented by two spaces somewhere in the help.
            EXPECT_NE(help.out.find("  " + std::string(option.name)), std::string::npos) << option.name;
            EXPECT_NE(help.out.find(firstLine), std::string::npos) << option.name;
        }
    }
}

TEST(CommandTable, ValuesReadBackAsGivenOrTheirFallbacks)
{
    const Command& render = cli::kRenderCommand;
    ParsedArgs parsed(render);
    std::ostringstream err;
    // --level and --map-path are each given twice, and --size uses an uppercase 'X'.
    ASSERT_EQ(cli::parseArguments({"in.3ds", "--out", "a.png", "--level", "1", "--map-path", "a", "--size", "8X6",
                                   "--level", "2", "--map-path", "b", "--rotate", "-1,0,3", "--two-sided"},
                                  parsed, err),
              ParseStatus::Ok)
        << err.str();
    EXPECT_EQ(parsed.positionals(), std::vector<std::string>{"in.3ds"});
    EXPECT_EQ(parsed.get<int>("--level"), 2); // the last one given counts
    // Unlike get, getAll keeps every occurrence in the order given.
    EXPECT_EQ(parsed.getAll<std::string>("--map-path"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parsed.get<cli::Size>("--size")->width, 8);
    EXPECT_EQ(parsed.get<cli::Size>("--size")->height, 6);
    EXPECT_EQ(parsed.get<std::string>("--view"), "Front"); // the fallback
    using Triple = std::array<int, 3>;
    EXPECT_EQ(parsed.get<Triple>("--rotate"), (Triple{-1, 0, 3}));
    // --light has no fallback, so a lookup of an option that was not given comes back empty.
    EXPECT_FALSE(parsed.get<Triple>("--light"));
    EXPECT_TRUE(parsed.flag("--two-sided"));
    // A flag that was not given reads as false.
    EXPECT_FALSE(parsed.flag("--dual-light"));
    // A command reading an option its table lacks, or as another kind, is a bug.
    EXPECT_THROW(parsed.get<int>("--levle"), std::logic_error);
    EXPECT_THROW(parsed.get<std::string>("--level"), std::logic_error);
}

TEST(CommandTable, BadArgumentsSayWhatWasWrongThenGiveTheUsage)
{
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    // Each row pairs arguments with the exact first line written to stderr; a lone "-" counts as
    // an unknown option, not as a positional.
    const Row rows[] = {
        {{"info"}, "daubwerk-cli info: missing FILE"},
        {{"info", "a", "b"}, "daubwerk-cli info: unexpected argument 'b'"},
        {{"info", "a", "--bogus"}, "daubwerk-cli info: unknown option '--bogus'"},
        {{"info", "a", "-"}, "daubwerk-cli info: unknown option '-'"},
        {{"convert", "a"}, "daubwerk-cli convert: missing OUT.dwk"},
        {{"convert", "a", "b", "--texture-size"}, "daubwerk-cli convert: --texture-size needs a value"},
        {{"convert", "a", "b", "--texture-size", "0x5"},
         "daubwerk-cli convert: bad --texture-size '0x5' (expected WxH, each side from 1 to 16384)"},
        {{"render", "a", "--out", "x", "--size", "16385x1"},
         "daubwerk-cli render: bad --size '16385x1' (expected WxH, each side from 1 to 16384)"},
        {{"render", "a", "--out", "x", "--size", "8x"},
         "daubwerk-cli render: bad --size '8x' (expected WxH, each side from 1 to 16384)"},
        {{"render", "a", "--out", "x", "--level", "5"},
         "daubwerk-cli render: bad --level '5' (expected an integer from 0 to 4)"},
        {{"render", "a", "--out", "x", "--ambient", "1.5"},
         "daubwerk-cli render: bad --ambient '1.5' (expected an integer from 0 to 65536)"},
        {{"render", "a", "--out", "x", "--rotate", "1,2,3,4"},
         "daubwerk-cli render: bad --rotate '1,2,3,4' (expected three integers a,b,c)"},
        {{"render", "a", "--out", "x", "--view", "front"},
         "daubwerk-cli render: bad --view 'front' (expected one of Front, Back, Left, Right, Top, Bottom)"},
        {{"render", "a"}, "daubwerk-cli render: missing --out IMAGE"},
        {{"export-maps", "p.dwk", "out", "--format", "gif"},
         "daubwerk-cli export-maps: bad --format 'gif' (expected one of png, jpg, bmp, tga, tif, pcx)"},
        {{"paint", "a", "b", "--stroke", " "},
         "daubwerk-cli paint: bad --stroke ' ' (expected integer pairs x,y apart by spaces)"},
        {{"paint", "a", "b", "--stroke", "1,2 3"},
         "daubwerk-cli paint: bad --stroke '1,2 3' (expected integer pairs x,y apart by spaces)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--colour", "12345"},
         "daubwerk-cli paint: bad --colour '12345' (expected six hexadecimal digits RRGGBB)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--strength", "256"},
         "daubwerk-cli paint: bad --strength '256' (expected an integer from 0 to 255)"},
        {{"paint", "a", "b"}, "daubwerk-cli paint: missing --stroke \"x,y x,y ...\""},
        {{"paint", "a", "b", "--stroke", "1,2", "--effect", "Sparkle"},
         "daubwerk-cli paint: bad --effect 'Sparkle' (expected an effect number or one of: <Default>, Darken, "
         "Lighten, Desaturate, Gradient, Multiply, Pointillist, Chiaroscuro, Inverse, Replace Paint, Checkers, "
         "Alpha Checkers, Blur, Self Masking, Brushed, Halo, Randomise Luma, Drybrush, Alpha Masked, Alpha "
         "Intensify, Alpha Remover, Rainbow, Horizontal Bands, Vertical Bands, Spread, Smudge, Smudge and Paint, "
         "Marbled, Cloud Effect)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--effect", "31"},
         "daubwerk-cli paint: bad --effect '31' (expected an effect number or one of: <Default>, Darken, "
         "Lighten, Desaturate, Gradient, Multiply, Pointillist, Chiaroscuro, Inverse, Replace Paint, Checkers, "
         "Alpha Checkers, Blur, Self Masking, Brushed, Halo, Randomise Luma, Drybrush, Alpha Masked, Alpha "
         "Intensify, Alpha Remover, Rainbow, Horizontal Bands, Vertical Bands, Spread, Smudge, Smudge and Paint, "
         "Marbled, Cloud Effect)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--special-a", "0"},
         "daubwerk-cli paint: bad --special-a '0' (expected an integer from 1 to 255)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--special-b", "256"},
         "daubwerk-cli paint: bad --special-b '256' (expected an integer from 1 to 255)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--dirtiness", "-1"},
         "daubwerk-cli paint: bad --dirtiness '-1' (expected an integer from 0 to 255)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--background", "red"},
         "daubwerk-cli paint: bad --background 'red' (expected six hexadecimal digits RRGGBB)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--area", "Wash"},
         "daubwerk-cli paint: bad --area 'Wash' (expected one of everywhere, wash, highlight)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--area-level", "300"},
         "daubwerk-cli paint: bad --area-level '300' (expected an integer from 0 to 255)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-scale", "0"},
         "daubwerk-cli paint: bad --bitmap-scale '0' (expected a number above 0)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-scale", "-2"},
         "daubwerk-cli paint: bad --bitmap-scale '-2' (expected a number above 0)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-scale", "nan"},
         "daubwerk-cli paint: bad --bitmap-scale 'nan' (expected a number above 0)"},
        // Finite as typed, but not in the single precision the scale is kept in.
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-scale", "1e39"},
         "daubwerk-cli paint: bad --bitmap-scale '1e39' (expected a number above 0)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-scale", "1e-50"},
         "daubwerk-cli paint: bad --bitmap-scale '1e-50' (expected a number above 0)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--clone-source", "1,2 3,4"},
         "daubwerk-cli paint: bad --clone-source '1,2 3,4' (expected one view point X,Y)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--seed", "-1"},
         "daubwerk-cli paint: bad --seed '-1' (expected an integer from 0 to 2147483647)"},
        {{"paint", "a", "b", "--stroke", "1,2", "--bitmap-paint", "x.png", "--effect", "darken"},
         "daubwerk-cli paint: --bitmap-paint stamps images; it cannot run the effect 'darken'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const CliRun r = run(row.args);
        // Status 2 marks an argument error, as opposed to the 1 that a failed run returns.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The first stderr line is the message. If there were no newline, find would return npos
        // and the whole text would be compared.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), row.message);
        // The rest of stderr must start with the lowercase "usage:" line for the command named in
        // row.args[0]. Help, by contrast, prints "Usage:" with a capital letter.
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1).rfind("usage: daubwerk-cli " + row.args[0] + " ", 0), 0u)
            << r.err;
    }
}

TEST(CommandTable, HelpIsAskedAnywhereAnOptionMayStand)
{
    // Help is asked before the positionals, after all required arguments with the short -h, and
    // through the help command. All three must give the same output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"render", "--help"}, {"render", "x.3ds", "--out", "x.png", "-h"}, {"help", "render"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0) << args.back();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: daubwerk-cli render FILE --out IMAGE [--size WxH]", 0), 0u) << r.out;
        // The option the old usage lines forgot.
        EXPECT_NE(r.out.find("--map-path DIR"), std::string::npos);
    }
}

} // namespace
} // namespace daub
