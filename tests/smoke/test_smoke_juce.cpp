/*
 * Renders a 1000 Hz sine through a JUCE processor graph, block by block on the calling thread, and
 * checks the level of what comes out. SineProcessor makes the samples, one connection carries them
 * to the graph's output node, and the test measures peak and RMS over the last ten of twenty
 * blocks. The graph must be configured, wired and prepared before the first block.
 */
#include <QtTest>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace {

class SineProcessor : public juce::AudioProcessor {
public:
    SineProcessor()
        : AudioProcessor(BusesProperties().withOutput("out", juce::AudioChannelSet::mono())) {}
    const juce::String getName() const override { return "sine"; }
    void prepareToPlay(double rate, int) override { rate_ = rate; }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override {
        for (int i = 0; i < buffer.getNumSamples(); ++i) {
            const float v = 0.5f * std::sin(phase_);
            // At 48000 Hz a step is 1/48 of a turn. A block of 512 samples is not a whole number
            // of periods, so the phase carries over between blocks to keep the sine unbroken.
            phase_ += 2.0 * M_PI * 1000.0 / rate_;
            for (int c = 0; c < buffer.getNumChannels(); ++c) buffer.setSample(c, i, v);
        }
    }
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    double rate_ = 44100.0;
    double phase_ = 0.0;
};

}  // namespace

class TestSmokeJuce : public QObject {
    Q_OBJECT
private slots:
    void graphRendersSineOffline() {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        {
            using Graph = juce::AudioProcessorGraph;
            Graph graph;
            graph.setPlayConfigDetails(0, 1, 48000.0, 512);
            auto out = graph.addNode(std::make_unique<Graph::AudioGraphIOProcessor>(
                Graph::AudioGraphIOProcessor::audioOutputNode));
            auto sine = graph.addNode(std::make_unique<SineProcessor>());
            QVERIFY(graph.addConnection({{sine->nodeID, 0}, {out->nodeID, 0}}));
            graph.prepareToPlay(48000.0, 512);

            juce::AudioBuffer<float> buffer(1, 512);
            juce::MidiBuffer midi;
            float peak = 0.0f;
            double sum_sq = 0.0;
            for (int block = 0; block < 20; ++block) {
                // A block the graph left unwritten then counts as silence, not as the block
                // before.
                buffer.clear();
                graph.processBlock(buffer, midi);
                if (block >= 10) {  // past any start-up
                    peak = std::max(peak, buffer.getMagnitude(0, 0, 512));
                    const float rms = buffer.getRMSLevel(0, 0, 512);
                    // The blocks are equally long, so the mean of their squared RMS values is the
                    // squared RMS of all ten.
                    sum_sq += double(rms) * rms;
                }
            }
            graph.releaseResources();
            QVERIFY2(std::abs(peak - 0.5f) < 0.01f, qPrintable(QString::number(peak)));
            // A sine of amplitude 0.5 has an RMS of about 0.354; gaps would lower it even where
            // the peak is right.
            QVERIFY(std::abs(std::sqrt(sum_sq / 10) - 0.5 / std::sqrt(2.0)) < 0.01);
        }
        // The inner scope has ended, so the graph and its nodes are destroyed before JUCE's shared
        // objects go.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
};

QTEST_APPLESS_MAIN(TestSmokeJuce)
#include "test_smoke_juce.moc"
