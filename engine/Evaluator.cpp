/*
 * Holds what evaluators of different board layouts can share: reading and echoing the settings,
 * and score terms that need no knowledge of how a board is stored. The constructor loads tables
 * and weights. In an evaluation, weightedMaterial feeds lazyExit, then startSideScores resets
 * sideScore and addPawnFiles adds to it, so that order must hold. randomizedDifference turns two
 * side totals into a score, with the random term and the clamp.
 */
#include "Evaluator.h"

#include "ConfigFile.h"
#include "Main.h"
#include "Position.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Indexed by piece number 1 to 7, where 6 and 7 are both king tables. The strings are part of the
// configuration keys, so a new spelling here needs the same change in the configuration.
constexpr const char* tableNames[8] = { nullptr, "PawnScore", "KnightScore", "BishopScore", "RookScore", "QuenScore",
    "KingAtBeginScore", "KingAtEndScore" };

// Every weight a tuner would try fits these, and no sum of the evaluation
// comes near the 32-bit limit; the result is still kept short of a mate.
constexpr int WEIGHT_LIMIT = 1000; // centipawns, either sign
constexpr int PERCENT_LIMIT = 1000;
constexpr int MARGIN_LIMIT = 10000;

int readInt(const ConfigFile& config, const std::string& key, int min, int max)
{
    int value = config.getInt(key, min, max);
    Main::showMessage(key + " = " + std::to_string(value), false);
    return value;
}

bool readBool(const ConfigFile& config, const std::string& key)
{
    bool value = config.getBoolean(key);
    Main::showMessage(key + " = " + (value ? "true" : "false"), false);
    return value;
}

} // namespace

Evaluator::Evaluator(const ConfigFile& config, int rows, int cols)
    : tables(rows, cols)
    , randomSource(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    for (int piece = 1; piece <= 7; ++piece)
        readPositionTable(config, tableNames[piece], piece);

    const std::string prefix = "Evaluator.";
    dynamicMaterialPercent
        = readInt(config, prefix + "Material.AdditionalDynamicMaterialScoreInPercent", 0, PERCENT_LIMIT);
    useOnlyMaterialAndPositions = readBool(config, prefix + "UseOnlyMaterialAndPositions");
    pawnsAnalyse.store(readBool(config, prefix + "PawnsAnalyse"), std::memory_order_relaxed);
    isolatedPawnPenalty = readInt(config, prefix + "PawnsAnalyse.IsolatedPawnPenalty", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    doubledPawnPenalty = readInt(config, prefix + "PawnsAnalyse.DoublePawnPenalty", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    freePawnMinAward = readInt(config, prefix + "PawnsAnalyse.FreePawnMinAward", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    int freePawnMaxAward = readInt(config, prefix + "PawnsAnalyse.FreePawnMaxAward", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    // 25 is 5 * 5, for a pawn five steps past its second rank and one short of promotion. Awards
    // of 10 and 110 give a step of 4, and 10 + 25 * 4 = 110. The division drops the remainder: 10
    // and 100 give a step of 3 and reach only 85.
    freePawnStep = (freePawnMaxAward - freePawnMinAward) / 25;
    kingProtectingPawnAward = readInt(
        config, prefix + "PawnsAnalyse.KingProtectingPawnAtEndOrAfterCastlingAward", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    kingNearPawnAward
        = readInt(config, prefix + "PawnsAnalyse.KingNearPawnAtEndOrAfterCastlingAward", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    kingMovedPenalty = readInt(config, prefix + "King.MoveBeforeCastlingAtBeginPenalty", -WEIGHT_LIMIT, WEIGHT_LIMIT);
    lazyEval.store(readBool(config, prefix + "LazyEval"), std::memory_order_relaxed);
    lazyEvalMargin = readInt(config, prefix + "LazyEval.Value", 0, MARGIN_LIMIT);
    maxRandom.store(readInt(config, prefix + "MaxRandomValue", 0, MARGIN_LIMIT), std::memory_order_relaxed);
    Main::showMessage("", false);
}

void Evaluator::readPositionTable(const ConfigFile& config, const std::string& name, int piece)
{
    const int rows = tables.rows, cols = tables.cols;
    const int top = (rows - 8) / 2, left = (cols - 8) / 2;
    for (int line = 1; line <= 8; ++line) {
        const std::string key = "Evaluator.PositionTable." + name + ".Line" + std::to_string(line);
        std::vector<int> values = config.getIntArray(key, -WEIGHT_LIMIT, WEIGHT_LIMIT);
        if (values.size() < 8)
            ConfigFile::malformedValue(key);
        for (int column = 0; column < 8; ++column)
            tables.at(0, piece, (top + line - 1) * cols + left + column) = values[column];
    }
    // Black's table is White's seen from the other side of the board.
    for (int r = 0; r < 8; ++r)
        for (int column = 0; column < 8; ++column)
            tables.at(1, piece, (top + 7 - r) * cols + left + column)
                = tables.at(0, piece, (top + r) * cols + left + column);

    if (Main::interfaceMode() != InterfaceMode::TEXT)
        return;
    Main::showMessage("Evaluator.PositionTable." + name + ":", false);
    for (int side = 0; side < 2; ++side) {
        for (int row = rows - 1; row >= 0; --row) {
            std::string text;
            for (int column = 0; column < cols; ++column)
                text += std::to_string(tables.at(side, piece, row * cols + column)) + " ";
            Main::showMessage(text, false);
        }
        Main::showMessage("", false);
    }
}

std::string Evaluator::formatScore(int centipawns)
{
    // Widened first, because the magnitude of the lowest int does not fit an int.
    const long long magnitude = std::llabs(static_cast<long long>(centipawns));
    std::string text = centipawns < 0 ? "-" : "";
    text += std::to_string(magnitude / 100) + ".";
    text += static_cast<char>('0' + (magnitude % 100) / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

int Evaluator::randomizedDifference(int white, int black)
{
    int difference = white - black;
    const int bound = maxRandomValue();
    if (bound > 0) {
        // Uniform over -(bound - 1) .. bound - 1; a bound of 1 still draws.
        std::uniform_int_distribution<long long> draw(0, 2LL * bound - 2);
        // With a bound of 10 the draw is 0..18, and taking off 9 makes it -9..9.
        difference += static_cast<int>(draw(randomSource) - (bound - 1));
    }
    // However the weights add up, no position evaluates as a mate.
    return std::clamp(difference, -MAX_EVALUATION, MAX_EVALUATION);
}

int Evaluator::weightedMaterial(const Position& position) const
{
    const int* material = position.material;
    const int total = material[0] + material[1];
    // At a total of 78 or more the factor stays 100. With 50 percent and a total of 39 it is 100 +
    // 39 * 50 / 78 = 125, so a lead of 3 scores 375 instead of 300.
    const int factor = 100 + (std::max(0, 78 - total) * dynamicMaterialPercent) / 78;
    return factor * (material[0] - material[1]);
}

// value is written whenever a lazy score is computed, even if the answer is then false, so a
// caller may use it only after true.
bool Evaluator::lazyExit(const Position& position, int material, int alpha, int beta, int& value)
{
    if (!isLazyEval() && !useOnlyMaterialAndPositions)
        return false;
    int lazy = randomizedDifference(position.pieceSquareSum[0] + material, position.pieceSquareSum[1]);
    if (position.sideToMove == 1)
        lazy = -lazy;
    value = lazy;
    // With a margin of 200 and a window of 0..50, a lazy score of 260 ends the evaluation, as 60
    // >= 50, while 240 goes on to the full one.
    return useOnlyMaterialAndPositions || lazy - lazyEvalMargin >= beta || lazy + lazyEvalMargin <= alpha;
}

void Evaluator::startSideScores(const Position& position, const bool kingOnBoard[2])
{
    sideScore[0] = position.pieceSquareSum[0];
    sideScore[1] = position.pieceSquareSum[1];
    if (!isPawnsAnalyse())
        return;
    for (int side = 0; side < 2; ++side) {
        const int king = position.kingSquares[side];
        const int pieces = std::min(position.material[side] - position.pawnCount[side], 32);
        const int endgame = 32 - pieces;
        // The two weights add up to 32, so the shift by 5 yields a weighted mean. With pieces at
        // 24 and table values of 20 and -12 it is (480 - 96) >> 5 = 12.
        if (kingOnBoard[side])
            sideScore[side] += (pieces * tables.at(side, 6, king) + endgame * tables.at(side, 7, king)) >> 5;
        kingProtectAward[side] = (endgame * kingProtectingPawnAward) >> 5;
        kingNearAward[side] = (endgame * kingNearPawnAward) >> 5;
    }
    // Bits 0 and 1 are White's rights, bits 2 and 3 Black's. The penalty applies only when both
    // are gone and the side has not castled.
    if ((position.castlingRights & 3) == 0 && !position.whiteCastled)
        sideScore[0] -= kingMovedPenalty;
    if ((position.castlingRights & 12) == 0 && !position.blackCastled)
        sideScore[1] -= kingMovedPenalty;
    // Must follow the loop above, whose scaled awards it replaces with the full ones.
    if (position.whiteCastled) {
        kingProtectAward[0] = kingProtectingPawnAward;
        kingNearAward[0] = kingNearPawnAward;
    }
    if (position.blackCastled) {
        kingProtectAward[1] = kingProtectingPawnAward;
        kingNearAward[1] = kingNearPawnAward;
    }
}

// Pays the award without looking at enemy pawns; addPawnFiles tests for them before calling. The
// search ends early once all the file's pawns are met.
int Evaluator::freePawnAward(const PawnView& board, int side, int file) const
{
    const int pawns = board.pawnsPerFile[side][file];
    int award = 0;
    int met = 0;
    // From the side's second rank towards its last; a pawn on its own first
    // rank (only in an edited position) is never met and earns nothing.
    for (int k = 0; k < 7 && met < pawns; ++k) {
        const int rank = side == 0 ? 1 + k : 6 - k;
        if (board.codes[board.firstSquare + file + board.rankStep * rank] == board.pawnCode[side]) {
            // The award grows with the square of the steps made: with a minimum of 10 and a step
            // of 4, a White pawn on the fifth rank has k = 3 and earns 10 + 9 * 4 = 46.
            award += freePawnMinAward + k * k * freePawnStep;
            ++met;
        }
    }
    return award;
}

void Evaluator::addPawnFiles(const PawnView& board, int side)
{
    const int* own = board.pawnsPerFile[side];
    const int* opp = board.pawnsPerFile[1 - side];
    // Files beyond the edge count as empty, so for a pawn on file a only file b decides whether it
    // is isolated.
    auto count = [](const int* perFile, int file) { return file < 0 || file > 7 ? 0 : perFile[file]; };
    for (int file = 0; file < 8; ++file) {
        const int n = own[file];
        if (n <= 0)
            continue;
        if (n >= 2)
            sideScore[side] -= n * doubledPawnPenalty;
        if (count(own, file - 1) == 0 && count(own, file + 1) == 0)
            sideScore[side] -= isolatedPawnPenalty * n;
        // Free means no enemy pawn anywhere on this file or its neighbours, so even one already
        // left behind denies the award.
        if (count(opp, file - 1) == 0 && count(opp, file) == 0 && count(opp, file + 1) == 0)
            sideScore[side] += freePawnAward(board, side, file);
    }
}
