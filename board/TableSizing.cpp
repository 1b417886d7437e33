/*
 * Turns the configured memory size into a power-of-two entry count, and reports the configuration
 * error when that memory cannot be had.
 */
#include "TableSizing.h"

#include "ConfigFile.h"
#include "Main.h"

#include <algorithm>

namespace {

constexpr int MAX_MEGABYTES = 1 << 20;

} // namespace

int transpositionTableEntries(const ConfigFile& config)
{
    static const std::string key = "TranspositionTableMemory(MB)";
    auto it = config.entries().find(key);
    if (it == config.entries().end())
        ConfigFile::missingKey(key);
    int megabytes = 0;
    if (!ConfigFile::parseInt(it->second, megabytes))
        ConfigFile::malformedValue(key);
    // Below one megabyte there would be no table at all; above the cap the
    // table stays at its largest.
    if (megabytes < 1 || megabytes > MAX_MEGABYTES)
        ConfigFile::outOfRange(key, megabytes, 1, MAX_MEGABYTES);
    // The cap keeps the result inside an int: 65536 * 16384 is exactly 2^30.
    megabytes = std::min(megabytes, 65536);
    Main::showMessage(key + " = " + std::to_string(megabytes), false);
    unsigned int wanted = static_cast<unsigned int>(megabytes) * 16384u;
    unsigned int entries = 1;
    // Comparing with half of wanted stops the doubling before it can pass wanted: 100 MB wants
    // 1638400, so 524288 still doubles to 1048576, which exceeds 819200 and ends the loop.
    while (entries <= wanted / 2)
        entries *= 2;
    return static_cast<int>(entries);
}

void transpositionTableMemoryUnavailable(const ConfigFile& config)
{
    static const std::string key = "TranspositionTableMemory(MB)";
    auto it = config.entries().find(key);
    std::string size = it == config.entries().end() ? "?" : it->second;
    ConfigFile::fatal("Error in config file. Value " + key + " not set properly: the machine cannot give " + size
        + " MB for the tables.");
}
