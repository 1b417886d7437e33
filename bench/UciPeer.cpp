/*
 * Runs another chess engine as a child process and talks UCI to it over two pipes. The constructor
 * starts the engine and completes the handshake, so searchFor can be called at once, and
 * repeatedly, on the same process. Replies pass through readLine, which cuts the byte stream into
 * lines and keeps the remainder in pending for the next call. Failed pipes, a dead peer and missed
 * deadlines are reported as exceptions. The destructor asks the engine to quit and kills it if it
 * does not.
 */
#include "UciPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

UciPeer::UciPeer(const std::vector<std::string>& command)
{
    int in[2], out[2];
    // With O_CLOEXEC the original descriptors close at exec, while the copies dup2 makes on 0 and
    // 1 stay open. Otherwise the child would hold the write end of its own input and never see it
    // close.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, 2);
        // Peers may write logs or books where they run.
        if (chdir("/tmp") != 0)
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        // execv needs a null entry at the end. It does not search PATH, so the command must start
        // with a path.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toPeer = in[1];
    fromPeer = out[0];
    // Applies to the whole process. Writing to a peer that has ended then returns an error, which
    // send turns into an exception, instead of killing the bench.
    signal(SIGPIPE, SIG_IGN);
    send("uci");
    waitFor("uciok", 5000);
    // Option names differ between peers; unknown ones are ignored.
    send("setoption name Threads value 1");
    send("setoption name Number of Threads value 1");
    send("setoption name Hash value 64");
    send("setoption name Ponder value false");
    send("isready");
    waitFor("readyok", 10000);
}

UciPeer::~UciPeer()
{
    if (toPeer >= 0) {
        send("quit");
        close(toPeer);
    }
    if (pid > 0) {
        // Gives the peer 50 * 20 ms, about one second, to end by itself. Setting pid to -1 records
        // that it was reaped, so the kill below is skipped.
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            usleep(20000);
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    if (fromPeer >= 0)
        close(fromPeer);
}

void UciPeer::send(const std::string& line)
{
    std::string text = line + "\n";
    size_t done = 0;
    // write may accept only part of the text, so the loop goes on from where it stopped.
    while (done < text.size()) {
        ssize_t n = write(toPeer, text.data() + done, text.size() - done);
        if (n <= 0)
            throw std::runtime_error("peer closed its input");
        done += static_cast<size_t>(n);
    }
}

std::string UciPeer::readLine(int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // One read can bring several lines or part of one. With "info\nbest" pending, "info" is
        // returned and "best" waits for its remaining bytes.
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("peer did not answer in time");
        pollfd fd {fromPeer, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides
        // whether to give up.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(fromPeer, buffer, sizeof buffer);
        if (n <= 0)
            throw std::runtime_error("peer ended");
        pending.append(buffer, static_cast<size_t>(n));
    }
}

void UciPeer::waitFor(const std::string& prefix, int timeoutMs)
{
    // The timeout applies to each line, so a peer that keeps printing other lines can make the
    // whole wait longer.
    while (readLine(timeoutMs).rfind(prefix, 0) != 0) {
    }
}

UciPeer::Result UciPeer::searchFor(const std::string& fen, int movetimeMs)
{
    send("ucinewgame");
    send("position fen " + fen);
    send("isready");
    waitFor("readyok", 10000);
    send("go movetime " + std::to_string(movetimeMs));
    Result result;
    while (true) {
        std::string line = readLine(movetimeMs + 10000);
        if (line.rfind("bestmove", 0) == 0)
            return result;
        if (line.rfind("info", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string word;
        uint64_t nodes = 0;
        // -1 marks a line without a time; 0 is a valid time and must be told apart from it.
        int64_t ms = -1;
        bool hasNodes = false;
        while (words >> word) {
            if (word == "nodes" && (words >> nodes))
                hasNodes = true;
            else if (word == "time")
                words >> ms;
        }
        // Lines lacking either value are passed over, and each complete one replaces the last, so
        // the result is the final report before bestmove. "info depth 5 nodes 1200 time 30" gives
        // 1200 nodes and 30 ms.
        if (hasNodes && ms >= 0) {
            result.nodes = nodes;
            result.ms = ms;
        }
    }
}
