#pragma once
// Keeper of the notes' derived state of singing patterns: their order by
// start (SingPattern::SortNotes) and their check statuses
// (Work::CheckPatternNotes). Whoever changes notes or a pattern's window
// asks for the upkeep here instead of doing it: with no Scope alive it runs
// at once; while a Scope lives the requests wait, and when the outermost
// Scope closes each waiting pattern is kept once, in the order first asked.
// An edit step opens one Scope around all of its children, so a gesture
// over n notes sorts and checks each pattern once, not n times.
//
// UI thread only (the state is the calling thread's).

#include <memory>

namespace vynoa {

class SingPattern;
class Work;

class NoteUpkeep {
public:
    enum Need : int { kCheck = 1, kSortAndCheck = 3 };

    // Requests made while one lives wait for the outermost one's end.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Sorts (kSortAndCheck) and checks `pattern`'s notes against `work`'s
    // tempo map, now or at the end of the open scope. A null pattern or work
    // asks nothing; a pattern gone by then is skipped.
    static void Request(const std::shared_ptr<SingPattern>& pattern, const std::shared_ptr<Work>& work, Need need);
    // Scopes alive on this thread.
    static int OpenScopes();
};

}  // namespace vynoa
