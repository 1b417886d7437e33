#pragma once

#include <map>
#include <string>
#include <vector>

// One configuration file of "key = value" lines. Every getter treats a
// missing or malformed value as fatal: it reports the key and ends the process.
class ConfigFile {
public:
    // Fails with std::runtime_error when the file cannot be read or a line is
    // malformed; the message names the file and the line. A UTF-8 byte-order
    // mark before the first line is skipped.
    explicit ConfigFile(const std::string& fileName);

    // Reads the lines of a text instead of a file (same syntax and failures).
    static ConfigFile fromText(const std::string& text);

    bool containsKey(const std::string& key) const;
    std::string getString(const std::string& key) const;
    int getInt(const std::string& key) const;
    bool getBoolean(const std::string& key) const;
    std::vector<int> getIntArray(const std::string& key) const;
    // The same within min..max, every item of a list alike; a value outside
    // is fatal with the out-of-range error.
    int getInt(const std::string& key, int min, int max) const;
    std::vector<int> getIntArray(const std::string& key, int min, int max) const;

    const std::map<std::string, std::string>& entries() const { return entries_; }

    // The value as a decimal 32-bit integer, or false when it is not one.
    static bool parseInt(const std::string& text, int& value);

    // The fatal procedure: message, empty line, exit status -1.
    [[noreturn]] static void fatal(const std::string& message);
    [[noreturn]] static void missingKey(const std::string& key);
    [[noreturn]] static void malformedValue(const std::string& key);
    // Names the key, the value and the range.
    [[noreturn]] static void outOfRange(const std::string& key, long long value, long long min, long long max);

private:
    ConfigFile() = default;
    void parse(const std::string& text);

    std::map<std::string, std::string> entries_;
};
