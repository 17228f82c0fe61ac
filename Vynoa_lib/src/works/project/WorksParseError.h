#pragma once
// The failure of a project-file load: a code from 0 to 8 with a fixed text
// for the user.

#include <QString>

#include <exception>

namespace vynoa {

// Raised only inside ProjectFileManager's loader, which catches it and hands
// a copy to its caller; it never crosses a module boundary. A plain value:
// any thread may copy and read it.
struct WorksParseError : public std::exception {
    enum Code {
        kNoError = 0,         // the start value, and the value after a successful load
        kFileNotFound = 1,    // the file does not exist
        kFileOpenFailed = 2,  // it exists but cannot be opened for reading
        kJsonParse = 3,       // not raised by this loader
        kNoNote = 4,          // not raised by this loader
        kProtoParse = 5,      // not a project file, or a value outside its valid range
        kVersion = 6,         // written by a newer version of the format
        kBpm = 7,             // a tempo outside 30..400 BPM
        kUnknown = 8,         // the load ran out of memory
    };

    WorksParseError() = default;
    explicit WorksParseError(int code) : code_(code) {}

    int GetCode() const { return code_; }
    void SetCode(int code) { code_ = code; }

    // The user-facing text of the code; empty for a code outside 0..8.
    QString WorksParseErrorText() const;

private:
    int code_ = kNoError;
};

}  // namespace vynoa
