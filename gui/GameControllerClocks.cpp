// The human clocks and the clock texts of the info line.
#include "GameController.h"

#include "Game.h"
#include "SearchEngine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Narrows a 64-bit time to int by pinning it to the nearest end of the range: 3000000000 becomes
// 2147483647.
int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

int GameController::engineClockMillis(Game& game)
{
    SearchEngine& engine = game.getEngine();
    return clampToInt(engine.isSearching() ? engine.timeLeftNow() : engine.timeLeft());
}

std::string GameController::formatClock(int ms, bool showMillis)
{
    // Below ten seconds, and for negative times, milliseconds are shown whatever the caller asked,
    // so the rounding below only meets values from 10000 up.
    if (ms < 10000)
        showMillis = true;
    // Wide arithmetic: the clock may hold any int.
    long long value = ms;
    // With milliseconds shown the seconds are cut off, since the remainder is printed after the
    // point; without them they are rounded: 59600 gives 00:59.600 or 01:00.
    long long seconds = showMillis ? std::llabs(value / 1000) : (value + 500) / 1000;
    long long minutes = seconds / 60;
    long long rest = seconds % 60;
    // The sign is printed apart because seconds and milliseconds are made absolute: -500 has zero
    // whole seconds and still reads -00:00.500.
    std::string text = ms < 0 ? "-" : "";
    // Only the last minute digit is split off, so long times widen the text instead of turning
    // into hours: 125 minutes prints 12, then 5.
    text += std::to_string(minutes / 10);
    text += static_cast<char>('0' + minutes % 10);
    text += ':';
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
    if (showMillis) {
        long long millis = std::llabs(value % 1000);
        text += '.';
        text += static_cast<char>('0' + millis / 100);
        text += static_cast<char>('0' + millis / 10 % 10);
        text += static_cast<char>('0' + millis % 10);
    }
    return text;
}

std::string GameController::clockText(int side)
{
    auto humanClock = [this](int clock) {
        int direction = clock == 0 ? clock1Direction : clock2Direction;
        return direction == 0 ? std::string("--:--") : formatClock(clock == 0 ? clock1Millis : clock2Millis, false);
    };
    auto engineClock = [](Game& game) {
        return game.getEngine().levelMode() == LevelMode::DEPTH ? std::string("--:--")
                                                                : formatClock(engineClockMillis(game), false);
    };
    if (players.twoHumans)
        return humanClock(side == 0 ? 0 : 1);
    if (otherGame)
        return engineClock(side == 1 ? *otherGame : *mainGame);
    // Against the computer the human uses clock 1 whichever side he plays; clock 2 is shown only
    // between two humans.
    if (players.computerSide == 1)
        return side == 1 ? engineClock(*mainGame) : humanClock(0);
    return side == 1 ? humanClock(0) : engineClock(*mainGame);
}

void GameController::setClock(int clock, int millis, int direction)
{
    // A clock that counts down also starts from the chosen time at New Game,
    // so that the clocks and their menus agree.
    if (clock == 0) {
        clock1Direction = direction;
        clock1Millis = millis;
        clock1Running = true;
        if (direction < 0)
            clock1StartMillis = millis;
    } else if (clock == 1) {
        clock2Direction = direction;
        clock2Millis = millis;
        clock2Running = true;
        if (direction < 0)
            clock2StartMillis = millis;
    }
}

void GameController::resetClock1ToStopwatch()
{
    clock1Direction = 1;
    clock1Millis = 0;
    clock1Running = true;
}

void GameController::tickClocks(int elapsedMs)
{
    // Time stands still until the window's history holds a move, and in every mode but GAME.
    if (shown.history.empty() || mode() != ControllerMode::GAME)
        return;
    // A clock that runs for days saturates instead of wrapping.
    auto advance = [elapsedMs](int& millis, int direction) {
        // The sum is formed in 64 bits before it is pinned; direction -1 takes the time off, 1
        // adds it and 0 leaves the clock as it is.
        millis = clampToInt(static_cast<int64_t>(millis) + static_cast<int64_t>(elapsedMs) * direction);
    };
    if (players.twoHumans) {
        if (sideToMove != 0 && clock2Running)
            advance(clock2Millis, clock2Direction);
        if (sideToMove == 0 && clock1Running)
            advance(clock1Millis, clock1Direction);
        return;
    }
    // The human's clock pauses while the computer thinks, and stays still when there is a second
    // game.
    if (!otherGame && !isThinking() && clock1Running)
        advance(clock1Millis, clock1Direction);
}
