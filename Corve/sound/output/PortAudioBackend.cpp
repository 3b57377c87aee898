// PortAudioBackend: the PortAudio callback stream on the default output device.
#include "Corve/sound/output/PortAudioBackend.hpp"

#include <portaudio.h>

#if CORVE_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#if CORVE_HAVE_JACK
#include <jack/jack.h>
#endif

#include <array>
#include <mutex>
#include <utility>

namespace corve {
namespace {

#if CORVE_HAVE_ALSA
void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif
#if CORVE_HAVE_JACK
void ignoreJackMessage(const char*) {}
#endif

// PortAudio's device scan makes ALSA and JACK print dozens of lines on a machine without
// sound hardware or server, and again on every scan.
void silenceSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
#if CORVE_HAVE_ALSA
        snd_lib_error_set_handler(&ignoreAlsaMessage);
#endif
#if CORVE_HAVE_JACK
        jack_set_error_function(&ignoreJackMessage);
        jack_set_info_function(&ignoreJackMessage);
#endif
    });
}

std::string errorText(PaError error) {
    if (error == paUnanticipatedHostError) {
        const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
        if (info != nullptr && info->errorText != nullptr && info->errorText[0] != '\0') {
            return info->errorText;
        }
    }
    const char* text = Pa_GetErrorText(error);
    return text != nullptr ? text : "Unknown audio error";
}

} // namespace

// PortAudio calls these on its own thread, with the exact C signatures it expects.
struct PortAudioCallbacks {
    static int render(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) noexcept {
        auto* backend = static_cast<PortAudioBackend*>(self);
        auto* const* channels = static_cast<float* const*>(output);
        const std::array<AudioBuffer, 2> buffers{AudioBuffer{channels[0], frameCount},
                                                 AudioBuffer{channels[1], frameCount}};
        backend->source_->pull(frameCount, buffers);
        return paContinue;
    }

    // Also called when we stop the stream ourselves; only an unasked end is reported.
    static void finished(void* self) noexcept {
        auto* backend = static_cast<PortAudioBackend*>(self);
        if (backend->closing_.load() || !backend->onStreamLost_) {
            return;
        }
        try {
            backend->onStreamLost_();
        } catch (...) {
            // Nothing may leave a C callback; the next start() notices the dead stream anyway.
        }
    }
};

PortAudioBackend::~PortAudioBackend() {
    closeStream();
    release();
}

void PortAudioBackend::connect(AudioSource& source, StreamLost onStreamLost) {
    source_ = &source;
    onStreamLost_ = std::move(onStreamLost);
}

std::optional<std::string> PortAudioBackend::start() {
    if (isRunning()) {
        return std::nullopt;
    }
    closeStream(); // one that ended by itself
    if (source_ == nullptr) {
        return "No audio source is connected";
    }
    if (!initialized_) {
        silenceSoundLibraries();
        const PaError error = Pa_Initialize();
        if (error != paNoError) {
            return errorText(error);
        }
        initialized_ = true;
    }

    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (info == nullptr) {
        release();
        return "No audio output device";
    }
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = kOutputChannels;
    parameters.sampleFormat = paFloat32 | paNonInterleaved;
    // Ambient sound does not need low latency; a longer buffer rides out scheduling hiccups.
    parameters.suggestedLatency = info->defaultHighOutputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;

    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, nullptr, &parameters, kOutputSampleRate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, &PortAudioCallbacks::render, this);
    if (error != paNoError) {
        release();
        return errorText(error);
    }
    stream_ = stream;
    closing_.store(false);
    Pa_SetStreamFinishedCallback(stream, &PortAudioCallbacks::finished);
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        std::string text = errorText(error);
        closeStream();
        release();
        return text;
    }
    return std::nullopt;
}

void PortAudioBackend::stop() { closeStream(); }

bool PortAudioBackend::isRunning() const {
    return stream_ != nullptr && Pa_IsStreamActive(static_cast<PaStream*>(stream_)) == 1;
}

void PortAudioBackend::reconnect() {
    closeStream();
    release();
}

void PortAudioBackend::closeStream() noexcept {
    if (stream_ == nullptr) {
        return;
    }
    closing_.store(true);
    auto* stream = static_cast<PaStream*>(std::exchange(stream_, nullptr));
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
}

void PortAudioBackend::release() noexcept {
    if (initialized_) {
        initialized_ = false;
        Pa_Terminate();
    }
}

} // namespace corve
