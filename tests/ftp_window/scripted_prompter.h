// A DeletePrompter that answers from a script and records what it was asked.
#pragma once
#include <deque>
#include <string>
#include <vector>
#include "app/ftp_window/tree_delete.h"

class ScriptedPrompter : public DeletePrompter {
public:
    std::deque<bool> answers;                     // for AskYesNo, in order; yes when it runs out
    std::deque<Choice> choices;                   // for ReportFailure; abort when it runs out
    std::vector<std::string> asked, failures, deleted;
    bool AskYesNo(const char* q) override {
        asked.push_back(q);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    Choice ReportFailure(const char* m, unsigned) override {
        failures.push_back(m);
        if (choices.empty()) return CHOICE_ABORT;
        Choice c = choices.front();
        choices.pop_front();
        return c;
    }
    void Deleted(const char* dir, const Entry& e) override {
        std::string d(dir);
        deleted.push_back(d + "|" + e.name.Text());
    }
    // Stop after so many rows went (-1: never).
    int stopAfter = -1;
    bool Stopped() override { return stopAfter >= 0 && int(deleted.size()) >= stopAfter; }
};
