// FakeAudioBackend: an AudioBackend for tests. Nothing plays by itself: the test pulls render
// cycles by hand, with the frame counts it chooses, on its own thread.
//
//   auto backend = std::make_unique<FakeAudioBackend>();
//   FakeAudioBackend& fake = *backend;            keep a reference, hand the backend over
//   fake.pull(512)                                one cycle into fake.left / fake.right when
//                                                 the stream runs; false (buffers emptied) when
//                                                 it does not
//   fake.pull(frames, buffers)                    one cycle into buffers of the test's own;
//                                                 none when the stream does not run
//   fake.failStarts("text", n)                    the next n start() calls fail with the text
//                                                 (n omitted: until allowStarts())
//   fake.loseStream()                             the running stream dies the way a device
//                                                 does: it stops and is reported as lost
//   fake.starts, fake.stops, fake.reconnects      what the output asked for (start attempts,
//                                                 stops of a running stream, reconnects)
//
// A real stream may be in a callback until its close returns, so destroying the fake while it
// runs renders one last cycle first: an owner that frees its renderer before its backend shows
// up as a use after free.
#pragma once

#include "Corve/sound/output/AudioBackend.hpp"

#include <climits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corve {

class FakeAudioBackend final : public AudioBackend {
public:
    FakeAudioBackend() = default;
    ~FakeAudioBackend() override;
    FakeAudioBackend(const FakeAudioBackend&) = delete;
    FakeAudioBackend& operator=(const FakeAudioBackend&) = delete;

    void connect(AudioSource& source, StreamLost onStreamLost) override;
    std::optional<std::string> start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    void reconnect() override;

    bool pull(std::size_t frames);
    std::optional<int> pull(std::size_t frames, std::span<const AudioBuffer> buffers);

    void failStarts(std::string text, int times = INT_MAX);
    void allowStarts();
    void loseStream();

    std::vector<float> left;
    std::vector<float> right;
    int starts = 0;
    int stops = 0;
    int reconnects = 0;

private:
    AudioSource* source_ = nullptr;
    StreamLost onStreamLost_;
    bool running_ = false;
    std::string failure_;
    int failuresLeft_ = 0;
};

} // namespace corve
