// The pondering thread: starts, stops, its own end on a mate, and shutdown.
#include "EngineFixture.h"

#include "PonderThread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

constexpr const char* MIDDLE_GAME = "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16";
// White mates with a1a8.
constexpr const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

using Clock = std::chrono::steady_clock;

// Runs the step on a thread of its own and waits for it at most the given
// time. A step that hangs cannot be joined: the failure is reported and the
// test program ends at once instead of at the test runner's timeout.
void endsWithin(std::chrono::seconds limit, const char* what, std::function<void()> step)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([step = std::move(step), done] {
        try {
            step();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    }).detach();
    if (finished.wait_for(limit) == std::future_status::ready) {
        finished.get();
        return;
    }
    ADD_FAILURE() << what << " did not end within " << limit.count() << " s";
    std::fflush(stdout);
    std::_Exit(1);
}

class PonderTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        build({ { "<OptionalValue>Algorithm.Level.Mode.Default", "Depth" },
            { "<OptionalValue>Algorithm.Level.Depth.Default", "1" },
            { "<OptionalValue>Algorithm.Pondering.Default", "true" } });
    }

    // Pondering starts only once the engine has searched a move.
    void engineMoved() { ASSERT_TRUE(engine().think()); }

    // Polls until the thread is idle; a generous bound only catches a hang.
    bool becomesIdle()
    {
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (engine().ponderState() != PonderThread::IDLE) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    struct Snapshot {
        uint64_t key;
        int history;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() { return { position().hashKey, position().historySize() }; }
};

// Stops come at every moment of the thread's life: before it wakes, while it
// prepares, during a search, and (on the mate) as it goes idle by itself.
TEST_F(PonderTest, StartedAndStoppedAThousandTimes)
{
    engineMoved();
    for (const char* fen : { MIDDLE_GAME, MATE_IN_ONE }) {
        setFen(fen);
        Snapshot before = snapshot();
        for (int i = 0; i < 500; ++i) {
            engine().startPondering();
            if (i % 3 == 1)
                std::this_thread::yield();
            else if (i % 3 == 2)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            engine().stopPondering();
            ASSERT_EQ(engine().ponderState(), PonderThread::IDLE) << fen << " round " << i;
        }
        EXPECT_EQ(snapshot(), before) << fen;
        EXPECT_EQ(position().consistencyProblem(), "") << fen;
    }
    // The engine still searches as before.
    setFen(MIDDLE_GAME);
    std::optional<Move> move = engine().think();
    ASSERT_TRUE(move);
    EXPECT_NO_THROW(legalMove(move->toString()));
}

TEST_F(PonderTest, AStopEndsAPonderingSearchThatWouldRunOn)
{
    engineMoved();
    setFen(MIDDLE_GAME);
    Snapshot before = snapshot();
    engine().startPondering();
    EXPECT_TRUE(engine().isPonderingActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // No mate in sight: only the stop ends this search.
    EXPECT_EQ(engine().ponderState(), PonderThread::PONDER_REQUESTED);
    auto start = Clock::now();
    engine().stopPondering();
    auto delay = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    RecordProperty("stopMicroseconds", static_cast<int>(delay));
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
    EXPECT_FALSE(engine().isPonderingActive());
    EXPECT_EQ(snapshot(), before);
    // The table the pondering filled serves the answer to the user's move.
    EXPECT_GT(engine().usedTranspositionEntries(), 0);
    game->makeMove(legalMove("e3g5"));
    std::optional<Move> reply = engine().think();
    ASSERT_TRUE(reply);
    EXPECT_NO_THROW(legalMove(reply->toString()));
}

TEST_F(PonderTest, AMateEndsThePonderingSearchByItself)
{
    engineMoved();
    setFen(MATE_IN_ONE);
    engine().startPondering();
    ASSERT_TRUE(becomesIdle());
    // The flag stays until the next stop that finds a search, or the next think.
    EXPECT_TRUE(engine().isPonderingActive());
    engine().stopPondering();
    EXPECT_TRUE(engine().isPonderingActive());
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
    ASSERT_TRUE(engine().think());
    EXPECT_FALSE(engine().isPonderingActive());
}

TEST_F(PonderTest, NothingStartsBeforeASearchedMoveOrWithPonderingOff)
{
    engine().startPondering();
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
    EXPECT_FALSE(engine().isPonderingActive());

    engineMoved();
    engine().resetClock();
    engine().startPondering();
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
    EXPECT_FALSE(engine().isPonderingActive());

    engineMoved();
    engine().setPondering(false);
    engine().startPondering();
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
    // Idle, or switched off: the stop returns at once.
    engine().stopPondering();
    engine().setPondering(true);
    engine().stopPondering();
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
}

// A search started before pondering was switched off still ends before the
// positions change.
TEST_F(PonderTest, SwitchingPonderingOffDoesNotLeaveASearchRunning)
{
    engineMoved();
    setFen(MIDDLE_GAME);
    engine().startPondering();
    engine().setPondering(false);
    engine().stopPondering();
    EXPECT_EQ(engine().ponderState(), PonderThread::IDLE);
}

TEST_F(PonderTest, AnEngineThatPondersShutsDown)
{
    engineMoved();
    setFen(MIDDLE_GAME);
    engine().startPondering();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    endsWithin(std::chrono::seconds(60), "the engine's shutdown while it ponders", [this] { game.reset(); });
}

} // namespace
