/*
 * Puts a NestedLoop scope around each blocking dialog and leaves the box itself to a virtual
 * function. EventThreadDispatcher::inNestedLoop therefore holds while a box is open, and the scope
 * ends even when the call throws.
 */
#include "Dialogs.h"

#include "EventThreadDispatcher.h"

void Dialogs::information(const std::string& text)
{
    EventThreadDispatcher::NestedLoop open;
    showInformation(text);
}

void Dialogs::error(const std::string& text)
{
    EventThreadDispatcher::NestedLoop open;
    showError(text);
}

Dialogs::Answer Dialogs::question(const std::string& text)
{
    EventThreadDispatcher::NestedLoop open;
    return askQuestion(text);
}

std::optional<std::string> Dialogs::openFileName(const std::string& startFile)
{
    EventThreadDispatcher::NestedLoop open;
    return chooseOpenFile(startFile);
}

std::optional<std::string> Dialogs::saveFileName(const std::string& startFile)
{
    EventThreadDispatcher::NestedLoop open;
    return chooseSaveFile(startFile);
}
