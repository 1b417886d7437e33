#pragma once

#include "Dialogs.h"

// The window's dialogs: Qt message boxes and the toolkit's own file chooser.
class QtDialogs : public Dialogs {
protected:
    void showInformation(const std::string& text) override;
    void showError(const std::string& text) override;
    Answer askQuestion(const std::string& text) override;
    std::optional<std::string> chooseOpenFile(const std::string& startFile) override;
    std::optional<std::string> chooseSaveFile(const std::string& startFile) override;
};
