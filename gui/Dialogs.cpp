#include "Dialogs.h"

#include "EventThread.h"

void Dialogs::information(const std::string& text)
{
    EventThread::NestedLoop open;
    showInformation(text);
}

void Dialogs::error(const std::string& text)
{
    EventThread::NestedLoop open;
    showError(text);
}

Dialogs::Answer Dialogs::question(const std::string& text)
{
    EventThread::NestedLoop open;
    return askQuestion(text);
}

std::optional<std::string> Dialogs::openFileName(const std::string& startFile)
{
    EventThread::NestedLoop open;
    return chooseOpenFile(startFile);
}

std::optional<std::string> Dialogs::saveFileName(const std::string& startFile)
{
    EventThread::NestedLoop open;
    return chooseSaveFile(startFile);
}
