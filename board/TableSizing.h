#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ConfigFile;

// The number of transposition-table entries "TranspositionTableMemory(MB)"
// asks for: the largest power of two not above MB x 16384, MB capped at
// 65536. Echoes the setting on every call; a missing or malformed value, or
// one outside 1..1048576, is a fatal configuration error. The engine sizes its
// table with it, each position its repetition table.
int transpositionTableEntries(const ConfigFile& config);

// The megabytes asked for, capped, and the entries they give, without the
// echo and without the errors: nothing when the value is missing or refused,
// which transpositionTableEntries then reports.
std::optional<int> configuredTableMegabytes(const ConfigFile& config);
std::optional<int> configuredTableEntries(const ConfigFile& config);

// The repetition counters of one position of a Game with that many worker
// sets: four for every entry of the transposition table a worker has, at most
// 2^30, at least one.
uint64_t repetitionTableLength(uint64_t tableEntries, int workers);

// The fatal configuration error for tables the machine cannot give memory
// for: names the key and the size asked for. besides names the tables
// already promised to another configuration, when they made the difference.
[[noreturn]] void transpositionTableMemoryUnavailable(const ConfigFile& config, const std::string& besides = "");
