#pragma once
// The editing gate, moved the way the program moves it: a parameter pass
// requested through the transport closes it (AudioControl::IsPassFinished
// turns false), and the rendering provider's "pass prepared" reply (type 1)
// on the provider hub opens it again. No provider needs to run.
//
// OpenedWorkSettles waits for what the program does after a work is opened
// in the editor: the audio bridge takes it in once the rendering provider
// has released the last one (the history is emptied, the cursor goes to the
// start) and asks for a pass, which holds the edits back until it is
// prepared. Made before the open, waited for after it:
//
//     test::OpenedWorkSettles settles;
//     work_ = fixture_->Open(blank);
//     QVERIFY(settles.Wait());

#include <QObject>

namespace vynoa::test {

// AudioControl::RequestParameterPass: the gate closes.
void StartRenderingPass();
// A type-1 reply on ModelProvider::SnRepRenderingByWorkRendering: the gate
// opens.
void EndRenderingPass();

class OpenedWorkSettles {
public:
    OpenedWorkSettles();
    OpenedWorkSettles(const OpenedWorkSettles&) = delete;
    OpenedWorkSettles& operator=(const OpenedWorkSettles&) = delete;

    // The release has come and the pass it led to is prepared; false when
    // either did not within `timeout_ms`.
    bool Wait(int timeout_ms);

private:
    // The replies are heard on this (the test's) thread, where the audio
    // bridge hears them, not on the thread that sends them.
    QObject receiver_;
    bool released_ = false;
};

}  // namespace vynoa::test
