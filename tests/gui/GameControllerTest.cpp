// The game controller without a window: the game loop on its thread, the
// engine match, the user's moves, take-backs and the information texts.
#include "ControllerFixture.h"
#include "MoveGenerator.h"
#include "MoveList.h"
#include "Position.h"

#include <cstdio>

using guitest::GameLoopThread;
using guitest::waitFor;

namespace {

// Drives a GameController over a real Game with scripted dialogs: a test sets up a position by
// play() or a FEN, calls the controller, then reads back the position, the counters and the
// recorded dialog texts. Tests in which the computer moves start a GameLoopThread first, because
// startComputerMove() hands the turn to that loop and returns; waitFor() on isIdle() then marks
// the end of the turn. A FEN goes straight into the game, past the controller, so
// refreshBoardCopy() follows it where the controller's own board is used. startLongSearch() leaves
// a search running for tests of what is stopped or refused meanwhile.
class GameControllerTest : public guitest::ControllerFixture {
protected:
    // With the game loop running: the computer answers 1. e4 with an hour on its clock.
    void startLongSearch()
    {
        SearchEngine& engine = game->getEngine();
        engine.setLevelMode(LevelMode::TIME);
        // The middle argument is in milliseconds: 60 * 60 * 1000 = 3600000. With that much time
        // the search is still going when the test acts on it.
        engine.setLevel(0, 3600000, 0);
        play("e2e4");
        controller->startComputerMove();
        // Waits for the engine itself to search, not just for the turn to be asked for: the loop
        // thread picks the turn up some time after startComputerMove() returns.
        ASSERT_TRUE(waitFor([&] { return engine.isSearching(); }));
    }
};

TEST_F(GameControllerTest, TheComputersMoveLandsOnEveryWorkerAndTheBoardCopy)
{
    GameLoopThread loop(*controller);
    play("e2e4");
    controller->startComputerMove();
    ASSERT_TRUE(waitFor([&] { return controller->isIdle(); }));
    // One ply from play() and one from the computer. This is fatal because the reads of
    // history.back() below need a move to be there.
    ASSERT_EQ(game->getPosition(0).historySize(), 2);
    EXPECT_TRUE(gametest::workersInStep(*game));
    ASSERT_TRUE(controller->lastMove());
    const Move& reply = *controller->lastMove();
    EXPECT_EQ(reply.toString(), game->getPosition(0).history.back().toString());
    EXPECT_EQ(controller->guiSideToMove(), 0);
    EXPECT_EQ(controller->historyCopy().size(), 2u);
    EXPECT_EQ(controller->pieceAt(reply.toFile(), reply.toRank()),
        game->getPosition(0).pieceCharAt(reply.toFile(), reply.toRank()));
    // Rules out that the two boards agree merely because both show the square as empty, which
    // would mean that the reply was read wrongly.
    EXPECT_NE(controller->pieceAt(reply.toFile(), reply.toRank()), '.');
    EXPECT_TRUE(dialogs.allCalls().empty());
}

TEST_F(GameControllerTest, AMatedComputerAnnouncesTheResultAndStopsTheClocks)
{
    GameLoopThread loop(*controller);
    for (const char* text : { "f2f3", "e7e5", "g2g4" })
        play(text);
    // Black is to move; White has walked into the fool's mate, the computer finds it.
    controller->startComputerMove();
    ASSERT_TRUE(waitFor([&] { return controller->isIdle(); }));
    EXPECT_EQ(game->getPosition(0).history.back().toString(), "d8h4");
    // The whole list is compared, so the result must have been announced exactly once, and it
    // comes through the error dialog.
    EXPECT_EQ(dialogs.texts("error"), std::vector<std::string>({ "0-1 {Black mates}" }));
    EXPECT_FALSE(controller->clockRunning(0));
    EXPECT_FALSE(controller->clockRunning(1));
    // The next turn finds the game over before thinking and plays nothing.
    controller->startComputerMove();
    ASSERT_TRUE(waitFor([&] { return controller->isIdle(); }));
    // Three plies played by hand plus the mating move make four; a fifth would mean that the
    // second turn was not refused.
    EXPECT_EQ(game->getPosition(0).historySize(), 4);
}

TEST_F(GameControllerTest, AFailingSearchIsReportedOnceAndClearsThinking)
{
    GameLoopThread loop(*controller);
    // A board without a black king cannot be searched.
    game->setField(4, 7, '.');
    controller->startComputerMove();
    ASSERT_TRUE(waitFor([&] { return controller->isIdle(); }));
    // Keeps handling events for a while after the turn has ended, so that a second report, if one
    // were on its way, would arrive before the count.
    QTest::qWait(200);
    ASSERT_EQ(dialogs.texts("error").size(), 1u);
    EXPECT_TRUE(controller->isIdle());
}

TEST_F(GameControllerTest, NewGameStopsALongSearchAndWaitsForIt)
{
    SearchEngine& engine = game->getEngine();
    GameLoopThread loop(*controller);
    startLongSearch();
    controller->newGame();
    // Checked without waitFor(): newGame() may return only after the search has ended, since it
    // resets the position that the search works on.
    EXPECT_TRUE(controller->isIdle());
    EXPECT_FALSE(engine.isSearching());
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    EXPECT_EQ(controller->guiSideToMove(), 0);
    EXPECT_FALSE(controller->lastMove());
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(GameControllerTest, AMoveAskedForAsTheLoopEndsIsNotWaitedFor)
{
    play("e2e4");
    {
        // The computer's turn and leaving in a race: whichever wins, a stop
        // (the save on quitting makes one) returns.
        GameLoopThread loop(*controller);
        controller->startComputerMove();
        controller->requestExit();
        // The loop may have left without taking the turn, and then nobody would finish it. The
        // stop has to notice that rather than wait for a move.
        controller->stopThinkingAndWait();
        EXPECT_TRUE(controller->isIdle());
        ASSERT_TRUE(waitFor([&] { return loop.hasFinished(); }));
    }
    // Once leaving has begun the computer is not started.
    controller->startComputerMove();
    EXPECT_TRUE(controller->isIdle());
    controller->stopThinkingAndWait();
}

TEST_F(GameControllerTest, APawnOnItsLastRankWaitsForThePromotionPiece)
{
    game->setBoardFromFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    controller->refreshBoardCopy();
    // Squares are zero-based file and rank pairs, so 0, 6 to 0, 7 is a7 to a8. The answer 0 means
    // that nothing is played yet: the history stays empty and the four numbers are kept for
    // completePromotion().
    EXPECT_EQ(controller->requestUserMove(0, 6, 0, 7), 0);
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    EXPECT_EQ(controller->pendingPromotion(), (std::array<int, 4> { 0, 6, 0, 7 }));
    EXPECT_TRUE(controller->completePromotion('n'));
    EXPECT_EQ(game->getPosition(0).history.back().toString(), "a7a8n");
    EXPECT_EQ(controller->pieceAt(0, 7), 'N');
    EXPECT_TRUE(gametest::workersInStep(*game));
    // A choice that matches no legal move plays nothing.
    game->setBoardFromFen("n3k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    controller->refreshBoardCopy();
    // The knight on a8 blocks the pawn, yet the answer is again 0: legality comes up only once the
    // piece is chosen, and completePromotion() then returns false.
    EXPECT_EQ(controller->requestUserMove(0, 6, 0, 7), 0);
    EXPECT_FALSE(controller->completePromotion('q'));
    // The king from e1 to e3 goes two squares up, which is neither legal nor a promotion, so the
    // move is refused at once with -1 instead of 0.
    EXPECT_EQ(controller->requestUserMove(4, 0, 4, 2), -1);
}

TEST_F(GameControllerTest, TakeBackAgainstTheComputerRemovesTwoPliesAndCounts)
{
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    play("e2e4");
    controller->takeBack();
    // A single ply is left alone and not counted. Against the computer plies go in pairs, so that
    // the user is to move again afterwards.
    EXPECT_EQ(game->getPosition(0).historySize(), 1);
    EXPECT_EQ(controller->takeBacksUsed(), 0);
    play("e7e5");
    controller->takeBack();
    EXPECT_EQ(game->getPosition(0).historySize(), 0);
    EXPECT_EQ(controller->takeBacksUsed(), 1);
    EXPECT_TRUE(gametest::workersInStep(*game));
}

TEST_F(GameControllerTest, TakeBackBetweenTwoHumansRemovesOnePlyAndTheSideFollowsTheBoard)
{
    controller->setTwoHumans(true);
    // With no move to take back the call must do nothing; the counts below would show a leftover
    // effect.
    controller->takeBack();
    play("e2e4");
    play("e7e5");
    controller->takeBack();
    EXPECT_EQ(game->getPosition(0).historySize(), 1);
    // Take-backs between two humans are not counted, unlike those against the computer.
    EXPECT_EQ(controller->takeBacksUsed(), 0);
    EXPECT_EQ(controller->guiSideToMove(), 1);
    EXPECT_EQ(controller->pieceAt(4, 6), 'p');
}

TEST_F(GameControllerTest, ChessActionsAreRefusedWhileTheComputerThinks)
{
    GameLoopThread loop(*controller);
    startLongSearch();
    controller->showHint();
    controller->showAvailableMoves();
    controller->showGameInfo();
    controller->takeBack();
    controller->saveGame("refused.pgn", false, std::nullopt);
    // Four of the five calls share one refusal text and saving has its own. The lists are compared
    // in call order, so saveGame() has to stay the last call.
    std::vector<std::string> refused(4, GameController::THINKING_REFUSAL);
    refused.push_back("You can't save while computer is thinking.");
    EXPECT_EQ(dialogs.texts("information"), refused);
    EXPECT_EQ(controller->hintsUsed(), 0);
    EXPECT_EQ(controller->takeBacksUsed(), 0);
    EXPECT_FALSE(dir.workDir().exists("refused.pgn"));
}

TEST_F(GameControllerTest, TheMoveListHoldsTwentyMovesALine)
{
    struct Case {
        const char* fen;
        std::string firstLine;
        // Lines of moves alone, without the heading and the blank line after it.
        int lines;
    };
    for (const Case& c : {
             // The rook has 3 squares along the rank and 7 up the file, the king has 5, and
             // castling is not allowed: 3 + 7 + 5 = 15.
             Case { "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "15 moves avalible.", 1 }, // under twenty
             Case { "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "20 moves avalible.", 1 },
             Case { "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "20 moves avalible.", 1 },
             Case { "rnbqkbnr/pppppppp/8/8/P7/8/1PPPPPPP/RNBQKBNR w KQkq - 0 1", "21 moves avalible.", 2 },
             Case { "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0 moves avalible.", 0 },
         }) {
        dialogs.clear();
        game->setBoardFromFen(c.fen);
        controller->showAvailableMoves();
        std::vector<std::string> texts = dialogs.texts("information");
        ASSERT_EQ(texts.size(), 1u);
        std::vector<std::string> lines = testsupport::lines(texts[0]);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.firstLine) << c.fen;
        EXPECT_EQ(lines[1], "");
        MoveList legal;
        game->getMoveGenerator(0).generateMoves(legal, false, false, false);
        std::string expected;
        for (int i = 0; i < legal.size(); ++i) {
            // The break goes before a move, not after one, so a list of exactly twenty ends
            // without an empty line. With 21 moves the break comes at i = 20 and the last move
            // stands alone on line two.
            if (i > 0 && i % 20 == 0)
                expected += '\n';
            expected += legal[i].toString();
            expected += ' ';
        }
        size_t list = texts[0].find("\n\n");
        ASSERT_NE(list, std::string::npos);
        EXPECT_EQ(texts[0].substr(list + 2), expected) << c.fen;
        EXPECT_EQ(static_cast<int>(lines.size()) - 2, c.lines) << c.fen;
    }
}

TEST_F(GameControllerTest, GameInfoGivesTheMoveNumberScoresMaterialAndCounters)
{
    game->setBoardFromFen("4k3/8/8/8/8/8/4P3/R3K3 w Q - 0 30");
    controller->refreshBoardCopy();
    controller->showGameInfo();
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 1u);
    std::vector<std::string> lines = testsupport::lines(texts[0]);
    ASSERT_EQ(lines.size(), 10u) << texts[0];
    EXPECT_EQ(texts[0].back(), '\n');
    // The two scores vary with the engine; their shape does not.
    auto isScore = [](const std::string& text, bool twoDecimals) {
        // A score needs a digit before the point, also after a minus sign. Two decimals mean that
        // the point and what follows take three characters: "-0.35" has size 5 and its point at 2,
        // and 5 - 2 = 3.
        size_t point = text.find('.');
        size_t digits = text.find_first_not_of("-0123456789.");
        return !text.empty() && point != std::string::npos && point > (text[0] == '-' ? 1u : 0u)
            && digits == std::string::npos && (!twoDecimals || text.size() - point == 3);
    };
    const std::string staticPrefix = "Current position score: ";
    const std::string searchedPrefix = "Current position after ";
    EXPECT_EQ(lines[0], "Move number: 30");
    EXPECT_EQ(lines[1], "");
    ASSERT_EQ(lines[2].rfind(staticPrefix, 0), 0u);
    EXPECT_TRUE(isScore(lines[2].substr(staticPrefix.size()), false)) << lines[2];
    ASSERT_EQ(lines[3].rfind(searchedPrefix, 0), 0u);
    size_t scoreAt = lines[3].find(" move(s) score: ");
    ASSERT_NE(scoreAt, std::string::npos) << lines[3];
    // 16 is the length of " move(s) score: ". The number of moves before it is left unchecked.
    EXPECT_TRUE(isScore(lines[3].substr(scoreAt + 16), true)) << lines[3];
    // A rook of 5 and a pawn of 1 give White 6; kings do not count, so Black has 0.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
        std::vector<std::string>({ "", "White material: 6", "Black material: 0", "", "Number of take backs used: 0",
            "Number of hints used: 0" }));
}

TEST_F(GameControllerTest, AHintNamesLegalMovesOnlyAndCounts)
{
    game->setBoardFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    controller->showHint();
    EXPECT_EQ(controller->hintsUsed(), 1);
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("a1a8"), std::string::npos) << texts[0];
    // The first best move the hint names is a legal move now.
    const std::string heading = "Best move(s) are:\n";
    size_t at = texts[0].find(heading);
    ASSERT_NE(at, std::string::npos) << texts[0];
    // Four characters hold a move such as a1a8. A promotion would need a fifth, but White has no
    // pawn here.
    const std::string first = texts[0].substr(at + heading.size(), 4);
    EXPECT_TRUE(game->getMoveGenerator(0).findMove(first)) << texts[0];
}

TEST_F(GameControllerTest, FloatTextsAreShortestWithADigitAfterThePoint)
{
    // The float nearest to 0.35 is about 0.34999999; the text is the shortest one that still reads
    // back as the same float.
    EXPECT_EQ(GameController::floatText(0.35f), "0.35");
    EXPECT_EQ(GameController::floatText(-1.2f), "-1.2");
    EXPECT_EQ(GameController::floatText(0.0f), "0.0");
    EXPECT_EQ(GameController::floatText(12.0f), "12.0");
    EXPECT_EQ(GameController::floatText(10.5f), "10.5");
}

// Two depth-one engines play their twenty games; the summary adds up.
TEST(GameControllerMatch, TwentyGamesWhoseCountsAddUp)
{
    Main::setInterfaceMode(InterfaceMode::GRAPHIC);
    gametest::InWorkDir dir;
    ScriptedDialogs dialogs;
    auto depthOne = [] {
        std::unique_ptr<Game> game = gametest::makeGame(
            1, { { "Evaluator.MaxRandomValue", "0" }, { "Algorithm.RandomMistakesPercent", "0" } });
        game->getEngine().setLevelMode(LevelMode::DEPTH);
        game->getEngine().setDepthLimit(1);
        game->getEngine().setPondering(false);
        return game;
    };
    std::unique_ptr<Game> first = depthOne();
    std::unique_ptr<Game> second = depthOne();
    // The controller gets a reference and a plain pointer, so both games are declared before it
    // and outlive it.
    GameController controller(*first, second.get(), dialogs);
    std::atomic<bool> done { false };
    std::thread match([&] {
        controller.runGameLoop();
        done.store(true);
    });
    bool finished = waitFor([&] { return done.load(); }, 600000);
    if (!finished)
        controller.requestExit();
    // After a timeout the loop still has to wind up, and it may need the event thread for that.
    // Waiting here keeps events going, while join() alone would block them.
    EventThreadDispatcher::waitUntil([&] { return done.load(); }, 10);
    match.join();
    // Fatal only after the join: returning earlier would destroy a joinable std::thread, which
    // ends the whole process.
    ASSERT_TRUE(finished);
    std::vector<std::string> texts = dialogs.texts("information");
    ASSERT_EQ(texts.size(), 1u);
    int firstWins = -1;
    int secondWins = -1;
    int draws = -1;
    int seconds = -1;
    // The two results are skipped by %*s, which does not count as a conversion, so a full match
    // gives 4.
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "%d first wins, %d second wins, %d draws\nresult: %*s : %*s\ntime (s): %d",
                  &firstWins, &secondWins, &draws, &seconds),
        4)
        << texts[0];
    EXPECT_EQ(firstWins + secondWins + draws, 20);
    // Rebuilds the whole text from the parsed numbers, a draw being half a point to both sides: 9
    // wins, 7 wins and 4 draws give "11.0 : 9.0".
    EXPECT_EQ(texts[0],
        std::to_string(firstWins) + " first wins, " + std::to_string(secondWins) + " second wins, "
            + std::to_string(draws) + " draws\nresult: " + GameController::floatText(firstWins + draws / 2.0f) + " : "
            + GameController::floatText(secondWins + draws / 2.0f) + "\ntime (s): " + std::to_string(seconds));
    EXPECT_NE(dir.log().find(texts[0]), std::string::npos);
}

} // namespace
