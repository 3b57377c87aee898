#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace corve {

// A refusal of an engine action. what() is the text shown to the user; the action changed nothing.
class CorveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON record that cannot be decoded. path() names the offending key ("rules[2].schedule.end",
// empty for the top level); what() is "path: reason".
class DecodingError : public std::runtime_error {
public:
    DecodingError(std::string path, std::string reason)
        : std::runtime_error(path.empty() ? reason : path + ": " + reason),
          path_(std::move(path)),
          reason_(std::move(reason)) {}
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// A value that has no JSON form (a non-finite number). Writers catch it and leave the file as it was.
class EncodingError : public std::runtime_error {
public:
    EncodingError(std::string path, std::string reason)
        : std::runtime_error(path.empty() ? reason : path + ": " + reason),
          path_(std::move(path)),
          reason_(std::move(reason)) {}
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

} // namespace corve
