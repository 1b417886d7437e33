// The main window's files: the appearance file, the load and save dialogs,
// leaving the program and the credits box.
#include "MainWindow.h"

#include "ChessBoarPanel.h"
#include "Dialogs.h"
#include "Game.h"
#include "GameController.h"
#include "Main.h"
#include "PgnFileFilter.h"
#include "TextFile.h"

#include <QAction>

#include <filesystem>

void MainWindow::applyAppearanceItem(int item)
{
    using A = AppearanceMenuItem;
    if (item <= ordinal(A::WOODEN_BOARD2))
        boardPanel->setBoardKind(item - ordinal(A::STONE_BOARD));
    else if (item <= ordinal(A::BIG_PIECES))
        boardPanel->setPieceSet(item - ordinal(A::CLASSIC1_PIECES));
    else if (item <= ordinal(A::HIGH_DETAIL_IMAGES))
        boardPanel->setImageDetail(item - ordinal(A::LOW_DETAIL_IMAGES));
    else if (item <= ordinal(A::BILINEAR_FILTERING))
        boardPanel->setBilinearFiltering(item == ordinal(A::BILINEAR_FILTERING));
    else
        boardPanel->setAntialiasing(item == ordinal(A::AA_ON));
}

void MainWindow::saveAppearance()
{
    // Five bytes whose codes are the values, written aside and then put in
    // place, so that a failed write leaves the old settings; the choice
    // stays for this run either way.
    const char bytes[5] = { static_cast<char>(boardPanel->boardKind()), static_cast<char>(boardPanel->pieceSet()),
        static_cast<char>(boardPanel->imageDetail()), static_cast<char>(boardPanel->isBilinearFiltering() ? 1 : 0),
        static_cast<char>(boardPanel->isAntialiasing() ? 1 : 0) };
    try {
        TextFile::replace(APPEARANCE_FILE, std::string(bytes, sizeof bytes));
    } catch (const std::exception&) {
    }
}

void MainWindow::readAppearance()
{
    // A file that cannot be read, or is no regular file, leaves the defaults.
    std::string text;
    try {
        text = TextFile::read(APPEARANCE_FILE);
    } catch (const std::exception&) {
        return;
    }
    // Each position is applied on its own; reading stops at the first value
    // out of range or at the end of the file.
    for (int position = 0; position < 5; ++position) {
        if (static_cast<size_t>(position) >= text.size())
            return;
        int value = static_cast<unsigned char>(text[static_cast<size_t>(position)]);
        if (value >= APPEARANCE_GROUP_SIZE[position])
            return;
        int item = APPEARANCE_GROUP_FIRST[position] + value;
        applyAppearanceItem(item);
        appearanceItems[item]->setChecked(true);
    }
}

void MainWindow::loadAction(FileMenuItem item)
{
    if (controller.isMatchRunning())
        return;
    std::optional<std::string> name = controller.dialogs().openFileName(lastLoadFile.value_or(""));
    if (!name)
        return;
    boardPanel->cancelInput();
    if (!controller.loadGame(*name, this))
        return;
    if (item == FileMenuItem::LOAD_REPLAY || item == FileMenuItem::ANALYSE_GAME)
        enterReplayMode(item == FileMenuItem::ANALYSE_GAME);
    else
        controller.resumePlay();
    lastLoadFile = *name;
    boardPanel->update();
}

void MainWindow::saveAction()
{
    std::optional<std::string> chosen = controller.dialogs().saveFileName(lastSaveFile.value_or(""));
    if (!chosen)
        return;
    std::string name = *chosen;
    std::optional<std::string> extension = PgnFileFilter::fileExtension(std::filesystem::path(name).filename());
    if (!extension || *extension != "pgn")
        name += ".pgn";
    std::error_code error;
    if (std::filesystem::exists(name, error)
        && controller.dialogs().question("File already exists. Do you want to replace it?") != Dialogs::Answer::YES) {
        return;
    }
    if (std::optional<std::string> failure = controller.saveGame(name, false, choices.windowData))
        controller.dialogs().error(*failure);
    lastSaveFile = *chosen;
}

void MainWindow::exitGame()
{
    if (!controller.hasGameToSave()) {
        quitAndSave();
        return;
    }
    // A board that cannot be played is not saved over the last game.
    std::string question = "Are you sure you want to quit?";
    if (std::string problem = controller.playabilityProblem(); !problem.empty())
        question = "This position cannot be played (" + problem + "), so it is not saved as LastGame.pgn.\n" + question;
    if (controller.dialogs().question(question) == Dialogs::Answer::YES)
        quitAndSave();
}

void MainWindow::quitAndSave()
{
    if (std::optional<std::string> failure = controller.prepareQuit(choices.windowData)) {
        // The game would be lost: No goes back to it, so that it can be saved elsewhere.
        if (controller.dialogs().question("The game could not be saved: " + *failure + ".\nQuit anyway?")
            != Dialogs::Answer::YES)
            return;
        controller.requestExit();
    }
    exitProcess(0);
}

void MainWindow::showAbout()
{
    controller.dialogs().information(Main::title
        + "\n\nA chess program for one desktop: it plays you at the level you choose, lets two people play with "
          "clocks, replays and analyses saved games and sets up positions.\n\nProgram and pictures: the Morvain "
          "developers. The board, the pieces and the buttons are drawn by the program's own image generator.");
}
