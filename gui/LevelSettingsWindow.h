#pragma once

#include <QWidget>

class Dialogs;
class Game;
class MainWindow;

// The "Computer Level Settings" window of "Custom Level": ten rows of choice
// lists with their help texts; OK writes the choices into the engine and every
// evaluator. Built once, hidden, and reloaded from the live settings whenever
// shown. Event thread only.
class LevelSettingsWindow : public QWidget {
    Q_OBJECT
public:
    LevelSettingsWindow(MainWindow& window, Game& game, Dialogs& dialogs);

    // Loads the current settings into the rows and shows the window.
    void showSettings();
    void applyLevelMode(int mode);
    void close();
};
