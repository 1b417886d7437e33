// The book builder of OpeningBook: kept apart from the reader, since only the
// builder needs a board of its own to replay the games on.
#include "OpeningBook.h"

#include "BitBoardEvaluator.h"
#include "BitBoardMoveGenerator.h"
#include "BitBoardPosition.h"
#include "Main.h"
#include "TextFile.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

const char* const bookFileName = "Morvain.book";

// A move of a game file that names no legal move.
struct UnreadableMove : std::runtime_error {
    UnreadableMove(std::string word, int game, std::string text)
        : std::runtime_error("unreadable move " + word)
        , token(std::move(word))
        , gameNumber(game)
        , gameText(std::move(text))
    {
    }
    std::string token;
    int gameNumber;
    std::string gameText;
};

// The builder's errors other than an unreadable move go to standard error in every mode.
void printError(const std::exception& error)
{
    std::cerr << Main::errorText(error) << std::endl;
}

bool readLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// A build or a filter that keeps no line leaves the old book, file and lines alike.
void keepOldBook()
{
    Main::log(std::string("Nothing to write: ") + bookFileName + " is kept", true, false);
}

// A private bit-board set on which the games are replayed.
class ReplayBoard {
public:
    explicit ReplayBoard(const ConfigFile& config)
    {
        // The configuration was echoed when the engine was built: the builder's
        // own board and evaluator read it again without a word.
        Main::QuietScope quiet;
        evaluator = std::make_unique<BitBoardEvaluator>(config);
        position = std::make_unique<BitBoardPosition>(evaluator->positionTables(), config, 1, false);
        evaluator->setPosition(*position);
        generator = std::make_unique<BitBoardMoveGenerator>(*position);
    }

    // The game's moves in coordinate text; the last position stays on the board.
    std::vector<std::string> replay(const std::vector<std::string>& tokens, int gameNumber, const std::string& text)
    {
        position->newGame(false);
        std::vector<std::string> moves;
        for (size_t i = 0; i < tokens.size(); ++i) {
            // Move numbers are never looked at.
            if (i % 3 == 0)
                continue;
            std::optional<std::string> move;
            try {
                move = MoveGenerator::parseSan(*position, *generator, tokens[i], true);
            } catch (const std::invalid_argument&) {
                // Too short to read is unreadable too.
            }
            if (!move)
                throw UnreadableMove(tokens[i], gameNumber, text);
            moves.push_back(*move);
        }
        return moves;
    }

    // Kept in an open book: a score within -50..50, or within -100..100
    // with equal material.
    bool isBalanced()
    {
        int score = evaluator->evaluate(-MATE_SCORE, MATE_SCORE);
        if (score < -100 || score > 100)
            return false;
        bool equalMaterial = position->getMaterial(0) == position->getMaterial(1);
        return equalMaterial || (score >= -50 && score <= 50);
    }

private:
    std::unique_ptr<BitBoardEvaluator> evaluator;
    std::unique_ptr<BitBoardPosition> position;
    std::unique_ptr<BitBoardMoveGenerator> generator;
};

bool isResult(const std::string& token)
{
    return token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

} // namespace

void OpeningBook::createBook(const std::string& pgnFile, bool full)
{
    Main::showMessage("Loading book", false);
    try {
        std::istringstream in(TextFile::read(pgnFile));
        ReplayBoard board(config);
        std::vector<BookLine> collected;
        int skipped = 0;
        int gameNumber = 0;

        std::string line;
        bool first = true;
        while (readLine(in, line)) {
            // Files other programs wrote may begin with a UTF-8 byte-order mark.
            if (std::exchange(first, false) && line.starts_with("\xEF\xBB\xBF"))
                line.erase(0, 3);
            // Step 1. Tags and comment lines between the games
            if (line.empty() || line[0] == '[' || line[0] == '{')
                continue;

            // Step 2. The game text runs to the next empty line.
            std::string text = line;
            std::string next;
            while (readLine(in, next) && !next.empty()) {
                if (text.back() != ' ')
                    text += ' ';
                text += next;
            }
            ++gameNumber;

            // Step 3. Tokens, result and mate mark
            std::vector<std::string> tokens = Main::splitTokens(text);
            if (tokens.size() < 2)
                continue;
            if (isResult(tokens.back()))
                tokens.pop_back();
            if (tokens.back().ends_with('#')) {
                if (!full) {
                    ++skipped;
                    continue;
                }
                tokens.back().pop_back();
            }

            // Step 4. Plies: a move number, White's move and Black's move a full move
            int count = static_cast<int>(tokens.size());
            int plies = count / 3 * 2 + (count % 3 == 2 ? 1 : 0);
            if (!full && plies <= 1) {
                ++skipped;
                continue;
            }
            maxPliesSeen = std::max(maxPliesSeen, plies);

            // Step 5. Replay, and for an open book judge the end.
            std::vector<std::string> moves = board.replay(tokens, gameNumber, text);
            if (!full && !board.isBalanced()) {
                ++skipped;
                continue;
            }

            // Step 6. The line is kept; progress every 100 lines
            collected.emplace_back(std::move(moves));
            if (collected.size() % 100 == 0)
                Main::writeLine(std::to_string(collected.size()));
        }

        Main::showMessage(
            std::to_string(collected.size()) + " entries loaded and " + std::to_string(skipped) + " skipped", false);
        Main::showMessage("", false);
        if (collected.empty()) {
            keepOldBook();
            return;
        }
        std::stable_sort(collected.begin(), collected.end(),
            [](const BookLine& a, const BookLine& b) { return a.compareTo(b) < 0; });
        // Put in place whole, so that the old book stays until the new one is complete.
        std::string text;
        for (const BookLine& bookLine : collected)
            text += bookLine.text() + '\n';
        TextFile::replace(bookFileName, text);
        lines = std::move(collected);
    } catch (const UnreadableMove& error) {
        // The build ends here; the program, the book file and the lines in memory go on as they were.
        Main::log("Parsing book FAILED at word " + Main::echoed(error.token), true, true);
        // The game text is shown whole, as it is needed to mend the file.
        std::string where = Main::echoed(pgnFile) + " game " + std::to_string(error.gameNumber) + ": "
            + Main::echoed(error.gameText, std::string::npos);
        if (Main::interfaceMode() == InterfaceMode::GRAPHIC)
            Main::showMessage(where, true);
        else
            Main::writeLine(where);
        Main::log(where, false, false);
    } catch (const std::exception& error) {
        printError(error);
    }
}

void OpeningBook::bookProduct(const std::string& fileName)
{
    try {
        std::vector<std::string> book = TextFile::readLines(bookFileName);
        std::vector<std::string> filter = TextFile::readLines(fileName);
        std::vector<std::string> kept;
        for (size_t i = 0; i < book.size(); ++i) {
            if (i % 100 == 0)
                Main::writeLine(std::to_string(i) + "/" + std::to_string(book.size()));
            if (findPrefixLine(filter, book[i], 0, static_cast<int>(filter.size()) - 1) >= 0)
                kept.push_back(book[i]);
        }
        Main::writeLine("Passed " + std::to_string(kept.size()));
        if (kept.empty()) {
            keepOldBook();
            return;
        }
        std::string text;
        for (const std::string& line : kept)
            text += line + '\n';
        TextFile::replace(bookFileName, text);
    } catch (const std::exception& error) {
        printError(error);
    }
}

int OpeningBook::findPrefixLine(const std::vector<std::string>& sortedLines, const std::string& key, int lo, int hi)
{
    // An empty range (an empty filter) holds no line.
    if (lo < 0 || lo > hi || hi >= static_cast<int>(sortedLines.size()))
        return -1;
    // Every line is compared cut to the key's length.
    auto cut = [&](int i) { return std::string_view(sortedLines[static_cast<size_t>(i)]).substr(0, key.size()); };
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        int order = std::string_view(key).compare(cut(mid));
        if (order == 0)
            return mid;
        if (order > 0)
            lo = mid;
        else
            hi = mid;
    }
    if (cut(lo) == key)
        return lo;
    if (cut(hi) == key)
        return hi;
    return -1;
}
