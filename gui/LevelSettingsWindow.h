#pragma once

#include <QWidget>

#include <array>

class Dialogs;
class Game;
class MainWindow;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

// The "Computer Level Settings" window of "Custom Level": ten rows of choice
// lists with their help texts; OK writes the choices into the engine and every
// evaluator. Built once, hidden, and reloaded from the live settings whenever
// shown. Event thread only.
class LevelSettingsWindow : public QWidget {
    Q_OBJECT
public:
    // The rows, top to bottom.
    enum class LevelSettingRow {
        LEVEL_LIMIT,
        TIME_LIMIT,
        DEPTH_LIMIT,
        QUIESCENCE_SEARCH,
        PAWNS_ANALYSE,
        ADVANCE_ANALYSE,
        ALGO_MISTAKES,
        MAX_EVAL_RANDOM_VALUE,
        OPENING_BOOK,
        PROCESSORS_COUNT,
    };
    static constexpr int ROW_COUNT = 10;

    // The values behind the items of three lists, in list order.
    static constexpr std::array<int, 8> TIME_LIMIT_SECONDS = { 1, 5, 15, 60, 300, 900, 1800, 3600 };
    static constexpr std::array<int, 9> RANDOM_VALUE_CHOICES = { 900, 500, 300, 100, 50, 25, 10, 5, 0 };
    static constexpr std::array<int, 6> MISTAKES_PERCENT_CHOICES = { 50, 25, 12, 6, 3, 0 };
    static constexpr int MAX_PROCESSORS = 32;

    // The logical processors this process may run on.
    static int machineProcessors();

    // The processor list offers 1 .. min(availableProcessors, MAX_PROCESSORS).
    LevelSettingsWindow(
        MainWindow& window, Game& game, Dialogs& dialogs, int availableProcessors = machineProcessors());

    // Loads the current settings into the rows and shows the window.
    void showSettings();
    void applyLevelMode(int mode);
    // Hides the window and gives the main window back.
    void close();

    // The list shown in a row (for DEPTH_LIMIT the one in the row now), its
    // "Help" button, and the two depth lists that take turns in that row.
    QComboBox* rowControl(LevelSettingRow row) const { return rowControls[index(row)]; }
    QPushButton* helpButton(LevelSettingRow row) const { return helpButtons[index(row)]; }
    QComboBox* depthList(bool withQuiescence) const
    {
        return withQuiescence ? depthListWithQuiescence : depthListPlain;
    }
    QPushButton* okControl() const { return okButton; }
    QPushButton* cancelControl() const { return cancelButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static constexpr int index(LevelSettingRow row) { return static_cast<int>(row); }

    QComboBox* addList(LevelSettingRow row, const char* const* items, int count);
    void showDepthList(bool withQuiescence);
    void setRowEnabled(LevelSettingRow row, bool enabled);
    void depthChosen(QComboBox* source);
    void applySettings();

    MainWindow& window;
    Game& game;
    Dialogs& dialogs;

    QGridLayout* grid = nullptr;
    std::array<QLabel*, ROW_COUNT> labels {};
    std::array<QComboBox*, ROW_COUNT> rowControls {};
    std::array<QPushButton*, ROW_COUNT> helpButtons {};
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QComboBox* depthListWithQuiescence = nullptr;
    QComboBox* depthListPlain = nullptr;
};
