#pragma once

#include <optional>
#include <string>

// Every dialog the window raises. The window uses a Qt implementation; tests
// answer them with a scripted one. Calls are made on the event thread only
// (other threads go through EventThreadDispatcher::run) and block until answered;
// while one is open the event thread counts as serving a nested loop.
class Dialogs {
public:
    // A question closed without an answer counts as NO.
    enum class Answer { YES, NO };

    virtual ~Dialogs() = default;

    // An information box with the toolkit's default title and no parent.
    void information(const std::string& text);
    // An error box titled with the program title.
    void error(const std::string& text);
    // A Yes/No question titled with the program title.
    Answer question(const std::string& text);
    // File choosers for game files, opened in startFile's folder with it
    // preselected, or in the working directory when startFile is empty;
    // nothing when not approved.
    std::optional<std::string> openFileName(const std::string& startFile);
    std::optional<std::string> saveFileName(const std::string& startFile);

protected:
    virtual void showInformation(const std::string& text) = 0;
    virtual void showError(const std::string& text) = 0;
    virtual Answer askQuestion(const std::string& text) = 0;
    virtual std::optional<std::string> chooseOpenFile(const std::string& startFile) = 0;
    virtual std::optional<std::string> chooseSaveFile(const std::string& startFile) = 0;
};
