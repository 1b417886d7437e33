#pragma once

// Scores are centipawns from the side to move. A mate is worth MATE_SCORE to
// the mating side whatever its distance, and -MATE_SCORE..MATE_SCORE is the
// search's full window.
inline constexpr int MATE_SCORE = 30000;
