// Times a standard perft (every leaf made and unmade, no bulk counting) on
// one position and compares its speed with Debian's stockfish's "go perft".
//
//   perft_bench [depth] [fen]     defaults: 5 and Kiwipete
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "ConfigFile.h"
#include "Evaluator.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const stockfishPath = "/usr/games/stockfish";

// Only the tables are needed: the positions keep their piece-square sums.
class TablesOnly final : public Evaluator {
public:
    explicit TablesOnly(const ConfigFile& config)
        : Evaluator(config, 8, 8)
    {
    }
    // Perft counts moves and never asks for a score, so a constant is enough.
    int evaluate(int, int) override { return 0; }
};

// The side to move is a template argument, so each level calls the next as perft<1 - Us>, and the
// outermost call must match position.sideToMove. The depth must be at least 1, since the recursion
// ends only at exactly 1. From the start position, depth 2 gives 20 moves with 20 replies each,
// 400 leaves.
template<int Us>
uint64_t perft(BitBoardPosition& position, BitBoardMoveGenerator& generator, std::vector<MoveList>& lists, int depth)
{
    // Each depth has a list of its own; a shared one would be overwritten by the recursive call
    // while this loop still walks it.
    MoveList& list = lists[depth];
    // Taken before any move is made, because it describes the position the moves start from; the
    // king test below needs it for each of them.
    const bool inCheck = position.isCheck(position.lastMove());
    generator.generateMoves(list, false, true, false);
    uint64_t leaves = 0;
    for (const Move& move : list) {
        position.makeMoveFor<Us>(move);
        // The list can hold moves that leave the own king attacked, so the test comes after the
        // move is made. Such a move adds nothing but is still unmade, or the next move would be
        // played on the wrong board.
        if (!position.leavesKingAttackedFor<Us>(move, inCheck))
            leaves += depth == 1 ? 1 : perft<1 - Us>(position, generator, lists, depth - 1);
        position.unmakeMoveFor<Us>();
    }
    return leaves;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A child process spoken to line by line over two pipes.
class Peer {
public:
    explicit Peer(const char* path)
    {
        // in carries commands to the child's standard input, out carries its output back. If a
        // pipe fails, the members keep their defaults and running() returns false.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(path, path, static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child without running the parent's exit
            // handlers or flushing its copied output buffers.
            _exit(127);
        }
        // The parent drops the child's ends. If it kept out[1] open, reading would never see the
        // end of the output after the child has gone.
        close(in[0]);
        close(out[1]);
        toPeer = fdopen(in[1], "w");
        fromPeer = fdopen(out[0], "r");
    }
    ~Peer()
    {
        // The order matters: quit and the closed input tell the child to end, and only then does
        // waitpid block until it has. Waiting first could hang.
        if (toPeer) {
            send("quit");
            fclose(toPeer);
        }
        if (fromPeer)
            fclose(fromPeer);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // A copy would close the same streams and wait for the same child a second time.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool running() const { return pid > 0 && toPeer && fromPeer; }
    void send(const std::string& line)
    {
        fputs((line + "\n").c_str(), toPeer);
        // A stream on a pipe is buffered, so without the flush the command could stay here while
        // the caller waits for its answer.
        fflush(toPeer);
    }
    // The first line that starts with prefix, or nothing at the end of its output.
    std::optional<std::string> waitFor(const std::string& prefix)
    {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, fromPeer)) {
            std::string line = buffer;
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        }
        return std::nullopt;
    }

private:
    pid_t pid = -1;
    FILE* toPeer = nullptr;
    FILE* fromPeer = nullptr;
};

struct Timing {
    uint64_t nodes = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? nodes / seconds : 0; }
};

std::optional<Timing> timeStockfish(const std::string& fen, int depth)
{
    if (access(stockfishPath, X_OK) != 0)
        return std::nullopt;
    Peer peer(stockfishPath);
    if (!peer.running())
        return std::nullopt;
    // The uci and isready exchanges make sure that start-up and position set-up are over before
    // the clock starts.
    peer.send("uci");
    if (!peer.waitFor("uciok"))
        return std::nullopt;
    peer.send("position fen " + fen);
    peer.send("isready");
    if (!peer.waitFor("readyok"))
        return std::nullopt;
    auto start = Clock::now();
    peer.send("go perft " + std::to_string(depth));
    std::optional<std::string> line = peer.waitFor("Nodes searched");
    auto end = Clock::now();
    if (!line)
        return std::nullopt;
    Timing timing;
    // The text after the colon is parsed, and std::stoull skips the blank in front: "Nodes
    // searched: 400" gives 400.
    timing.nodes = std::stoull(line->substr(line->find(':') + 1));
    timing.seconds = seconds(end - start);
    return timing;
}

// A FEN set-up with the repetition table of a 1 GB transposition table.
double setupMicroseconds(const ConfigFile& shipped, const PieceSquareTables& tables, const std::string& fen)
{
    std::string text;
    for (const auto& [key, value] : shipped.entries())
        if (key != "TranspositionTableMemory(MB)")
            text += key + " = " + value + "\n";
    text += "TranspositionTableMemory(MB) = 1024\n";
    // Only the table size differs from the shipped settings; the old entry is left out above so
    // that the key appears once.
    ConfigFile config = ConfigFile::fromText(text);
    BitBoardPosition position(tables, config, 1, false);
    const int rounds = 200;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        position.setBoardFromFen(fen);
    // Average time of one set-up: 200 rounds in 0.01 s come to 0.01 / 200 * 1e6 = 50 us.
    return seconds(Clock::now() - start) / rounds * 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const int depth = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string fen = argc > 2 ? argv[2] : kiwipete;
    // std::atoi returns 0 for text that is not a number, so the lower bound rejects that too.
    if (depth < 1 || depth > 12) {
        std::fprintf(stderr, "usage: perft_bench [depth 1..12] [fen]\n");
        return 2;
    }
    ConfigFile config(MORVAIN_CONFIG_FILE);
    TablesOnly evaluator(config);
    BitBoardPosition position(evaluator.positionTables(), config, 1, false);
    BitBoardMoveGenerator generator(position);
    position.setBoardFromFen(fen);
    position.requirePlayable();
    // Indexed by remaining depth, hence the extra entry: depth 5 uses lists[5] down to lists[1],
    // and lists[0] stays empty.
    std::vector<MoveList> lists(depth + 1);

    // Both programs run in turn, three times each, and the best run of each
    // counts, so that a burst of other load on the machine weighs on neither.
    const int rounds = 3;
    Timing ours, theirs;
    bool stockfishRan = false;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        Timing run;
        // The side to move is known only at run time, so it is chosen once here; below this call
        // the template alternates the sides by itself.
        run.nodes = position.sideToMove == 0 ? perft<0>(position, generator, lists, depth)
                                             : perft<1>(position, generator, lists, depth);
        run.seconds = seconds(Clock::now() - start);
        if (round == 0 || run.seconds < ours.seconds)
            ours = run;
        if (std::optional<Timing> peer = timeStockfish(fen, depth)) {
            // stockfishRan also marks the first result, which is taken whatever its time because
            // theirs.seconds starts at 0.
            if (!stockfishRan || peer->seconds < theirs.seconds)
                theirs = *peer;
            stockfishRan = true;
        }
    }
    std::printf("position   %s, depth %d, best of %d runs\n", fen.c_str(), depth, rounds);
    std::printf("Morvain    %12llu leaves in %7.3f s: %12.0f leaves/s\n", static_cast<unsigned long long>(ours.nodes),
        ours.seconds, ours.perSecond());
    if (stockfishRan) {
        std::printf("stockfish  %12llu leaves in %7.3f s: %12.0f leaves/s\n",
            static_cast<unsigned long long>(theirs.nodes), theirs.seconds, theirs.perSecond());
        // The ratio compares like with like only if both programs counted the same leaves, so a
        // mismatch is printed beside it.
        std::printf("ratio      %.3f of stockfish's speed%s\n", ours.perSecond() / theirs.perSecond(),
            theirs.nodes == ours.nodes ? "" : " (leaf counts differ!)");
    } else {
        std::printf("stockfish  not available at %s\n", stockfishPath);
    }
    std::printf("FEN set-up with a 1 GB transposition table's repetition counters: %.1f us\n",
        setupMicroseconds(config, evaluator.positionTables(), fen));
    return 0;
}
