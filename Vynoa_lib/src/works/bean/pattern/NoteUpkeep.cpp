/*
 * Runs or postpones the sorting and checking of singing patterns' notes. Request works at once
 * while the thread's depth is zero; otherwise it files one entry per pattern, and the outermost
 * Scope's destructor empties the list. The books are thread-local, so a Scope must close on the
 * thread that opened it.
 */
#include "works/bean/pattern/NoteUpkeep.h"

#include <vector>

#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {

struct Waiting {
    // Weak, so a waiting request does not keep a deleted pattern alive.
    std::weak_ptr<SingPattern> pattern;
    // Identity of the pattern while it waits; compared, never followed.
    const SingPattern* key = nullptr;
    std::weak_ptr<Work> work;
    int need = 0;
};

struct Books {
    int depth = 0;
    std::vector<Waiting> waiting;
};

Books& ThreadBooks() {
    thread_local Books books;
    return books;
}

void Keep(const std::shared_ptr<SingPattern>& pattern, const Work& work, int need) {
    // The whole mask is compared because kSortAndCheck (3) contains the bit of kCheck (1): a bare
    // test of need & 3 would sort for a plain check too.
    if ((need & NoteUpkeep::kSortAndCheck) == NoteUpkeep::kSortAndCheck) {
        pattern->SortNotes();
    }
    work.CheckPatternNotes(pattern);
}

}  // namespace

NoteUpkeep::Scope::Scope() {
    ++ThreadBooks().depth;
}

NoteUpkeep::Scope::~Scope() {
    Books& books = ThreadBooks();
    if (--books.depth > 0) {
        return;
    }
    // A kept pattern may ask again (nothing does today); such a request
    // runs at once, as outside any scope.
    std::vector<Waiting> waiting;
    waiting.swap(books.waiting);
    for (const Waiting& entry : waiting) {
        const std::shared_ptr<SingPattern> pattern = entry.pattern.lock();
        const std::shared_ptr<Work> work = entry.work.lock();
        if (pattern && work) {
            Keep(pattern, *work, entry.need);
        }
    }
}

void NoteUpkeep::Request(const std::shared_ptr<SingPattern>& pattern, const std::shared_ptr<Work>& work, Need need) {
    if (!pattern || !work) {
        return;
    }
    Books& books = ThreadBooks();
    if (books.depth == 0) {
        Keep(pattern, *work, need);
        return;
    }
    for (Waiting& entry : books.waiting) {
        if (entry.key == pattern.get()) {
            // Needs only grow: kCheck then kSortAndCheck gives 1 | 3 = 3, so one sort and one
            // check serve both.
            entry.need |= need;
            entry.work = work;
            return;
        }
    }
    books.waiting.push_back(Waiting{pattern, pattern.get(), work, need});
}

int NoteUpkeep::OpenScopes() {
    return ThreadBooks().depth;
}

}  // namespace vynoa
