/*
 * Turns typed or recorded move text into moves by comparing it with the coordinate text of
 * generated legal moves, so no move is built from the text itself. Coordinate text is matched
 * whole; SAN is stripped from both ends until a piece letter, a destination and origin hints
 * remain, which then filter the list. Castling in SAN is rewritten as the king's coordinate move,
 * and is looked up only when it is to be played.
 */
#include "MoveGenerator.h"

#include "Position.h"

#include <cctype>
#include <stdexcept>

std::optional<Move> MoveGenerator::findMove(const std::string& text, int)
{
    std::string wanted = text;
    for (char& c : wanted)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (wanted.empty())
        return std::nullopt;
    MoveList legal;
    generateMoves(legal, false, false, false);
    // The whole text must agree, so e7e8 does not find the promotion e7e8q.
    for (const Move& move : legal)
        if (move.toString() == wanted)
            return move;
    return std::nullopt;
}

std::optional<std::string> MoveGenerator::parseSan(
    Position& position, MoveGenerator& generator, const std::string& san, bool play)
{
    if (san.empty())
        throw std::invalid_argument("empty move text");
    std::string text = san;
    // Step 1. One check mark goes; a mate mark stays and spoils the square.
    if (text.back() == '+')
        text.pop_back();

    // Step 2. Castling, by the side to move
    if (text == "O-O" || text == "O-O-O") {
        bool black = position.sideToMove == 1;
        std::string castling = text == "O-O" ? (black ? "e8g8" : "e1g1") : (black ? "e8c8" : "e1c1");
        if (play) {
            std::optional<Move> move = generator.findMove(castling);
            // Nothing to play: no text either, so that a caller never counts
            // a move that was not made.
            if (!move)
                return std::nullopt;
            position.makeMove(*move);
        }
        return castling;
    }

    // Step 3. Promotion letter
    char promotion = 0;
    if (!text.empty()) {
        char last = text.back();
        if (last == 'Q' || last == 'R' || last == 'N' || last == 'B') {
            promotion = static_cast<char>(std::tolower(static_cast<unsigned char>(last)));
            text.pop_back();
            if (!text.empty() && text.back() == '=')
                text.pop_back();
        }
    }

    // Step 4. Piece letter
    char piece = 'P';
    // Only capitals count as piece letters: Bxc3 is a bishop move, while bxc3 stays a pawn move
    // with b as its file hint.
    if (!text.empty() && (text[0] == 'B' || text[0] == 'K' || text[0] == 'N' || text[0] == 'Q' || text[0] == 'R')) {
        piece = text[0];
        text.erase(0, 1);
    }

    // Step 5. Destination
    if (text.size() < 2)
        throw std::invalid_argument("move text too short: " + san);
    // With the suffixes gone the destination comes last: Nbxd2 has become bxd2 here, giving d2 and
    // the prefix bx, which shrinks to the file hint b.
    std::string destination = text.substr(text.size() - 2);
    std::string prefix = text.substr(0, text.size() - 2);

    // Step 6. Disambiguation
    if (!prefix.empty() && prefix.back() == 'x')
        prefix.pop_back();
    char fromFile = 0, fromRank = 0;
    if (prefix.size() == 1) {
        if (prefix[0] >= '1' && prefix[0] <= '8')
            fromRank = prefix[0];
        else if (prefix[0] >= 'a' && prefix[0] <= 'h')
            fromFile = prefix[0];
        else
            return std::nullopt;
    } else if (prefix.size() >= 2) {
        // A full origin square, as in Qh4xe1, sets both hints. They need no range check, since a
        // wrong character equals no move's origin.
        fromFile = prefix[0];
        fromRank = prefix[1];
    }

    // Step 7. The first legal move that fits
    if (!position.playabilityProblem().empty())
        return std::nullopt;
    MoveList moves;
    generator.generateMoves(moves, false, false, false);
    for (const Move& move : moves) {
        std::string t = move.toString();
        if (t.compare(2, 2, destination) != 0)
            continue;
        if (promotion && (t.size() < 5 || t[4] != promotion))
            continue;
        // The man is read from the origin square, so this must come before makeMove changes the
        // board.
        char man = static_cast<char>(
            std::toupper(static_cast<unsigned char>(position.pieceCharAt(move.fromFile(), move.fromRank()))));
        if (man != piece)
            continue;
        if ((fromFile && t[0] != fromFile) || (fromRank && t[1] != fromRank))
            continue;
        if (play)
            position.makeMove(move);
        return t;
    }
    return std::nullopt;
}
