/*
 * Turns the configured megabytes into table lengths. One path reports a bad setting as an error
 * and another returns nothing for it; both accept the same range and size through entriesFor, so
 * they agree on every accepted value. The repetition length is derived from an entry count passed
 * in, not from the setting.
 */
#include "TableSizing.h"

#include "ConfigFile.h"
#include "Main.h"

#include <algorithm>

namespace {

const std::string KEY = "TranspositionTableMemory(MB)";
constexpr int MAX_MEGABYTES = 1 << 20;
// Above this the table stays at its largest, 2^30 entries.
constexpr int CAPPED_MEGABYTES = 65536;
constexpr uint64_t MAX_REPETITION_COUNTERS = uint64_t(1) << 30;

int entriesFor(int megabytes)
{
    // The cap keeps the product at 2^30 or less, so it fits both the unsigned arithmetic and the
    // int returned.
    unsigned int wanted = static_cast<unsigned int>(std::min(megabytes, CAPPED_MEGABYTES)) * 16384u;
    unsigned int entries = 1;
    // Comparing with half of wanted stops the doubling before it can pass wanted: 3 MB gives
    // 49152, half is 24576, and entries ends at 32768.
    while (entries <= wanted / 2)
        entries *= 2;
    return static_cast<int>(entries);
}

} // namespace

int transpositionTableEntries(const ConfigFile& config)
{
    auto it = config.entries().find(KEY);
    // This call must not return, because the iterator is dereferenced next.
    if (it == config.entries().end())
        ConfigFile::missingKey(KEY);
    int megabytes = 0;
    if (!ConfigFile::parseInt(it->second, megabytes))
        ConfigFile::malformedValue(KEY);
    // Below one megabyte there would be no table at all; above the cap the
    // table stays at its largest.
    if (megabytes < 1 || megabytes > MAX_MEGABYTES)
        ConfigFile::outOfRange(KEY, megabytes, 1, MAX_MEGABYTES);
    Main::showMessage(KEY + " = " + std::to_string(std::min(megabytes, CAPPED_MEGABYTES)), false);
    return entriesFor(megabytes);
}

std::optional<int> configuredTableMegabytes(const ConfigFile& config)
{
    auto it = config.entries().find(KEY);
    int megabytes = 0;
    // The order matters: the iterator is tested before it is read, and megabytes is parsed before
    // its range is checked.
    if (it == config.entries().end() || !ConfigFile::parseInt(it->second, megabytes) || megabytes < 1
        || megabytes > MAX_MEGABYTES)
        return std::nullopt;
    return std::min(megabytes, CAPPED_MEGABYTES);
}

std::optional<int> configuredTableEntries(const ConfigFile& config)
{
    std::optional<int> megabytes = configuredTableMegabytes(config);
    return megabytes ? std::optional<int>(entriesFor(*megabytes)) : std::nullopt;
}

uint64_t repetitionTableLength(uint64_t tableEntries, int workers)
{
    // The division comes first: 32768 entries for 2 workers give 4 x 16384 = 65536 counters. Fewer
    // entries than workers give 0, which the return raises to 1.
    uint64_t length
        = std::min(MAX_REPETITION_COUNTERS, 4 * (tableEntries / static_cast<uint64_t>(std::max(workers, 1))));
    // However small the transposition table, every key needs a counter.
    return std::max<uint64_t>(length, 1);
}

void transpositionTableMemoryUnavailable(const ConfigFile& config, const std::string& besides)
{
    auto it = config.entries().find(KEY);
    // The text is quoted as configured, uncapped.
    std::string size = it == config.entries().end() ? "?" : it->second;
    ConfigFile::fatal("Error in config file. Value " + KEY + " not set properly: the machine cannot give " + size
        + " MB for the tables" + (besides.empty() ? "" : " " + besides) + ".");
}
