#pragma once

#include "Dialogs.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Dialogs answered by a test: every call is recorded, questions take the
// queued answers (No when none is left) and file choosers the queued names
// (cancelled when none is left).
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        std::string kind; // "information", "error", "question", "open", "save"
        std::string text; // the message, or the start file of a chooser
    };

protected:
    void showInformation(const std::string& text) override { record("information", text); }
    void showError(const std::string& text) override { record("error", text); }
    Answer askQuestion(const std::string& text) override
    {
        record("question", text);
        std::lock_guard lock(mutex);
        if (answers.empty())
            return Answer::NO;
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseOpenFile(const std::string& startFile) override
    {
        return choose("open", startFile);
    }
    std::optional<std::string> chooseSaveFile(const std::string& startFile) override
    {
        return choose("save", startFile);
    }

public:
    // What the person does while a dialog is open, before answering it (the
    // close box, a click): called for every dialog until cleared.
    void whileOpen(std::function<void(const Call&)> action)
    {
        std::lock_guard lock(mutex);
        duringDialog = std::move(action);
    }

    void answer(Answer next)
    {
        std::lock_guard lock(mutex);
        answers.push_back(next);
    }
    void chooseFile(std::optional<std::string> name)
    {
        std::lock_guard lock(mutex);
        files.push_back(std::move(name));
    }

    std::vector<Call> allCalls() const
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    // The texts of one kind of call, in order.
    std::vector<std::string> texts(const std::string& kind) const
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> result;
        for (const Call& call : calls)
            if (call.kind == kind)
                result.push_back(call.text);
        return result;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        calls.clear();
    }

private:
    void record(const std::string& kind, const std::string& text)
    {
        std::function<void(const Call&)> action;
        {
            std::lock_guard lock(mutex);
            calls.push_back({ kind, text });
            action = duringDialog;
        }
        if (action)
            action({ kind, text });
    }
    std::optional<std::string> choose(const std::string& kind, const std::string& startFile)
    {
        record(kind, startFile);
        std::lock_guard lock(mutex);
        if (files.empty())
            return std::nullopt;
        std::optional<std::string> name = files.front();
        files.pop_front();
        return name;
    }

    mutable std::mutex mutex;
    std::vector<Call> calls;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> files;
    std::function<void(const Call&)> duringDialog;
};
