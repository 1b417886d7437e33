#pragma once

class ConfigFile;

// The number of transposition-table entries "TranspositionTableMemory(MB)"
// asks for: the largest power of two not above MB x 16384, MB capped at
// 65536. Echoes the setting on every call; a missing or malformed value, or
// one outside 1..1048576, is a fatal configuration error. The engine sizes its
// table with it, each position its repetition table.
int transpositionTableEntries(const ConfigFile& config);

// The fatal configuration error for tables the machine cannot give memory
// for: names the key and the size asked for.
[[noreturn]] void transpositionTableMemoryUnavailable(const ConfigFile& config);
