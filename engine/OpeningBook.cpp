/*
 * Loads opening lines from a text file, keeps them sorted, and answers a game's move history with
 * a randomly drawn continuation. Loading sorts by compareTo, and the lookup depends on that order:
 * lines sharing the same first moves lie side by side. For each played move, two binary searches
 * shrink this block from both ends, and the draw is made from what remains. Moves are matched
 * purely as text, so the history must be spelled as in the file.
 */
#include "OpeningBook.h"

#include "Main.h"
#include "Move.h"
#include "TextFile.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

int BookLine::compareTo(const BookLine& other) const
{
    size_t common = std::min(moves.size(), other.moves.size());
    for (size_t i = 0; i < common; ++i) {
        int c = moves[i].compare(other.moves[i]);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (moves.size() == other.moves.size())
        return 0;
    return moves.size() < other.moves.size() ? -1 : 1;
}

std::string BookLine::text() const
{
    std::string result;
    for (const std::string& move : moves)
        result += move + " ";
    return result;
}

OpeningBook::OpeningBook(const ConfigFile& configFile)
    : config(configFile)
    , random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
}

void OpeningBook::loadBook(const std::string& fileName)
{
    Main::showMessage("Loading book", false);
    std::vector<std::string> text;
    try {
        text = TextFile::readLines(fileName);
    } catch (const std::runtime_error& error) {
        // The reason follows on the next line; the window shows both in one box.
        const std::string reason = error.what();
        if (Main::interfaceMode() == InterfaceMode::GRAPHIC) {
            Main::showMessage("Loading book FAILED\n" + reason, true);
            Main::log("Loading book FAILED", false, false);
        } else {
            Main::log("Loading book FAILED", true, true);
        }
        Main::log(reason, true, false);
        Main::log("", true, false);
        return;
    }
    std::vector<BookLine> read;
    for (const std::string& line : text) {
        std::vector<std::string> pieces = Main::splitTokens(line);
        maxPliesSeen = std::max(maxPliesSeen, static_cast<int>(pieces.size()));
        read.emplace_back(std::move(pieces));
    }
    Main::showMessage(std::to_string(read.size()) + " entries loaded", false);
    Main::showMessage("", false);
    // The binary searches compare with the same character order as compareTo; sorting by any other
    // rule would make them miss lines.
    std::stable_sort(read.begin(), read.end(), [](const BookLine& a, const BookLine& b) { return a.compareTo(b) < 0; });
    lines = std::move(read);
}

std::optional<std::string> OpeningBook::bookMove(const std::vector<Move>& history)
{
    std::vector<std::string> texts;
    texts.reserve(history.size());
    for (const Move& move : history)
        texts.push_back(move.toString());
    return bookMove(texts);
}

std::optional<std::string> OpeningBook::bookMove(const std::vector<std::string>& playedTexts)
{
    int n = static_cast<int>(playedTexts.size());
    // No line has a move at index n once n reaches the longest length seen. The count test also
    // covers lines never having been set, so the dereferences below are valid and hi starts at 0
    // or more.
    if (n >= maxPliesSeen || lineCount() == 0)
        return std::nullopt;
    int lo = 0;
    int hi = static_cast<int>(lines->size()) - 1;
    // Before round i, lo..hi holds exactly the lines that agree with the first i played moves.
    // With no moves played, the whole book stays in range.
    for (int i = 0; i < n; ++i) {
        lo = firstMatchingLine(hi, lo, i, playedTexts[i]);
        if (lo < 0)
            return std::nullopt;
        hi = lastMatchingLine(hi, lo, i, playedTexts[i]);
        if (hi < 0)
            return std::nullopt;
    }
    int count = hi - lo + 1;
    // Lines are drawn, not distinct moves, so a move that continues three of four lines comes up
    // three times in four. A line that ends at this position takes part too, and drawing it yields
    // no move.
    int k = std::uniform_int_distribution<int>(0, count - 1)(random);
    const BookLine& chosen = (*lines)[static_cast<size_t>(lo + k)];
    if (static_cast<int>(chosen.moves.size()) > n)
        return chosen.moves[static_cast<size_t>(n)];
    return std::nullopt;
}

namespace {

bool hasMoveAt(const BookLine& line, int ply)
{
    return static_cast<int>(line.moves.size()) > ply;
}

} // namespace

// Lower bound over lines that all share the moves before ply.
int OpeningBook::firstMatchingLine(int hi, int lo, int ply, const std::string& text) const
{
    const std::vector<BookLine>& all = *lines;
    // Stops at two neighbours, since mid would then equal lo and lo = mid would never advance. An
    // equal line becomes hi, as it may be the first match.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        const BookLine& line = all[static_cast<size_t>(mid)];
        // A line too short for this ply sorts ahead of its longer companions, so it counts as
        // lying before the text.
        if (hasMoveAt(line, ply) && text.compare(line.moves[static_cast<size_t>(ply)]) <= 0)
            hi = mid;
        else
            lo = mid;
    }
    const BookLine& low = all[static_cast<size_t>(lo)];
    if (hasMoveAt(low, ply) && low.moves[static_cast<size_t>(ply)] == text)
        return lo;
    const BookLine& high = all[static_cast<size_t>(hi)];
    if (hasMoveAt(high, ply) && high.moves[static_cast<size_t>(ply)] == text)
        return hi;
    return -1;
}

// Upper bound over the same range.
int OpeningBook::lastMatchingLine(int hi, int lo, int ply, const std::string& text) const
{
    const std::vector<BookLine>& all = *lines;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        const BookLine& line = all[static_cast<size_t>(mid)];
        // Strictly less here, so an equal line moves lo up towards the last match.
        if (hasMoveAt(line, ply) && text.compare(line.moves[static_cast<size_t>(ply)]) < 0)
            hi = mid;
        else
            lo = mid;
    }
    const BookLine& high = all[static_cast<size_t>(hi)];
    if (hasMoveAt(high, ply) && high.moves[static_cast<size_t>(ply)] == text)
        return hi;
    const BookLine& low = all[static_cast<size_t>(lo)];
    if (hasMoveAt(low, ply) && low.moves[static_cast<size_t>(ply)] == text)
        return lo;
    return -1;
}
