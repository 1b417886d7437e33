#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Another chess engine driven over UCI, for comparing speed: it searches a
// position for a fixed time and tells the nodes and time it reported last.
class UciPeer {
public:
    // command: the program and its arguments. Fails with std::runtime_error
    // when the program does not start or does not answer "uciok".
    explicit UciPeer(const std::vector<std::string>& command);
    ~UciPeer();
    UciPeer(const UciPeer&) = delete;
    UciPeer& operator=(const UciPeer&) = delete;

    struct Result {
        uint64_t nodes = 0;
        int64_t ms = 0;
    };
    Result searchFor(const std::string& fen, int movetimeMs);

private:
    void send(const std::string& line);
    // The next line, or throws when none comes within timeoutMs.
    std::string readLine(int timeoutMs);
    void waitFor(const std::string& prefix, int timeoutMs);

    int pid = -1;
    int toPeer = -1;
    int fromPeer = -1;
    std::string pending;
};
