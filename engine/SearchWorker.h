#pragma once

#include "Move.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Position;
class SearchEngine;

// One search thread of the split search. It parks on its own lock until a
// split node hands it a move, searches it with the serial search on its own
// worker set, reports to the engine and takes the next move of the node
// from the report, until the node has no moves left.
//
// Lock order: the engine's lock is always taken before a worker's. The
// worker holds its own lock only to read its task and to wait, never while
// it searches or reports.
class SearchWorker {
public:
    // The task of one move; moves points at the split node's move array,
    // which lives until every worker has reported.
    struct Task {
        Position* position = nullptr;
        const std::vector<Move>* moves = nullptr;
        Move move;
        int moveIndex = 0;
        bool isFirst = false;
        int ply = 0;
        int depth = 0;
        int alpha = 0;
        int beta = 0;
        bool inCheck = false;
    };

    // The thread starts at once and waits for work.
    SearchWorker(int index, SearchEngine& engine);
    // Stops and joins the thread; the engine aborts a running search first.
    ~SearchWorker();
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    void setTask(Position* position, const std::vector<Move>* moves, const Move& move, int moveIndex, bool isFirst,
        int ply, int depth, int alpha, int beta, bool inCheck);
    void setNextMove(const Move& move, int moveIndex, bool isFirst, int alpha);
    // No move left for this worker: it goes back to waiting.
    void clearWork();
    void wakeUp();

    int index() const { return workerIndex; }

private:
    void run();
    int searchTask(const Task& task);

    const int workerIndex;
    SearchEngine& engine;

    std::mutex lock;
    std::condition_variable wake;
    Task task;
    bool running = true;
    bool hasWork = false;
    // Declared last: it starts once every field above is set up.
    std::thread thread;
};
