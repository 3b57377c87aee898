/*
 * Formats each message once for a file descriptor and once, when a journal socket is open, as a
 * datagram of journal fields. The constructor decides about the journal a single time, so one that
 * appears later is not used; journal_ stays -1 when it is off. Output failures are not reported to
 * the caller, and a failed descriptor write does not keep the message from the journal.
 */
#include "platform/linux/StderrLogger.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::linux_backend {
namespace {

std::string_view levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::warning: return "warning";
    case LogLevel::error: return "error";
    }
    return "info";
}

// Syslog numbers run backwards: the smaller the digit, the more severe the message.
char syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return '7';
    case LogLevel::info: return '6';
    case LogLevel::warning: return '4';
    case LogLevel::error: return '3';
    }
    return '6';
}

// Whether fd is the stream that systemd connected to the journal (it names it in JOURNAL_STREAM).
bool leadsToJournal(int fd) {
    // The variable holds "device:inode" and is inherited by child processes, so its presence alone
    // proves nothing. Comparing both numbers with fstat notices a descriptor that was redirected
    // since.
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    return static_cast<unsigned long long>(info.st_dev) == device &&
           static_cast<unsigned long long>(info.st_ino) == inode;
}

// A newline separates fields in a journal entry, so "a\nb" must become "a b" to remain one value;
// the same replacement keeps the one-line format on the descriptor.
void appendOneLine(std::string& out, std::string_view text) {
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
}

} // namespace

std::string StderrLogger::defaultJournalSocket() { return "/run/systemd/journal/socket"; }

StderrLogger::StderrLogger(int fd, std::string journalSocket) : fd_(fd), journalSocket_(std::move(journalSocket)) {
    // The strict size limit leaves room for the closing zero in sun_path. log copies the path
    // without another check and relies on this one.
    if (journalSocket_.empty() || journalSocket_.size() >= sizeof(sockaddr_un::sun_path) || leadsToJournal(fd_)) return;
    struct stat info {};
    if (::stat(journalSocket_.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return;
    journal_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

StderrLogger::~StderrLogger() {
    if (journal_ >= 0) ::close(journal_);
}

void StderrLogger::log(LogLevel level, std::string_view category, std::string_view message) {
    try {
        std::string line;
        // The fixed parts need at most 18 characters (6 + 2 + 7 for "warning" + 2 + 1), so 24
        // avoids a second allocation.
        line.reserve(category.size() + message.size() + 24);
        line += "corve[";
        appendOneLine(line, category);
        line += "] ";
        line += levelName(level);
        line += ": ";
        appendOneLine(line, message);
        line += '\n';
        // One write per line, so that lines of several threads do not mix.
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            // Interrupted writes are repeated and partial ones continued; any other failure drops
            // the rest of the line.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }

        if (journal_ < 0) return;
        std::string entry = "PRIORITY=";
        entry += syslogPriority(level);
        entry += "\nSYSLOG_IDENTIFIER=corve\nCORVE_CATEGORY=";
        appendOneLine(entry, category);
        entry += "\nMESSAGE=";
        appendOneLine(entry, message);
        entry += '\n';
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, journalSocket_.data(), journalSocket_.size());
        ::sendto(journal_, entry.data(), entry.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
    } catch (...) {
        // Logging must never take the caller down.
    }
}

} // namespace platform::linux_backend
