/*
 * Checks how configuration text becomes keys and values, and how the typed getters turn one value
 * into an int, a bool or a list of ints. One table feeds whole texts to ConfigFile::fromText and
 * expects either a lookup result or the refusal of the entire text. The other builds a one-line
 * configuration around the key k and calls a getter on it. A getter that cannot answer ends the
 * process instead of throwing, so those rows run as death tests that compare the exit code and the
 * message.
 */
#include "ConfigFile.h"
#include "Main.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <variant>

namespace {

// Turns the refusal into an empty optional, so that a table row can state it as a plain bool. Only
// std::runtime_error counts as a refusal; an exception of another type escapes and fails the test.
std::optional<ConfigFile> parse(const std::string& text)
{
    try {
        return ConfigFile::fromText(text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// One text and one lookup in it. Since an empty expected value means absence, a row cannot ask for
// a key that is present with an empty value; such a text, "a =\n", is expected to be refused
// instead.
struct SyntaxCase {
    const char* name;
    std::string text;
    bool readable;
    std::string key; // looked up when readable
    std::string expected; // its value; empty: the key must be absent
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of SyntaxCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const SyntaxCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigSyntax : public testing::TestWithParam<SyntaxCase> { };

TEST_P(ConfigSyntax, ReadsOrRefusesTheWholeFile)
{
    const SyntaxCase& c = GetParam();
    std::optional<ConfigFile> config = parse(c.text);
    // ASSERT rather than EXPECT: when a text that should be readable is refused, the test ends
    // here and the empty optional is never dereferenced below.
    ASSERT_EQ(config.has_value(), c.readable);
    if (!c.readable)
        return;
    if (c.expected.empty()) {
        EXPECT_FALSE(config->containsKey(c.key));
    } else {
        ASSERT_TRUE(config->containsKey(c.key));
        EXPECT_EQ(config->getString(c.key), c.expected);
    }
}

// A line is cut at its equals signs, and the first two pieces are key and value, stripped of
// spaces but not of tabs. So "x = 1 = 2" gives x and 1, while "a == b" has an empty second piece
// and is refused. A slash opens a comment only as the very first character; the indented comment
// counts as an ordinary line without an equals sign. The byte order mark is a literal of its own
// because the D and e of Depth would otherwise be read as further digits of the \xBF escape.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigSyntax,
    testing::Values(SyntaxCase { "SpacesStripped", "   Depth   =   4   \n", true, "Depth", "4" },
        SyntaxCase { "NoSpaces", "Depth=4", true, "Depth", "4" },
        SyntaxCase { "ThirdPieceIgnored", "x = 1 = 2\n", true, "x", "1" },
        SyntaxCase { "TrailingEqualsDropped", "a=b=\n", true, "a", "b" },
        SyntaxCase { "LastLineWins", "x = 1\nx = 2\n", true, "x", "2" },
        SyntaxCase { "InnerSpacesKept", "a key = a value\n", true, "a key", "a value" },
        SyntaxCase { "TabStaysInKey", "key\t= 1\n", true, "key\t", "1" },
        SyntaxCase { "TabKeyIsNotPlainKey", "key\t= 1\n", true, "key", "" },
        SyntaxCase { "OptionalPrefixIsPartOfKey", "<OptionalValue>Algorithm.Pondering.Default = true\n", true,
            "<OptionalValue>Algorithm.Pondering.Default", "true" },
        SyntaxCase { "CommentSkippedEvenWithEquals", "/a = b\nc = d\n", true, "/a", "" },
        SyntaxCase { "EmptyLinesSkipped", "\n\nc = d\n\n", true, "c", "d" },
        SyntaxCase { "CarriageReturnLines", "a = 1\r\nb = 2\rc = 3", true, "c", "3" },
        SyntaxCase { "EmptyFile", "", true, "a", "" },
        SyntaxCase { "ByteOrderMarkSkipped",
            "\xEF\xBB\xBF"
            "Depth = 4\n",
            true, "Depth", "4" },
        SyntaxCase { "ByteOrderMarkOnlyAtTheStart",
            "a = 1\n\xEF\xBB\xBF"
            "Depth = 4\n",
            true, "Depth", "" },
        SyntaxCase { "IndentedCommentWithoutEquals", " // comment\n", false, "", "" },
        SyntaxCase { "NoEquals", "just words\n", false, "", "" },
        SyntaxCase { "NothingAfterEquals", "a =\n", false, "", "" },
        SyntaxCase { "OnlySpacesAfterEquals", "a =   \n", false, "", "" },
        SyntaxCase { "StartsWithEquals", "= a\n", false, "", "" },
        SyntaxCase { "TwoEqualsBeforeValue", "a == b\n", false, "", "" },
        SyntaxCase { "SpacesOnly", "    \n", false, "", "" },
        SyntaxCase { "BadLineSpoilsGoodOnes", "a = 1\nbroken\nb = 2\n", false, "", "" }),
    [](const testing::TestParamInfo<SyntaxCase>& p) { return std::string(p.param.name); });

// The constructor that takes a path throws the same exception type that parse() catches, unlike
// the getters below, which end the process.
TEST(ConfigFileRead, MissingFileFails)
{
    EXPECT_THROW(ConfigFile("/nonexistent/Morvain.config"), std::runtime_error);
}

// The getters: a value, or the fatal procedure with its exact message.
using Expected = std::variant<int, bool, std::vector<int>, std::string /* fatal message */>;

// The type held in expected chooses the check: a string means the process must end with that
// message, any other type is the value to be returned. For a returned value that type also selects
// the getter; the letter is used only on the fatal path.
struct GetterCase {
    const char* name;
    std::string value; // empty: the key is absent
    char getter; // 'i' getInt, 'b' getBoolean, 'a' getIntArray
    Expected expected;
};

void PrintTo(const GetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigGetters : public testing::TestWithParam<GetterCase> {
protected:
    testsupport::InWorkDir cwd;
};

const std::string notFound = "Error in config file. Value k not found.";
const std::string notProper = "Error in config file. Value k not set properly.";

// Death tests match standard error with an extended regular expression.
std::string escapeRegex(const std::string& text)
{
    std::string escaped;
    for (char ch : text) {
        // The messages contain dots, which unescaped would match any character. "found." becomes
        // "found\.", so the comparison stays exact.
        if (std::string("().[]{}*+?^$|\\").find(ch) != std::string::npos)
            escaped += '\\';
        escaped += ch;
    }
    return escaped;
}

// The result is dropped because the callers only wait for the process to end. Any letter other
// than i and b means the array getter.
void callGetter(const ConfigFile& config, char getter)
{
    if (getter == 'i')
        config.getInt("k");
    else if (getter == 'b')
        config.getBoolean("k");
    else
        config.getIntArray("k");
}

TEST_P(ConfigGetters, ConvertOrEndTheProcess)
{
    const GetterCase& c = GetParam();
    // An absent key needs some other valid line: "k = " with nothing behind it would be refused by
    // the parser before any getter ran. The value 42 gives the text "k = 42\n".
    ConfigFile config = ConfigFile::fromText(c.value.empty() ? "other = 1\n" : "k = " + c.value + "\n");
    if (const auto* message = std::get_if<std::string>(&c.expected)) {
        // The fatal path shows the message as a dialog in the window mode; the test's
        // dialog writes it to standard error so that the death test can match it.
        EXPECT_EXIT(
            {
                Main::setInterfaceMode(InterfaceMode::GRAPHIC);
                Main::setErrorDialog([](const std::string& text) { std::fprintf(stderr, "[%s]\n", text.c_str()); });
                callGetter(config, c.getter);
            },
            testing::ExitedWithCode(255), "^\\[" + escapeRegex(*message) + "\\]\n$");
        // The statement above ran in a child process, so the interface mode and the dialog set
        // there do not reach this one or the later cases.
        return;
    }
    if (const auto* i = std::get_if<int>(&c.expected)) {
        EXPECT_EQ(config.getInt("k"), *i);
    } else if (const auto* b = std::get_if<bool>(&c.expected)) {
        EXPECT_EQ(config.getBoolean("k"), *b);
    } else if (const auto* a = std::get_if<std::vector<int>>(&c.expected)) {
        EXPECT_EQ(config.getIntArray("k"), *a);
    }
}

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int and its
// negative would have a wider type than the variant holds. For arrays the first and last
// characters are dropped whatever they are, so "<...>" works like braces, and "x" is too short to
// have two ends. A comma before the end is accepted, an empty or blank item between commas is not.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigGetters,
    testing::Values(GetterCase { "IntPlain", "42", 'i', 42 }, GetterCase { "IntNegative", "-7", 'i', -7 },
        GetterCase { "IntMinimum", "-2147483648", 'i', -2147483647 - 1 },
        GetterCase { "IntMissing", "", 'i', notFound }, GetterCase { "IntPlusSign", "+5", 'i', notProper },
        GetterCase { "IntHexadecimal", "0x10", 'i', notProper }, GetterCase { "IntFraction", "1.5", 'i', notProper },
        GetterCase { "IntTooLarge", "2147483648", 'i', notProper }, GetterCase { "IntMinusOnly", "-", 'i', notProper },
        GetterCase { "BoolOn", "ON", 'b', true }, GetterCase { "BoolYes", "Yes", 'b', true },
        GetterCase { "BoolTrue", "true", 'b', true }, GetterCase { "BoolFalse", "FaLsE", 'b', false },
        GetterCase { "BoolNo", "no", 'b', false }, GetterCase { "BoolOff", "Off", 'b', false },
        GetterCase { "BoolOne", "1", 'b', notProper }, GetterCase { "BoolMissing", "", 'b', notFound },
        GetterCase { "ArrayBrackets", "[ -3 , 7]", 'a', std::vector<int> { -3, 7 } },
        GetterCase { "ArrayAnyEnds", "<1,2,3,4,5,6,7,8>", 'a', std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 } },
        GetterCase { "ArrayTrailingComma", "{1,2,}", 'a', std::vector<int> { 1, 2 } },
        GetterCase { "ArrayEmptyItem", "{1,,2}", 'a', notProper },
        GetterCase { "ArrayBlankItem", "{1, ,2}", 'a', notProper },
        GetterCase { "ArrayEmptyBraces", "{}", 'a', notProper },
        GetterCase { "ArrayOneCharacter", "x", 'a', notProper },
        GetterCase { "ArrayNotNumber", "{1,a}", 'a', notProper }, GetterCase { "ArrayMissing", "", 'a', notFound }),
    [](const testing::TestParamInfo<GetterCase>& p) { return std::string(p.param.name); });

} // namespace
