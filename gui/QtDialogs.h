#pragma once

#include "Dialogs.h"

// The window's dialogs: Qt message boxes and the toolkit's own file chooser.
class QtDialogs : public Dialogs {
public:
    void information(const std::string& text) override;
    void error(const std::string& text) override;
    Answer question(const std::string& text) override;
    std::optional<std::string> openFileName(const std::string& startFile) override;
    std::optional<std::string> saveFileName(const std::string& startFile) override;
};
