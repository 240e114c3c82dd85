/*
 * Turns a command's table of OptionSpec and PositionalSpec rows into parsed values, error lines
 * and help text. parseArguments first stores each option's fallback, parsed by the same parseValue
 * as given text, then walks the arguments and keeps one value list per table row inside
 * ParsedArgs. valuesOf later finds a row by name and checks the asked-for variant alternative
 * against the row's kind. expectation, optionWithValue and usageLine build the error and usage
 * wording from those same rows, and printCommandHelp lays them out in two columns.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <stdexcept>

namespace daub::cli {

namespace {

// from_chars must consume the whole text, so "12x", a leading '+' or space, and a number outside
// int all give nullopt.
std::optional<int> parseInt(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Splits at the first x or X: "1024x768" gives 1024 and 768, "0x5" fails because a side is below
// 1, and "10x20x30" fails because "20x30" is not an integer.
std::optional<Size> parseSize(std::string_view text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = parseInt(text.substr(0, x));
    const auto h = parseInt(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxImageSide || *h > kMaxImageSide)
        return std::nullopt;
    return Size{*w, *h};
}

std::optional<std::array<int, 3>> parseTriple(std::string_view text)
{
    std::array<int, 3> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto comma = text.find(',');
        // A comma must follow the first two numbers and none the third. For "1,2" the second pass
        // finds no comma while one is still due and fails; for "1,2,3,4" the third pass finds one
        // too many.
        if ((i + 1 < out.size()) == (comma == std::string_view::npos))
            return std::nullopt;
        const auto v = parseInt(text.substr(0, comma));
        if (!v)
            return std::nullopt;
        out[i] = *v;
        // After the last number the rest becomes empty, so the next find sees no comma.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

std::optional<std::uint32_t> parseColour(std::string_view text)
{
    constexpr std::size_t kDigits = 6;
    std::uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    // Exactly six hex digits of either case: "ff8000" gives 0xFF8000, with red in the high byte; a
    // "0x" prefix fails because the x is not consumed.
    if (text.size() != kDigits || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return rgb;
}

// Tokens are runs without space, tab or newline, each "x,y": "3,4 5,6" gives two points, and
// "3,4,5" fails because "4,5" is not an integer. Text with no tokens fails.
std::optional<std::vector<Point>> parsePoints(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n";
    std::vector<Point> points;
    for (auto start = text.find_first_not_of(kSpace); start != std::string_view::npos;
         start = text.find_first_not_of(kSpace, start)) {
        // On the last token find_first_of returns npos; min clamps it to the text's end.
        const auto end = std::min(text.find_first_of(kSpace, start), text.size());
        const std::string_view token = text.substr(start, end - start);
        start = end;
        const auto comma = token.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        const auto x = parseInt(token.substr(0, comma));
        const auto y = parseInt(token.substr(comma + 1));
        if (!x || !y)
            return std::nullopt;
        points.push_back({*x, *y});
    }
    if (points.empty())
        return std::nullopt;
    return points;
}

std::optional<OptionValue> parseValue(const OptionSpec& option, std::string_view text)
{
    // Turns a parser's optional into an optional OptionValue; nullopt passes through as nullopt.
    auto wrap = [](auto parsed) -> std::optional<OptionValue> {
        if (!parsed)
            return std::nullopt;
        return OptionValue(std::move(*parsed));
    };
    // Flag ignores its text (parseArguments passes an empty view) and is always true. Int takes
    // min and max as inclusive bounds. Text takes anything. Choice must match a listed value
    // exactly, letter case included.
    switch (option.kind) {
    case ValueKind::Flag:
        return OptionValue(true);
    case ValueKind::Text:
        return OptionValue(std::string(text));
    case ValueKind::Int: {
        const auto v = parseInt(text);
        if (!v || *v < option.min || *v > option.max)
            return std::nullopt;
        return OptionValue(*v);
    }
    case ValueKind::Size:
        return wrap(parseSize(text));
    case ValueKind::Triple:
        return wrap(parseTriple(text));
    case ValueKind::Colour:
        return wrap(parseColour(text));
    case ValueKind::Points:
        return wrap(parsePoints(text));
    case ValueKind::Choice:
        if (std::find(option.choices.begin(), option.choices.end(), text) == option.choices.end())
            return std::nullopt;
        return OptionValue(std::string(text));
    }
    // Reached only by a kind value outside the enum's listed ones.
    return std::nullopt;
}

std::string joined(std::span<const std::string_view> parts, std::string_view separator)
{
    std::string out;
    for (const std::string_view part : parts) {
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

// What a bad value should have looked like, for the error line.
std::string expectation(const OptionSpec& option)
{
    // Flag and Text values always parse, so for them this falls back to the placeholder.
    switch (option.kind) {
    case ValueKind::Int:
        return "an integer from " + std::to_string(option.min) + " to " + std::to_string(option.max);
    case ValueKind::Size:
        return "WxH, each side from 1 to " + std::to_string(kMaxImageSide);
    case ValueKind::Triple:
        return "three integers a,b,c";
    case ValueKind::Colour:
        return "six hexadecimal digits RRGGBB";
    case ValueKind::Points:
        return "integer pairs x,y apart by spaces";
    case ValueKind::Choice:
        return "one of " + joined(option.choices, ", ");
    case ValueKind::Flag:
    case ValueKind::Text:
        break;
    }
    return std::string(option.placeholder);
}

// "--size WxH", "--view Front|Back|...", "--two-sided".
std::string optionWithValue(const OptionSpec& option)
{
    std::string text(option.name);
    if (option.kind == ValueKind::Choice)
        text += ' ' + joined(option.choices, "|");
    else if (option.kind != ValueKind::Flag)
        text += ' ' + std::string(option.placeholder);
    return text;
}

std::string prefix(const Command& command)
{
    return "daubwerk-cli " + std::string(command.name) + ": ";
}

bool isHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

// Writes text's lines, the first after what the caller printed, the rest indented.
void writeLines(std::ostream& out, std::string_view text, std::size_t indent)
{
    // The loop runs at least once, so empty text still ends its line. A trailing '\n' adds no
    // indented blank line, while "a\n\nb" prints a, then an indented blank line, then an indented
    // b.
    for (bool first = true; first || !text.empty(); first = false) {
        const auto end = text.find('\n');
        if (!first)
            out << std::string(indent, ' ');
        out << text.substr(0, end) << '\n';
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

} // namespace

// One value list per table row, at the same index as the row in command.options.
ParsedArgs::ParsedArgs(const Command& command) : m_command(&command), m_values(command.options.size()) {}

const std::vector<OptionValue>& ParsedArgs::valuesOf(std::string_view name, std::size_t typeIndex) const
{
    constexpr std::size_t kStringIndex = 1;
    static_assert(std::is_same_v<std::variant_alternative_t<kStringIndex, OptionValue>, std::string>);
    // The variant alternative each kind's values are stored as, in ValueKind's order.
    constexpr std::size_t kIndexOfKind[] = {0, kStringIndex, 2, 3, 4, 5, 6, kStringIndex};
    for (std::size_t row = 0; row < m_command->options.size(); ++row) {
        const OptionSpec& option = m_command->options[row];
        if (option.name != name)
            continue;
        // Reading a Size option with get<int> throws here, naming the option, rather than failing
        // later inside std::get.
        if (kIndexOfKind[static_cast<std::size_t>(option.kind)] != typeIndex)
            throw std::logic_error("daubwerk-cli " + std::string(m_command->name) + ": " + std::string(name) +
                                   " read as another kind");
        return m_values[row];
    }
    throw std::logic_error("daubwerk-cli " + std::string(m_command->name) + " has no option " + std::string(name));
}

ParseStatus parseArguments(const std::vector<std::string>& args, ParsedArgs& parsed, std::ostream& err)
{
    const Command& command = *parsed.m_command;
    const auto options = command.options;
    // Fallbacks go in before any argument is read. A fallback that does not parse is a mistake in
    // the table, so it throws instead of returning Bad.
    for (std::size_t row = 0; row < options.size(); ++row) {
        if (options[row].fallback.empty())
            continue;
        auto value = parseValue(options[row], options[row].fallback);
        if (!value)
            throw std::logic_error(prefix(command) + "the fallback of " + std::string(options[row].name) + " is bad");
        parsed.m_values[row].push_back(std::move(*value));
    }

    // Records which rows the command line named, apart from m_values, which may hold only a
    // fallback.
    std::vector<bool> given(options.size(), false);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help is returned only if no earlier argument was bad. After an option that takes a
        // value, "--help" is consumed as that value and never reaches this check.
        if (isHelp(arg))
            return ParseStatus::Help;
        // Anything not starting with '-', the empty string included, counts as positional. A
        // standalone "-5" is looked up as an option name.
        if (arg.empty() || arg[0] != '-') {
            if (parsed.m_positionals.size() == command.positionals.size()) {
                err << prefix(command) << "unexpected argument '" << arg << "'\n";
                return ParseStatus::Bad;
            }
            parsed.m_positionals.push_back(arg);
            continue;
        }
        // Names match exactly; there is no "--size=WxH" form.
        const auto it = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == arg; });
        if (it == options.end()) {
            err << prefix(command) << "unknown option '" << arg << "'\n";
            return ParseStatus::Bad;
        }
        const OptionSpec& option = *it;
        const auto row = static_cast<std::size_t>(it - options.begin());
        std::string_view text;
        if (option.kind != ValueKind::Flag) {
            if (i + 1 >= args.size()) {
                err << prefix(command) << option.name << " needs a value\n";
                return ParseStatus::Bad;
            }
            // The next argument is taken as the value even if it starts with '-', which lets
            // "--rotate -256,0,0" through.
            text = args[++i];
        }
        auto value = parseValue(option, text);
        if (!value) {
            err << prefix(command) << "bad " << option.name << " '" << text << "' (expected " << expectation(option)
                << ")\n";
            return ParseStatus::Bad;
        }
        // A given value replaces the fallback; a repeating option collects what is given.
        if (!given[row] || !option.repeats)
            parsed.m_values[row].clear();
        given[row] = true;
        parsed.m_values[row].push_back(std::move(*value));
    }

    // Every missing positional is named on one line, for example "missing FILE".
    if (parsed.m_positionals.size() < command.positionals.size()) {
        err << prefix(command) << "missing";
        for (std::size_t p = parsed.m_positionals.size(); p < command.positionals.size(); ++p)
            err << ' ' << command.positionals[p].name;
        err << '\n';
        return ParseStatus::Bad;
    }
    // Only the first missing required option is reported.
    for (std::size_t row = 0; row < options.size(); ++row) {
        if (options[row].required && !given[row]) {
            err << prefix(command) << "missing " << optionWithValue(options[row]) << '\n';
            return ParseStatus::Bad;
        }
    }
    return ParseStatus::Ok;
}

std::string usageLine(const Command& command)
{
    std::string line(command.name);
    for (const PositionalSpec& positional : command.positionals)
        line += ' ' + std::string(positional.name);
    for (const OptionSpec& option : command.options) {
        line += ' ';
        // Required options appear without brackets, and repeating ones get "..." after them.
        line += option.required ? optionWithValue(option) : '[' + optionWithValue(option) + ']';
        if (option.repeats)
            line += "...";
    }
    return line;
}

void printCommandHelp(const Command& command, std::ostream& out)
{
    // Labels longer than this put their help on the next line.
    constexpr std::size_t kLabelColumn = 24;
    out << "Usage: daubwerk-cli " << usageLine(command) << '\n' << command.summary << "\n\n";
    auto entry = [&out](const std::string& label, const std::string& help) {
        out << "  " << label;
        // Labels are indented by two spaces. "--size WxH" (10 characters) is padded with 14
        // spaces, so its help starts at column 26. A label of 23 or more characters puts its help
        // on the next line at that column.
        if (label.size() + 2 > kLabelColumn)
            out << '\n' << std::string(kLabelColumn + 2, ' ');
        else
            out << std::string(kLabelColumn - label.size(), ' ');
        writeLines(out, help, kLabelColumn + 2);
    };
    for (const PositionalSpec& positional : command.positionals)
        entry(std::string(positional.name), std::string(positional.help));
    for (const OptionSpec& option : command.options) {
        std::string help(option.help);
        // The default and repeat notes are appended to the help's last line.
        if (!option.fallback.empty())
            help += " (default " + std::string(option.fallback) + ")";
        if (option.repeats)
            help += " (may be given more than once)";
        entry(optionWithValue(option), help);
    }
    if (!command.notes.empty()) {
        out << '\n';
        writeLines(out, command.notes, 0);
    }
}

} // namespace daub::cli
