#pragma once

#include "kit/foundation/Json.hpp"
#include "platform/Files.hpp"
#include "platform/Logger.hpp"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reading one of our JSON record files so that damage never costs what was there: a file that is
// there but cannot be read (not a regular file, a link, larger than its bound) or does not decode is
// moved aside with its bytes (Files::moveAside) before anything new can be written in its place, and
// said so in one log line. Missing is not damage.

// Whether the bytes decode; the decoder keeps what it decoded.
using RecordDecoder = std::function<bool(const std::string& bytes)>;

// Reads and decodes the file; false when it is missing or damaged (then moved aside and logged,
// `consequence` ending the line, such as "starting empty").
bool readRecordBytes(Files& files, Logger& logger, const std::filesystem::path& file, std::size_t maxBytes,
                     const RecordDecoder& decode, std::string_view consequence);

// The last good copy of a record file: its name without the extension, then ".good.json".
std::filesystem::path goodCopyOf(const std::filesystem::path& file);

// The file, else its last good copy (each moved aside when damaged); false when neither gave a value.
bool readRecordBytesWithCopy(Files& files, Logger& logger, const std::filesystem::path& file, std::size_t maxBytes,
                             const RecordDecoder& decode);

// Writes the file, then the same bytes as its last good copy (also when the first write failed;
// not when the copy already holds them). True when both hold them.
bool writeRecordWithCopy(Files& files, const std::filesystem::path& file, std::string_view bytes);

template <class T>
RecordDecoder decoderInto(std::optional<T>& value) {
    return [&value](const std::string& bytes) {
        try {
            value = corve::json::decodeText<T>(bytes);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
}

template <class T>
std::optional<T> readRecord(Files& files, Logger& logger, const std::filesystem::path& file,
                            std::size_t maxBytes = posix::kReadLimit,
                            std::string_view consequence = "starting afresh") {
    std::optional<T> value;
    readRecordBytes(files, logger, file, maxBytes, decoderInto(value), consequence);
    return value;
}

template <class T>
std::optional<T> readRecordWithCopy(Files& files, Logger& logger, const std::filesystem::path& file,
                                    std::size_t maxBytes = posix::kReadLimit) {
    std::optional<T> value;
    readRecordBytesWithCopy(files, logger, file, maxBytes, decoderInto(value));
    return value;
}

} // namespace platform
