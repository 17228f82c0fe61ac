#pragma once
// Seed corpora for the fuzz targets in tools/fuzz: tests that write files a
// parser reads (projects, MIDI files) hand each one to CopyToCorpus, which
// keeps it in the folder named by the environment variable when it is set.

#include <QByteArray>

namespace vynoa::test {

// Writes `bytes` into the folder named by `variable` (made if missing), named
// by their SHA-1; does nothing when the variable is unset.
void CopyToCorpus(const char* variable, const QByteArray& bytes);

}  // namespace vynoa::test
