/*
 * Ties menu entries to plain array indices: ordinal() turns an enumerator into the index of its
 * text, and countOf() reads the closing COUNT as the number of entries. An entry added or moved in
 * an enumeration needs the same change in its tables. The appearance tables also turn stored bytes
 * into items, so a new order there changes what an existing file selects.
 */
#pragma once

// The menu entries of the main window, one enumeration a menu. The window
// keeps its entries in arrays indexed by these ordinals, so their order is
// binding; each table beside an enumeration holds the entries' texts.

enum class FileMenuItem { NEW_GAME, LOAD_GAME, LOAD_REPLAY, ANALYSE_GAME, SAVE_GAME, EDIT_BOARD, EXIT_GAME, COUNT };
inline constexpr const char* FILE_MENU_TEXTS[]
    = { "New Game", "Load Game", "Watch Game", "Analyse Saved Game", "Save Game", "Edit Board", "Exit Game" };

enum class PlayersMenuItem {
    COMPUTER_PLAYS_WHITE,
    COMPUTER_PLAYS_BLACK,
    TWO_HUMANS,
    REVERSE_BOARD,
    HUMAN_1_CLOCK,
    HUMAN_2_CLOCK,
    COUNT
};
inline constexpr const char* PLAYERS_MENU_TEXTS[] = { "Computer Plays White", "Computer Plays Black", "Two Humans",
    "Rotate Board", "Human Clock 1", "Human Clock 2" };

// The nine items of each human clock menu (no enumeration of their own).
inline constexpr int CLOCK_ITEM_COUNT = 9;
inline constexpr const char* CLOCK_MENU_TEXTS[] = { "clock off", "5 minutes", "10 minutes", "15 minutes", "20 minutes",
    "30 minutes", "45 minutes", "60 minutes", "Stoper" };
// 45 minutes is 45 * 60 * 1000 = 2700000. Items 0 and 8 both hold 0, so only the direction table
// tells "clock off" (0) from the stopwatch (1).
inline constexpr int CLOCK_ITEM_MILLIS[] = { 0, 300000, 600000, 900000, 1200000, 1800000, 2700000, 3600000, 0 };
inline constexpr int CLOCK_ITEM_DIRECTION[] = { 0, -1, -1, -1, -1, -1, -1, -1, 1 };
inline constexpr int STOPWATCH_ITEM = 8;

// Plain levels take 0 to 6, timed ones 7 to 13 and the custom one 14, so LEVEL_TIME_3 finds its
// 15s text at index 9.
enum class LevelMenuItem {
    LEVEL_1,
    LEVEL_2,
    LEVEL_3,
    LEVEL_4,
    LEVEL_5,
    LEVEL_6,
    LEVEL_7,
    LEVEL_TIME_1,
    LEVEL_TIME_2,
    LEVEL_TIME_3,
    LEVEL_TIME_4,
    LEVEL_TIME_5,
    LEVEL_TIME_6,
    LEVEL_TIME_7,
    CUSTOM_LEVEL,
    COUNT
};
inline constexpr const char* LEVEL_MENU_TEXTS[] = { "It's my first game", "Beginner", "Novice", "Average",
    "Experienced", "Skilled", "Adept", "Master, 1s on Computer Clock", "Master, 5s on Computer Clock",
    "Master, 15s on Computer Clock", "Master, 1m on Computer Clock", "Master, 5m on Computer Clock",
    "Master, 15m on Computer Clock", "Master, 60m on Computer Clock", "Custom Level" };

enum class ActionMenuItem { TAKE_BACK, HINT, MOVES_AVALIBLE, GAME_INFO, COUNT };
inline constexpr const char* ACTION_MENU_TEXTS[] = { "Take Back", "Quick Hint", "Avalible moves list", "Game Info" };

// A group's entries must stay adjacent: MainWindow::applyAppearanceItem finds the group by
// comparing with its last entry, then subtracts the first, so MEDIUM_PIECES (6) becomes piece set
// 6 - 3 = 3.
enum class AppearanceMenuItem {
    STONE_BOARD,
    WOODEN_BOARD1,
    WOODEN_BOARD2,
    CLASSIC1_PIECES,
    CLASSIC2_PIECES,
    SMALL_PIECES,
    MEDIUM_PIECES,
    BIG_PIECES,
    LOW_DETAIL_IMAGES,
    HIGH_DETAIL_IMAGES,
    NN_FILTERING,
    BILINEAR_FILTERING,
    AA_OFF,
    AA_ON,
    COUNT
};
inline constexpr const char* APPEARANCE_MENU_TEXTS[]
    = { "Stone Board", "Wooden Board 1", "Wooden Board 2", "Classic Pieces", "Chess Alpha 2 Pieces",
          "Small Textured Pieces", "Medium Textured Pieces", "Big Textured Pieces", "8bit images", "32bit images",
          "Nearest Neighbor Filtering", "Bilinear Filtering", "Antialiasing off", "Antialiasing on" };
// The five groups of the Appearance menu: their first item and size, in the
// order of the appearance file's five positions.
inline constexpr int APPEARANCE_GROUP_FIRST[] = { 0, 3, 8, 10, 12 };
// The groups leave no gap: 3 + 5 = 8 starts the third, and 12 + 2 = 14 is COUNT. A stored value
// must be below its size: at position 1, 4 gives item 3 + 4 = 7, BIG_PIECES, while 5 ends the
// reading.
inline constexpr int APPEARANCE_GROUP_SIZE[] = { 3, 5, 2, 2, 2 };

enum class HelpMenuItem { ABOUT, COUNT };
inline constexpr const char* HELP_MENU_TEXTS[] = { "About" };

enum class WatchMenuItem { GAME_INFO, REVERSE_BOARD, HINT, SAVE_TO_THIS_POINT, EXIT, COUNT };
inline constexpr const char* WATCH_MENU_TEXTS[]
    = { "Game Info", "Rotate Board", "Hint", "Save Game to This Point", "Exit from Watch Game" };

// Without a hint entry SAVE_TO_THIS_POINT is 2 here but 3 in the watch menu, so the two menus'
// ordinals are not interchangeable.
enum class AnalyseMenuItem { GAME_INFO, REVERSE_BOARD, SAVE_TO_THIS_POINT, EXIT, COUNT };
inline constexpr const char* ANALYSE_MENU_TEXTS[]
    = { "Game Info", "Rotate Board", "Save Game to This Point", "Exit from Analyse" };

enum class EditMenuItem {
    WHITE_PLAYER_TO_MOVE,
    BLACK_PLAYER_TO_MOVE,
    CASTLING_FLAGS,
    EN_PASSANT,
    CLEAR_BOARD,
    START_POSITION,
    MOVES_AVALIBLE,
    GAME_INFO,
    REVERSE_BOARD,
    SAVE_GAME,
    EXIT_EDITING,
    COUNT
};
inline constexpr const char* EDIT_MENU_TEXTS[]
    = { "White on Move", "Black on Move", "Castling Flags", "En Passant Capture Possibility", "Clear Board",
          "Start Position", "Avalible moves list", "Game Info", "Rotate Board", "Save Game", "Exit Editing" };

enum class CastlingMenuItem { WHITE_SHORT_CASTLE, WHITE_LONG_CASTLE, BLACK_SHORT_CASTLE, BLACK_LONG_CASTLE, COUNT };
inline constexpr const char* CASTLING_MENU_TEXTS[]
    = { "Short white castling", "Long white castling", "Short black castling", "Long black castling" };
// One separate bit per entry, so that castlings can be combined: both white ones give 1 | 2 = 3.
inline constexpr int CASTLING_BITS[] = { 1, 2, 4, 8 };

// "None", then the files A to H.
inline constexpr int EN_PASSANT_ITEM_COUNT = 9;
// "None" at 0 puts each file at its number counted from 1: E is item 5.
inline constexpr const char* EN_PASSANT_MENU_TEXTS[] = { "None", "A", "B", "C", "D", "E", "F", "G", "H" };

// The windowData index of each remembered selection.
enum class MenuGroup { CLOCK1_ITEMS, CLOCK2_ITEMS, LEVEL_ITEMS, PLAYER_ITEMS, COUNT };

template<class E> constexpr int ordinal(E item)
{
    return static_cast<int>(item);
}
// Holds only while COUNT stays last and the enumerators keep their default values.
template<class E> constexpr int countOf()
{
    return static_cast<int>(E::COUNT);
}
