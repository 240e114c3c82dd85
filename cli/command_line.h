#pragma once
// The one description of a command's arguments and everything made from it: the
// parser that walks argv against it, the usage line and the --help text, so what the
// help shows and what the parser accepts cannot drift apart. A new option is one
// OptionSpec row in its command's table; the command reads the value from
// ParsedArgs by the option's name.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace daub::cli {

// The largest frame or layer side an option may ask for.
constexpr int kMaxImageSide = 16384;

struct Size {
    int width = 0;
    int height = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// How an option's value is read; after each kind, the type ParsedArgs::get returns.
enum class ValueKind {
    Flag,   // no value: bool
    Text,   // any text (a name, a path): std::string
    Int,    // a decimal integer from min to max: int
    Size,   // "WxH", each side 1 to kMaxImageSide: Size
    Triple, // "a,b,c", three integers: std::array<int, 3>
    Colour, // "RRGGBB", six hexadecimal digits, red in the high byte as typed: std::uint32_t
    Points, // "x,y x,y ...", at least one integer pair, apart by white space: std::vector<Point>
    Choice, // one of choices, letter case as listed: std::string
};

struct OptionSpec {
    std::string_view name;        // "--size"
    ValueKind kind = ValueKind::Flag;
    std::string_view placeholder; // the value as the usage shows it ("WxH"); unused by Flag and Choice
    std::string_view help;        // lines apart by '\n'
    // The value when the option is not given, read like a given one and shown in the
    // help as "(default ...)"; empty for none.
    std::string_view fallback = {};
    int min = 0; // Int: the accepted range, both ends included
    int max = 0;
    std::span<const std::string_view> choices = {}; // Choice: the accepted values, shown joined by '|'
    bool repeats = false;  // each value is kept (getAll); otherwise the last one given counts
    bool required = false; // the command cannot run without it
};

// Every positional argument is required; they are given in this order.
struct PositionalSpec {
    std::string_view name; // "OUT.dwk", as the usage shows it
    std::string_view help;
};

class ParsedArgs;
using CommandFn = int (*)(const ParsedArgs& args, std::ostream& out, std::ostream& err);

struct Command {
    std::string_view name;
    std::string_view summary;
    std::span<const PositionalSpec> positionals;
    std::span<const OptionSpec> options;
    CommandFn run; // called with arguments that passed the table
    // Further lines of help (units, defaults), shown by both the program's and the
    // command's --help; empty for most commands.
    std::string_view notes = {};
};

using OptionValue = std::variant<bool, std::string, int, Size, std::array<int, 3>, std::uint32_t, std::vector<Point>>;

enum class ParseStatus {
    Ok,
    Help, // --help or -h stood where an option may: print the command's help
    Bad,  // the reason was written to err, one line; the caller adds the usage line
};

// What parseArguments read: the positional arguments and, per option of the
// command's table, its values (its fallback when it was not given).
class ParsedArgs {
public:
    explicit ParsedArgs(const Command& command);

    const std::vector<std::string>& positionals() const { return m_positionals; }

    // The named option's value (the last one given, else its fallback), or nullopt.
    // T is the type of the option's kind (see ValueKind). A name the table lacks or a
    // T of another kind is a mistake in the command, not in the input: it throws
    // std::logic_error.
    template <class T>
    std::optional<T> get(std::string_view name) const
    {
        const std::vector<OptionValue>& values = valuesOf(name, OptionValue(std::in_place_type<T>).index());
        if (values.empty())
            return std::nullopt;
        return std::get<T>(values.back());
    }

    // Every value of a repeating option, in the order given.
    template <class T>
    std::vector<T> getAll(std::string_view name) const
    {
        std::vector<T> all;
        for (const OptionValue& v : valuesOf(name, OptionValue(std::in_place_type<T>).index()))
            all.push_back(std::get<T>(v));
        return all;
    }

    bool flag(std::string_view name) const { return get<bool>(name).value_or(false); }

private:
    friend ParseStatus parseArguments(const std::vector<std::string>&, ParsedArgs&, std::ostream&);
    const std::vector<OptionValue>& valuesOf(std::string_view name, std::size_t typeIndex) const;

    const Command* m_command;
    std::vector<std::string> m_positionals;
    std::vector<std::vector<OptionValue>> m_values; // by the option's row
};

// Walks args (those after the command's name) against the table of parsed's command.
ParseStatus parseArguments(const std::vector<std::string>& args, ParsedArgs& parsed, std::ostream& err);

// "render FILE --out IMAGE [--size WxH] ... [--map-path DIR]...": the command's name,
// its positional arguments and every option, optional ones in brackets.
std::string usageLine(const Command& command);

// The usage line, the summary, every argument and option with its help, the notes.
void printCommandHelp(const Command& command, std::ostream& out);

} // namespace daub::cli
