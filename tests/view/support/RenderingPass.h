#pragma once
// The editing gate, moved the way the program moves it: a parameter pass
// requested through the transport closes it (AudioControl::IsPassFinished
// turns false), and the rendering provider's "pass prepared" reply (type 1)
// on the provider hub opens it again. No provider needs to run.

namespace vynoa::test {

// AudioControl::RequestParameterPass: the gate closes.
void StartRenderingPass();
// A type-1 reply on ModelProvider::SnRepRenderingByWorkRendering: the gate
// opens.
void EndRenderingPass();

}  // namespace vynoa::test
