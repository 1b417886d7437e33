#pragma once

#include "ControllerMode.h"
#include "Move.h"
#include "WindowMenus.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BoardView;
class Dialogs;
class Game;
class WindowMenus;

// The one object behind the window: it holds the game (and the second game of
// an engine match), the window's copy of position 0 for drawing, the last
// move, the human clocks, the players and the counters, and runs the game
// loop on the game thread.
//
// Threads: one writer to the positions at a time. The game thread has them
// while isThinking() holds: from startComputerMove until its move is on the
// boards and in the window's copy (a blocking run on the event thread while
// it waits), and for the whole of an engine match, between its plies too.
// The animation thread has them while the automatic replay of Analyse
// analyses a move, and a task the event thread runs aside (a rewind, a load,
// a hint) while it runs. Otherwise they are the event thread's: an operation
// that reaches them from there first refuses while the computer thinks and
// ends the automatic replay (refuseWhileBusy), stops both and waits
// (stopThinkingAndWait), or does nothing while another has them
// (positionsInUse). The game thread touches everything else through
// EventThreadDispatcher::run; every other member is read and written on the
// event thread only (the animation thread's tick body runs there too).
class GameController {
public:
    GameController(Game& game, Game* secondGame, Dialogs& dialogs);
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Game loop and engine control.
    // Runs on the game thread until exitRequested, or until the match is over.
    void runGameLoop();
    // Event thread: the computer is to move.
    void startComputerMove();
    // Stops every search of both engines and returns once thinking is false
    // and the game loop has finished with the move.
    void stopThinkingAndWait();
    // Stops the game's engine and returns once it no longer searches.
    void stopSearchAndWait();
    void setMode(ControllerMode newMode);
    // Event thread: in play against the computer, the game not over and the
    // computer's side to move.
    bool isComputersTurn();
    // Starts the computer when it is its turn; every change of the game, the
    // players or the mode that may hand it the move ends here.
    void resumePlay();
    // Saves "LastGame.pgn" when there is a game to keep and it can be
    // played, then ends the game loop. When the file cannot be written the
    // loop goes on and the reason comes back: the caller may still leave
    // with requestExit.
    std::optional<std::string> prepareQuit(const std::optional<WindowData>& windowData);
    // Wakes the game loop so that it sees exitRequested (tests and shutdown).
    void requestExit();

    // Accessors.
    ControllerMode mode() const { return static_cast<ControllerMode>(controllerMode.load(std::memory_order_relaxed)); }
    Game& game() { return *mainGame; }
    Game* secondGame() { return otherGame; }
    Dialogs& dialogs() { return dialogBoxes; }
    int guiSideToMove() const { return sideToMove; }
    int computerSide() const { return players.computerSide; }
    void setComputerSide(int side) { players.computerSide = side; }
    const std::optional<Move>& lastMove() const { return shown.lastMove; }
    bool twoHumans() const { return players.twoHumans; }
    void setTwoHumans(bool on) { players.twoHumans = on; }
    BoardView* boardView() { return view; }
    // The window's start-up: the board view the controller slides, replays and repaints on.
    void setBoardView(BoardView* boardView) { view = boardView; }
    const std::optional<std::vector<Move>>& loadedMoves() const { return loaded; }
    void clearLoadedMoves() { loaded.reset(); }
    // The computer is to move or thinks; during an engine match always.
    bool isThinking() const
    {
        return thinking.load(std::memory_order_acquire) || matchRunning.load(std::memory_order_acquire);
    }
    bool isIdle() const { return !isThinking(); }
    bool isExitRequested() const { return exitRequested.load(std::memory_order_acquire); }
    // An engine match runs on the game thread: New Game, Load and Edit Board are refused.
    bool isMatchRunning() const { return matchRunning.load(std::memory_order_acquire); }
    // Empty when position 0 can be played, else why not; from the window's
    // copy, so that it may be asked while the engine searches.
    std::string playabilityProblem() const;
    // From the window's copy, so that it may be asked while the engine searches.
    bool isHistoryEmpty() const;
    // The game has moves or a set-up position: leaving asks and saves it.
    bool hasGameToSave() const;
    // guiSideToMove = position 0's side to move.
    void followPositionSideToMove();
    int takeBacksUsed() const { return takeBacks; }
    int hintsUsed() const { return hints; }

    // The window's copy of position 0.
    char pieceAt(int file, int rank) const { return shown.squares[file][rank]; }
    const std::vector<Move>& historyCopy() const { return shown.history; }
    int whiteMaterial() const { return shown.material[0]; }
    int blackMaterial() const { return shown.material[1]; }
    const std::array<int, 4>& pendingPromotion() const { return promotion; }

    // User moves, take back, hints and information dialogs.
    void refreshBoardCopy();
    void toggleSideToMove() { sideToMove = sideToMove == 0 ? 1 : 0; }
    static std::string moveText(int fromFile, int fromRank, int toFile, int toRank);
    void applyUserMove(const Move& move);
    // 1 played, 0 waiting for the promotion piece, -1 no legal move.
    int requestUserMove(int fromFile, int fromRank, int toFile, int toRank);
    bool completePromotion(char letter);
    void newGame();
    // The plies taken back.
    int takeBack();
    void showHint();
    void showAvailableMoves();
    void showGameInfo();

    // Clocks.
    static int engineClockMillis(Game& game);
    static std::string formatClock(int ms, bool showMillis);
    std::string clockText(int side);
    void setClock(int clock, int millis, int direction);
    void tickClocks(int elapsedMs);
    int clockDirection(int clock) const { return clock == 0 ? clock1Direction : clock2Direction; }
    int clockMillis(int clock) const { return clock == 0 ? clock1Millis : clock2Millis; }
    int clockStartMillis(int clock) const { return clock == 0 ? clock1StartMillis : clock2StartMillis; }
    bool clockRunning(int clock) const { return clock == 0 ? clock1Running : clock2Running; }
    // The window's "Stoper" after a depth level: clock 1 counts up from zero.
    void resetClock1ToStopwatch();

    // Replay and analysis of a loaded game. The steps do nothing while
    // another thread has the positions.
    void enterReplay();
    bool replayNext();
    bool replayPrevious();
    void replayToEnd();
    void replayToBegin();
    bool analyseNextReplayMove();
    // The replay buttons other than STOP: false, after saying why, while the
    // computer thinks (after a move made by hand) or the automatic replay of
    // Analyse runs; otherwise the automatic replay has ended.
    bool acceptReplayButton();
    // Animation thread, automatic replay in Analyse: the analysis of the next
    // loaded move into text; false when there is none (auto-play then ends).
    bool analyseNextAutoPlayMove(std::optional<std::string>& text);
    // Ends the automatic replay and returns once its analysis has ended.
    void stopAutoPlayAndWait();
    bool isAutoPlayAnalysing() const { return autoPlayAnalysing.load(std::memory_order_acquire); }

    // Edit board.
    void setStartPosition();
    void clearBoard();
    void setSideToMove(int side);
    void putPiece(int file, int rank, char letter);
    void movePiece(int fromFile, int fromRank, int toFile, int toRank);
    void clearSquare(int file, int rank);
    void prepareBoardsForPlay();
    // The castling rights and en-passant file the Edit menu chose: the
    // positions hold them whenever the board supports them.
    void takeEditRightsFromBoard();
    void setEditRights(int castlingBits, int enPassantFile);
    int editCastlingRights() const { return editCastling; }
    int editEnPassantFile() const { return editEnPassant; }
    // The chosen rights the position cannot keep: castling bits, and the
    // en-passant file (-1 when it keeps the file or none was chosen).
    struct EditRights {
        int castlingBits = 0;
        int enPassantFile = -1;
    };
    EditRights droppedEditRights() const;

    // Saving and loading with the window state.
    // Nothing when written or refused (the refusal is shown), else why the
    // file could not be written, the system's reason in it.
    std::optional<std::string> saveGame(
        const std::string& fileName, bool stopFirst, const std::optional<WindowData>& windowData);
    // False, after telling the user why, when the file cannot be read; the
    // game in the window is then as it was.
    bool loadGame(const std::string& fileName, WindowMenus* menus);

    static constexpr const char* THINKING_REFUSAL = "You can't do any chess action while computer is thinking.";
    static constexpr const char* REPLAY_REFUSAL = "You can't use BEGIN, PREV, PLAY, NEXT, END buttons while computer "
                                                  "is thinking.\nYou have to press STOP button.";
    static constexpr int MATCH_GAMES = 20;

    // The shortest decimal text of a float with a digit after the point: 10.5, 12.0.
    static std::string floatText(float value);

private:
    void runNormalLoop();
    void runMatch();
    void playComputerMove();
    // The next move of the loaded game when it is legal now.
    std::optional<Move> nextLoadedMove();
    // Every move taken back, the board copied once.
    void rewind();
    // An analysis of the move on position 0, on a thread of its own while the window paints.
    std::optional<std::string> analyseAside(const Move& move);
    // Event thread: fn on the positions, on a thread of its own while the
    // window paints; no automatic replay step runs meanwhile.
    void runAside(const std::function<void()>& fn);
    // An information box on the event thread, from any thread.
    void inform(const std::string& text);
    void repaintBoard();
    void stopEngines(bool both);
    void applyEditRights();
    // Event thread: another thread has the positions, or a task runs aside on them.
    bool positionsInUse() const;
    // The gate of the user's actions on the positions: true, after showing
    // refusal (nothing when null), while the computer thinks or a match runs;
    // otherwise the automatic replay has ended and false.
    bool refuseWhileBusy(const char* refusal = THINKING_REFUSAL);

    Game* mainGame;
    Game* otherGame;
    Dialogs& dialogBoxes;
    BoardView* view = nullptr;

    std::atomic<int> controllerMode { static_cast<int>(ControllerMode::GAME) };
    // The side to move as the window sees it.
    int sideToMove = 0;
    struct Players {
        int computerSide = 1;
        bool twoHumans = false;
    };
    Players players;
    // What the window shows of position 0, refreshed together by
    // refreshBoardCopy, and the last move, framed on the board.
    struct Shown {
        char squares[8][8] = {};
        std::vector<Move> history;
        int material[2] = { 0, 0 };
        bool fromStartPosition = true;
        int sideToMove = 0;
        std::optional<Move> lastMove;
    };
    Shown shown;
    int clock1Direction = -1;
    int clock2Direction = -1;
    int clock1Millis = 0;
    int clock2Millis = 0;
    int clock1StartMillis = 0;
    int clock2StartMillis = 0;
    std::optional<std::vector<Move>> loaded;
    std::array<int, 4> promotion {};
    int takeBacks = 0;
    int hints = 0;
    int editCastling = 0;
    int editEnPassant = -1;
    bool clock1Running = true;
    bool clock2Running = true;

    // The monitor between the event thread and the game thread.
    std::mutex monitor;
    std::condition_variable wake;
    std::atomic<bool> thinking { false };
    std::atomic<bool> exitRequested { false };
    std::atomic<bool> matchRunning { false };
    std::atomic<bool> autoPlayAnalysing { false };
    // Event thread only: a task of runAside works on the positions.
    bool asideWork = false;
    // Set while stopThinkingAndWait waits: the game loop then plays the
    // stopped search's move and does not think again.
    std::atomic<bool> stopRequested { false };
};
