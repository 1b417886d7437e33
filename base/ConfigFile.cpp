/*
 * Turns lines of text into a map of keys and values and converts a value each time a typed getter
 * asks for it. Text from a file or a string takes the same path: it is cut into lines, each line
 * is cut at "=", and the finished map moves into entries_. Faults in the text are thrown as
 * exceptions, while a bad lookup ends the process, so containsKey must come first for a key that
 * may be absent. The typed getters build on getString, and the ranged ones on the plain ones.
 */
#include "ConfigFile.h"

#include "Main.h"
#include "TextFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>
#include <string_view>

namespace {

// Only the space character is stripped: a tab stays part of the text.
std::string stripSpaces(const std::string& text)
{
    // This search settles the empty and all-space cases, so the forward search below is sure to
    // find something.
    size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return {};
    size_t begin = text.find_first_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// Cuts at every separator; empty pieces at the end are dropped.
std::vector<std::string> splitDroppingTrailing(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // An empty text stays one empty piece, whereas "=" alone gives no pieces.
    if (text.empty())
        return pieces;
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

// A line ends at a line feed, a carriage return, or both.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            // Skips the second half of a CR LF pair, which would otherwise count as an extra empty
            // line and throw off the reported line numbers.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

} // namespace

ConfigFile::ConfigFile(const std::string& fileName)
{
    // Kept outside the try because errors from reading already name the file; only parse errors
    // need the name put in front.
    std::string text = TextFile::read(fileName);
    try {
        parse(text);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(Main::echoed(fileName) + " " + error.what());
    }
}

ConfigFile ConfigFile::fromText(const std::string& text)
{
    ConfigFile config;
    config.parse(text);
    return config;
}

void ConfigFile::parse(const std::string& text)
{
    // Filled apart from entries_, which changes only once the last line has passed.
    std::map<std::string, std::string> read;
    int lineNumber = 0;
    // Editors may put a UTF-8 byte-order mark before the first line.
    const std::string_view byteOrderMark = "\xEF\xBB\xBF";
    const bool marked = std::string_view(text).substr(0, byteOrderMark.size()) == byteOrderMark;
    for (const std::string& line : splitLines(marked ? text.substr(byteOrderMark.size()) : text)) {
        // Counted before the skip, so that comments and blank lines keep the number in step with
        // the text.
        ++lineNumber;
        // Only a slash in the first column marks a comment. A line of spaces is not empty and
        // fails for lack of "=".
        if (line.empty() || line[0] == '/')
            continue;
        auto fault = [&](const char* what) {
            return std::runtime_error("line " + std::to_string(lineNumber) + " " + what + ": " + Main::echoed(line));
        };
        std::vector<std::string> pieces = splitDroppingTrailing(line, '=');
        // Must precede the count of pieces, which would also catch this line but with the wrong
        // message. "key=" has one piece and no value; "key= " has two, and fails below once
        // stripped.
        if (line.find('=') == std::string::npos)
            throw fault("has no \"=\"");
        if (pieces.size() < 2)
            throw fault("has no value");
        std::string key = stripSpaces(pieces[0]);
        std::string value = stripSpaces(pieces[1]);
        if (key.empty() || value.empty())
            throw fault("has an empty key or value");
        // A repeated key keeps its last value.
        read[key] = value;
    }
    entries_ = std::move(read);
}

bool ConfigFile::containsKey(const std::string& key) const
{
    return entries_.count(key) != 0;
}

std::string ConfigFile::getString(const std::string& key) const
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        missingKey(key);
    return it->second;
}

// Takes an optional minus and then digits only: a plus sign or a space is refused. On failure
// value is left untouched.
bool ConfigFile::parseInt(const std::string& text, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size())
        return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after every digit, so magnitude cannot overflow however long the text is. The
        // extra 1 lets 2147483648 through for the sake of "-2147483648"; without the minus, the
        // range test below refuses it.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN)
        return false;
    value = static_cast<int>(result);
    return true;
}

int ConfigFile::getInt(const std::string& key) const
{
    int value = 0;
    if (!parseInt(getString(key), value))
        malformedValue(key);
    return value;
}

bool ConfigFile::getBoolean(const std::string& key) const
{
    std::string value = getString(key);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(
        value.begin(), value.end(), value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (value == "true" || value == "yes" || value == "on")
        return true;
    if (value == "false" || value == "no" || value == "off")
        return false;
    malformedValue(key);
}

std::vector<int> ConfigFile::getIntArray(const std::string& key) const
{
    std::string value = getString(key);
    // The first and last characters are dropped whatever they are: "[10, 20]" becomes "10, 20",
    // then the pieces "10" and " 20", whose spaces must go before parseInt sees them. "[]" leaves
    // one empty piece, which is malformed.
    if (value.size() < 2)
        malformedValue(key);
    std::vector<int> result;
    for (const std::string& piece : splitDroppingTrailing(value.substr(1, value.size() - 2), ',')) {
        int item = 0;
        if (!parseInt(stripSpaces(piece), item))
            malformedValue(key);
        result.push_back(item);
    }
    return result;
}

int ConfigFile::getInt(const std::string& key, int min, int max) const
{
    int value = getInt(key);
    if (value < min || value > max)
        outOfRange(key, value, min, max);
    return value;
}

std::vector<int> ConfigFile::getIntArray(const std::string& key, int min, int max) const
{
    std::vector<int> values = getIntArray(key);
    for (int value : values)
        if (value < min || value > max)
            outOfRange(key, value, min, max);
    return values;
}

void ConfigFile::fatal(const std::string& message)
{
    // Only the message asks for a dialog, so the empty line opens no second box in the window
    // mode.
    Main::log(message, true, true);
    Main::log("", true, false);
    Main::exitProcess(-1);
}

void ConfigFile::missingKey(const std::string& key)
{
    fatal("Error in config file. Value " + key + " not found.");
}

void ConfigFile::malformedValue(const std::string& key)
{
    fatal("Error in config file. Value " + key + " not set properly.");
}

void ConfigFile::outOfRange(const std::string& key, long long value, long long min, long long max)
{
    fatal("Error in config file. Value " + key + " not set properly: " + std::to_string(value) + " is outside "
        + std::to_string(min) + ".." + std::to_string(max) + ".");
}
